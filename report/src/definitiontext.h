#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text rules shared by the definition parser and the filling.
namespace tavro::reporttext {

// Definitions written on the old clients are GBK; newer ones may be UTF-8 (a BOM is dropped).
QString decodeDefinition(const QByteArray &bytes);

// Lines split at CR LF, CR or LF; a final line break adds no empty line.
QStringList splitLines(const QString &text);

// Strips blanks and control characters at both ends, but not ideographic spaces, which
// definitions may use inside captions.
QString trimBlanks(const QString &text);

// The integer written in text (blanks around it allowed); throws ReportError otherwise.
int toInteger(const QString &text);

} // namespace tavro::reporttext
