#pragma once

#include <QByteArray>
#include <QString>

namespace tavro {

// The SHA-256 of a file's content (32 raw bytes); empty when it cannot be read.
QByteArray sha256Of(const QString &path);

// Puts from in place of to in one step, so a reader sees the old file or the new one, never half.
// Windows refuses to rename over a program or library that is running but lets it be renamed
// away: the old file then moves aside and the new one takes its name. aside receives the old
// file's path when it could not be removed at once.
bool replaceFile(const QString &from, const QString &to, QString *aside, QString *error);

} // namespace tavro
