#pragma once

#include <QByteArray>
#include <QString>

// Text in the Chinese ANSI code page (GBK, code page 936): the bytes that cross the library
// boundary and that stored byte-length limits count.
namespace tavro::gbk {

QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);
QString decode(const char *bytes);

// Text of a file or reply that newer clients write in UTF-8 and older ones in GBK: UTF-8 when the
// bytes are valid UTF-8 (a truncated last character is not), else GBK. A UTF-8 byte order mark
// is dropped.
QString decodeText(const QByteArray &bytes);

// Length of text in GBK bytes.
int byteLength(const QString &text);

// The longest prefix of text that takes at most maxBytes GBK bytes; never splits a character.
QString truncateToBytes(const QString &text, int maxBytes);

// True when every character of text has a GBK form.
bool isEncodable(const QString &text);

// Copies text as zero-terminated GBK into buffer and stores its byte length in *length.
void copyOut(const QString &text, char *buffer, int *length);

} // namespace tavro::gbk
