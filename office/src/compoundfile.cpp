/*
 * Reads named streams out of a compound file. open() checks the 512-byte header, derives the
 * sector size and count from it and the file length, and builds the allocation table through
 * readFat(). readStream() then walks the directory to find a stream and feeds its bytes out. Every
 * sector number goes through chain(), which rejects numbers outside the table and loops, and
 * through readSector(), which fails on a short read. open() must succeed before readStream(),
 * since both rely on the m_header, m_sectorSize and m_fat it fills in.
 */
#include "compoundfile.h"

#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace tavro::office {

namespace {

// Ends a sector chain in chain(). Any value above kMaxSector is treated as no sector at all, both
// in the header's table list and as the link between list sectors.
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kMaxSector = 0xFFFFFFFA;

quint16 u16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 u32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

} // namespace

bool CompoundFile::open(const QString &path)
{
    m_file.setFileName(path);
    // The header is always the first 512 bytes, whatever the sector size; a shorter file fails
    // here.
    if (!m_file.open(QIODevice::ReadOnly) || m_file.read(m_header.data(), 512) != 512)
        return false;
    // spreadsheetKind() compares the same eight signature bytes to recognise a legacy .xls.
    if (std::memcmp(m_header.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0)
        return false;
    const quint16 shift = u16(&m_header[0x1E]);
    // Only shifts 9 and 12 (512- or 4096-byte sectors) are accepted. The field at 0x20 must be 6,
    // so that 1 << 6 matches the 64-byte mini sectors readStream() assumes.
    if ((shift != 9 && shift != 12) || u16(&m_header[0x20]) != 6)
        return false;
    m_sectorSize = 1u << shift;
    // Sector n sits at byte (n + 1) * m_sectorSize, so the first sector-sized block (the header)
    // does not count. Example: a 20480-byte file with 4096-byte sectors has 20480 / 4096 - 1 = 4
    // sectors. A file shorter than one sector gives 0 rather than a negative count.
    m_sectorCount = quint32(std::max<qint64>(0, m_file.size() / m_sectorSize - 1));
    return readFat();
}

// The sectors of the chain from `first`; empty when it leaves the table or loops.
std::vector<quint32> CompoundFile::chain(quint32 first, const std::vector<quint32> &table) const
{
    std::vector<quint32> out;
    // The bound check runs before table[s] is read. A chain longer than the table must revisit a
    // sector, so both a stray number and a cycle yield an empty list instead of an endless walk.
    for (quint32 s = first; s != kEndOfChain; s = table[s]) {
        if (s >= table.size() || out.size() >= table.size())
            return {};
        out.push_back(s);
    }
    return out;
}

bool CompoundFile::readSector(quint32 sector, char *out)
{
    // Seeks past the header slot; a seek beyond the end or a partial read returns false.
    return m_file.seek(qint64(sector + 1) * m_sectorSize) && m_file.read(out, m_sectorSize) == m_sectorSize;
}

bool CompoundFile::readFat()
{
    // The sectors of the allocation table: 109 listed in the header, the rest in a chain of their own.
    std::vector<quint32> fatSectors;
    // The header lists 109 entries from 0x4C; entries above kMaxSector are skipped.
    for (int i = 0; i < 109; ++i) {
        const quint32 s = u32(&m_header[0x4C + 4 * i]);
        if (s <= kMaxSector)
            fatSectors.push_back(s);
    }
    std::vector<char> buf(m_sectorSize);
    quint32 next = u32(&m_header[0x44]);
    // Follows the chain of extra list sectors from the header field at 0x44. Counting them against
    // m_sectorCount stops a looping chain, since a longer chain must revisit a sector.
    for (quint32 n = 0; next <= kMaxSector; ++n) {
        if (n > m_sectorCount || !readSector(next, buf.data()))
            return false;
        // Each list sector holds m_sectorSize / 4 numbers. The last one links to the next list
        // sector, so it is left out here and read below.
        for (quint32 i = 0; i + 1 < m_sectorSize / 4; ++i) {
            const quint32 s = u32(&buf[4 * i]);
            if (s <= kMaxSector)
                fatSectors.push_back(s);
        }
        next = u32(&buf[m_sectorSize - 4]);
    }
    // More table sectors than the file has sectors cannot be genuine, and this check keeps the
    // read loop below bounded by the file size.
    if (fatSectors.size() > m_sectorCount)
        return false;
    for (quint32 s : fatSectors) {
        if (!readSector(s, buf.data()))
            return false;
        for (quint32 i = 0; i < m_sectorSize / 4; ++i)
            m_fat.push_back(u32(&buf[4 * i]));
    }
    // Entries past the last real sector are dropped, so chain() rejects any sector number the file
    // cannot hold. Example: 4 sectors of 4096 bytes give 1024 table entries, trimmed to 4.
    m_fat.resize(std::min<size_t>(m_fat.size(), m_sectorCount));
    return true;
}

bool CompoundFile::readStream(const QStringList &names, const std::function<void(const char *, size_t)> &feed)
{
    const char *h = m_header.data();
    std::vector<char> sector(m_sectorSize);
    // The directory: 128-byte entries naming the streams.
    quint32 start = 0;
    quint64 size = 0;
    quint32 rootStart = kEndOfChain;
    bool found = false;
    // The directory's chain starts at the header field at 0x30. A broken chain yields no sectors,
    // and the stream is then reported as not found.
    for (quint32 s : chain(u32(h + 0x30), m_fat)) {
        if (!readSector(s, sector.data()))
            return false;
        // 128-byte entries give 4 per 512-byte sector and 32 per 4096-byte sector.
        for (quint32 e = 0; e < m_sectorSize; e += 128) {
            const char *entry = sector.data() + e;
            const quint8 type = quint8(entry[0x42]);
            // The type-5 entry's start sector is recorded even after the stream is found, because
            // a small stream is read from that entry's chain.
            if (type == 5)
                rootStart = u32(entry + 0x74);
            if (type != 2 || found)
                continue;
            // The field at 0x40 is a byte length that includes a terminating character; it is
            // capped at 32 characters and clamped at 0. Example: 18 bytes give 18 / 2 - 1 = 8
            // characters.
            const int chars = std::max(0, std::min(32, u16(entry + 0x40) / 2) - 1);
            QString name;
            for (int i = 0; i < chars; ++i)
                name += QChar(u16(entry + 2 * i));
            // Only the first matching entry counts; `found` skips later matches.
            if (names.contains(name, Qt::CaseInsensitive)) {
                found = true;
                start = u32(entry + 0x74);
                // Only 32 bits of the size are read.
                size = u32(entry + 0x78);
            }
        }
    }
    if (!found)
        return false;
    // Streams at least as large as the header field at 0x38 live in ordinary sectors; smaller ones
    // live in mini sectors.
    if (size >= u32(h + 0x38)) {
        for (quint32 s : chain(start, m_fat)) {
            // The loop stops once size reaches 0 or a read fails. The last piece is cut to what
            // remains, so `feed` gets exactly size bytes when the chain is long enough. Either way
            // true is returned.
            if (size == 0 || !readSector(s, sector.data()))
                break;
            const quint64 n = std::min<quint64>(m_sectorSize, size);
            feed(sector.data(), size_t(n));
            size -= n;
        }
        return true;
    }
    // A small stream lives in 64-byte mini sectors inside the root entry's stream.
    std::vector<quint32> miniFat;
    // The mini table's chain starts at the header field at 0x3C; each of its sectors adds
    // m_sectorSize / 4 entries.
    for (quint32 s : chain(u32(h + 0x3C), m_fat)) {
        if (!readSector(s, sector.data()))
            return false;
        for (quint32 i = 0; i < m_sectorSize / 4; ++i)
            miniFat.push_back(u32(&sector[4 * i]));
    }
    // The root entry's chain holds the mini sectors back to back. Without a type-5 entry rootStart
    // stays kEndOfChain and the chain is empty, so every mini read below stops at once.
    const std::vector<quint32> root = chain(rootStart, m_fat);
    constexpr quint32 kMiniSize = 64;
    // Mini sector m lies at byte m * 64 of the root chain. With 512-byte sectors, m = 70 gives
    // byte 4480, which is offset 384 of root[8]. A whole ordinary sector is read for each 64-byte
    // piece, and an index past the chain stops the loop.
    for (quint32 m : chain(start, miniFat)) {
        const quint64 at = quint64(m) * kMiniSize;
        if (size == 0 || at / m_sectorSize >= root.size() || !readSector(root[at / m_sectorSize], sector.data()))
            break;
        const quint64 n = std::min<quint64>(kMiniSize, size);
        feed(sector.data() + at % m_sectorSize, size_t(n));
        size -= n;
    }
    return true;
}

} // namespace tavro::office
