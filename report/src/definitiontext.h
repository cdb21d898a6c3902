#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text rules shared by the definition parser and the filling.
namespace tavro::reporttext {

// Lines split at CR LF, CR or LF; a final line break adds no empty line.
QStringList splitLines(const QString &text);

// Strips blanks and control characters at both ends, but not ideographic spaces, which
// definitions may use inside captions.
QString trimBlanks(const QString &text);

// The integer written in text (blanks around it allowed); throws ReportError otherwise.
int toInteger(const QString &text);

} // namespace tavro::reporttext
