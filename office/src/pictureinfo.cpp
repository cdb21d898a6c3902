/*
 * Reads the pixel size of a PNG, JPEG, GIF, BMP or TIFF picture from its leading bytes and pairs
 * it with a MIME type and a file extension. pictureInfo checks the signatures in turn. It hands
 * JPEG to a helper that walks the marker segments, and TIFF to one that reads the first directory.
 * Each read goes through Bytes after `has` has confirmed the range, and every size that is
 * returned passes through `sized`.
 */
#include "pictureinfo.h"

#include <cstdint>

namespace tavro::office {

namespace {

// Holds only a reference to the data, so the QByteArray must outlive the Bytes built on it.
class Bytes {
public:
    explicit Bytes(const QByteArray &data) : m_data(data) {}
    // True when `n` bytes starting at `at` lie inside the data; with 24 bytes, has(0, 24) is true
    // and has(1, 24) is false.
    bool has(qsizetype at, qsizetype n) const { return at >= 0 && n >= 0 && at + n <= m_data.size(); }
    uint32_t u8(qsizetype at) const { return static_cast<unsigned char>(m_data.at(at)); }
    // Multi-byte values are built from single bytes, so the result does not depend on the host's
    // byte order.
    uint32_t be16(qsizetype at) const { return u8(at) << 8 | u8(at + 1); }
    uint32_t le16(qsizetype at) const { return u8(at) | u8(at + 1) << 8; }
    uint32_t be32(qsizetype at) const { return be16(at) << 16 | be16(at + 2); }
    uint32_t le32(qsizetype at) const { return le16(at) | le16(at + 2) << 16; }
    uint32_t u16(qsizetype at, bool big) const { return big ? be16(at) : le16(at); }
    uint32_t u32(qsizetype at, bool big) const { return big ? be32(at) : le32(at); }
    bool startsWith(QByteArrayView magic) const { return m_data.startsWith(magic); }

private:
    const QByteArray &m_data;
};

std::optional<PictureInfo> sized(int64_t width, int64_t height, const char *type, const char *extension)
{
    // Rejects a zero or negative size, and anything above a million pixels per side, before the
    // narrowing casts to int.
    if (width <= 0 || height <= 0 || width > 1000000 || height > 1000000)
        return std::nullopt;
    return PictureInfo{int(width), int(height), type, extension};
}

std::optional<PictureInfo> jpeg(const Bytes &b)
{
    // Offsets 0 and 1 hold the start-of-image marker FF D8, so the first segment starts at 2.
    qsizetype at = 2;
    while (b.has(at, 4)) {
        if (b.u8(at) != 0xFF)
            return std::nullopt;
        const uint32_t marker = b.u8(at + 1);
        // A run of FF bytes before a marker is padding; step over one at a time until a real
        // marker byte follows.
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // TEM (01) and the restart markers D0–D7 carry no length field, so only the two marker
        // bytes are skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const uint32_t length = b.be16(at + 2);
        // Start-of-frame markers (not the Huffman, arithmetic-coding and JPEG-extension ones) hold the size.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // A frame header holds its length, then precision, then height at +5 and width at +7,
            // each 16-bit big-endian.
            if (!b.has(at + 5, 4))
                return std::nullopt;
            return sized(b.be16(at + 7), b.be16(at + 5), "image/jpeg", "jpeg");
        }
        // End of image (D9) or start of scan (DA) means no frame header came first. A length below
        // 2 would not advance past the marker.
        if (marker == 0xD9 || marker == 0xDA || length < 2)
            return std::nullopt;
        // The length counts its own two bytes but not the marker, hence 2 + length.
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<PictureInfo> tiff(const Bytes &b)
{
    // "MM" marks big-endian data; anything else is read little-endian.
    const bool big = b.startsWith("MM");
    if (!b.has(0, 8))
        return std::nullopt;
    // The offset of the first image file directory sits at byte 4; only that directory is read.
    const qsizetype ifd = b.u32(4, big);
    if (!b.has(ifd, 2))
        return std::nullopt;
    const uint32_t count = b.u16(ifd, big);
    int64_t width = 0;
    int64_t height = 0;
    // Stops at the entry count, or earlier at the first 12-byte entry that would run past the
    // data.
    for (uint32_t i = 0; i < count && b.has(ifd + 2 + 12 * qsizetype(i), 12); ++i) {
        const qsizetype entry = ifd + 2 + 12 * qsizetype(i);
        const uint32_t tag = b.u16(entry, big);
        const uint32_t type = b.u16(entry + 2, big);
        // Type 3 (SHORT) keeps its value in the first 16 bits of the value field; other types are
        // read as 32 bits.
        const int64_t value = type == 3 ? b.u16(entry + 8, big) : b.u32(entry + 8, big);
        // Tag 256 is ImageWidth and 257 is ImageLength.
        if (tag == 256)
            width = value;
        else if (tag == 257)
            height = value;
    }
    return sized(width, height, "image/tiff", "tiff");
}

} // namespace

std::optional<PictureInfo> pictureInfo(const QByteArray &bytes)
{
    const Bytes b(bytes);
    if (b.has(0, 24) && b.startsWith("\x89PNG\r\n\x1a\n"))
        return sized(b.be32(16), b.be32(20), "image/png", "png");
    if (b.has(0, 4) && b.u8(0) == 0xFF && b.u8(1) == 0xD8)
        return jpeg(b);
    if (b.has(0, 10) && (b.startsWith("GIF87a") || b.startsWith("GIF89a")))
        return sized(b.le16(6), b.le16(8), "image/gif", "gif");
    if (b.has(0, 26) && b.startsWith("BM")) {
        // A 12-byte info header is the older core header, with 16-bit width and height at 18 and
        // 20.
        if (b.le32(14) == 12)
            return sized(b.le16(18), b.le16(20), "image/bmp", "bmp");
        const int64_t height = int32_t(b.le32(22)); // negative for pictures stored top-down
        return sized(int32_t(b.le32(18)), height < 0 ? -height : height, "image/bmp", "bmp");
    }
    // The "MM" signature needs an explicit length because its third byte is zero.
    if (b.has(0, 8) && (b.startsWith("II*") || b.startsWith(QByteArrayView("MM\0*", 4))))
        return tiff(b);
    return std::nullopt;
}

} // namespace tavro::office
