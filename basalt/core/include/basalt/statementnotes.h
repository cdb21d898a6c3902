#pragma once

#include "basalt/export.h"

#include <QList>
#include <QPair>
#include <QString>

namespace tavro {

// A statement as links and stored scripts write it: the SQL, then optionally a "$" and name=value
// notes, one a line ("SELECT ...\n$Table=T_Person\nFunctionName=大龄人员"). The notes name the run;
// they are not SQL.
struct BASALT_CORE_EXPORT StatementNotes {
    QString statement;                    // the text before the notes, as it stands
    QList<QPair<QString, QString>> notes; // trimmed names and values, in order; lines without "=" left out

    // The last non-empty value of a note named name (any letter case); empty when there is none.
    QString value(const QString &name) const;
};

// The notes start at the first "$" that stands outside quoted text ('...', "...", `...`, [...]) and is
// followed by a name and "=", also inside a comment (where quotes open nothing). Any other "$"
// belongs to the statement.
BASALT_CORE_EXPORT StatementNotes splitStatementNotes(const QString &text);

} // namespace tavro
