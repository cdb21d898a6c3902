/*
 * Converts between QString and GBK bytes with Qt's named "GBK" codec. The byte lengths, truncation
 * and the zero-terminated copy all measure the encoded bytes. decodeText tries strict UTF-8 first
 * and falls back to GBK for the same bytes.
 */
#include "tavro/frame/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>

namespace tavro::gbk {

QByteArray encode(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder("GBK");
    return decoder.decode(bytes);
}

QString decode(const char *bytes)
{
    return bytes ? decode(QByteArray(bytes)) : QString();
}

QString decodeText(const QByteArray &bytes)
{
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray body = bytes.startsWith(bom) ? bytes.mid(bom.size()) : bytes;
    // Stateless means a multi-byte sequence cut off at the end counts as an error instead of being
    // held back, so the whole text falls back to GBK.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    return utf8.hasError() ? decode(body) : text;
}

int byteLength(const QString &text)
{
    return int(encode(text).size());
}

QString truncateToBytes(const QString &text, int maxBytes)
{
    if (maxBytes <= 0)
        return QString();
    QStringEncoder encoder("GBK");
    int used = 0;
    int i = 0;
    // Walk whole code points (surrogate pairs stay together) and stop before the one that overflows.
    while (i < text.size()) {
        // A high surrogate in the last position has no partner and is encoded on its own.
        const int step = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        // Each code point is encoded alone. For "ab中" with maxBytes 3, "a" and "b" take 1 byte
        // each and "中" takes 2, so 4 > 3 and "ab" is returned.
        const int bytes = int(QByteArray(encoder.encode(QStringView(text).mid(i, step))).size());
        if (used + bytes > maxBytes)
            break;
        used += bytes;
        i += step;
    }
    return text.left(i);
}

bool isEncodable(const QString &text)
{
    QStringEncoder encoder("GBK");
    (void)QByteArray(encoder.encode(text));
    // The encoder records an error when any character has no GBK mapping.
    return !encoder.hasError();
}

// buffer must hold the encoded bytes plus one terminating zero. With a null buffer, only the
// length is reported.
void copyOut(const QString &text, char *buffer, int *length)
{
    const QByteArray bytes = encode(text);
    if (buffer) {
        std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
        buffer[bytes.size()] = '\0';
    }
    if (length)
        *length = int(bytes.size());
}

} // namespace tavro::gbk
