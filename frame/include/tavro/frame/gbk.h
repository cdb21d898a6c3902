#pragma once

#include <QByteArray>
#include <QString>

// Text in the Chinese ANSI code page (GBK, code page 936): the bytes that cross the library
// boundary and that stored byte-length limits count.
namespace tavro::gbk {

QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);
QString decode(const char *bytes);

// Length of text in GBK bytes.
int byteLength(const QString &text);

// The longest prefix of text that takes at most maxBytes GBK bytes; never splits a character.
QString truncateToBytes(const QString &text, int maxBytes);

// True when every character of text has a GBK form.
bool isEncodable(const QString &text);

// Copies text as zero-terminated GBK into buffer and stores its byte length in *length.
void copyOut(const QString &text, char *buffer, int *length);

} // namespace tavro::gbk
