#pragma once

#include "basalt/dataset.h"

#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tavro {

class Dialect;
class SqliteStatement;

// Field definitions of a query's result. SQLite's declared column types ("DATE", "TEXT",
// "MONEY", ...) are read from the statement itself, since the Qt driver folds them into text.
QList<FieldDef> resultFields(const QSqlQuery &query, const Dialect &dialect);
// The same for fields as a Qt driver describes them (reportsCharacters: text widths in characters, not bytes).
QList<FieldDef> resultFields(const QSqlRecord &record, const Dialect &dialect, bool reportsCharacters);

// The same for a statement run on the SQLite library directly, typed as the Qt driver types it:
// by the declared type, else by the value of the first row (onRow), else as long text.
QList<FieldDef> resultFields(const SqliteStatement &statement, bool onRow);

// FieldType of a declared SQL column type; String when the declaration says nothing known.
FieldType fieldTypeFromDeclaration(const QString &declared, int *size = nullptr);

} // namespace tavro
