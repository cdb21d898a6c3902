#include "xlsclaim.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace tavro::office {

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kMaxSector = 0xFFFFFFFA;

quint16 u16(const char *p)
{
    return quint16(quint8(p[0]) | quint8(p[1]) << 8);
}

quint32 u32(const char *p)
{
    return quint32(u16(p)) | quint32(u16(p + 2)) << 16;
}

// The sectors of a compound file as the file system of its streams.
class CompoundFile
{
public:
    bool open(const QString &path)
    {
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly) || m_file.read(m_header.data(), 512) != 512)
            return false;
        if (std::memcmp(m_header.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0)
            return false;
        const quint16 shift = u16(&m_header[0x1E]);
        if (shift != 9 && shift != 12)
            return false;
        m_sectorSize = 1u << shift;
        m_sectorCount = quint32(std::max<qint64>(0, m_file.size() / m_sectorSize - 1));
        return readFat();
    }

    // The sectors of the chain from `first`; empty when it leaves the file or loops.
    std::vector<quint32> chain(quint32 first, const std::vector<quint32> &table) const
    {
        std::vector<quint32> out;
        for (quint32 s = first; s != kEndOfChain; s = table[s]) {
            if (s >= table.size() || out.size() >= table.size())
                return {};
            out.push_back(s);
        }
        return out;
    }

    bool readSector(quint32 sector, char *out)
    {
        return m_file.seek(qint64(sector + 1) * m_sectorSize) && m_file.read(out, m_sectorSize) == m_sectorSize;
    }

    quint32 sectorSize() const { return m_sectorSize; }
    const std::vector<quint32> &fat() const { return m_fat; }
    const char *header() const { return m_header.data(); }

private:
    bool readFat()
    {
        // The sectors of the allocation table: 109 listed in the header, the rest in a chain of their own.
        std::vector<quint32> fatSectors;
        for (int i = 0; i < 109; ++i) {
            const quint32 s = u32(&m_header[0x4C + 4 * i]);
            if (s <= kMaxSector)
                fatSectors.push_back(s);
        }
        std::vector<char> buf(m_sectorSize);
        quint32 next = u32(&m_header[0x44]);
        for (quint32 n = 0; next <= kMaxSector; ++n) {
            if (n > m_sectorCount || !readSector(next, buf.data()))
                return false;
            for (quint32 i = 0; i + 1 < m_sectorSize / 4; ++i) {
                const quint32 s = u32(&buf[4 * i]);
                if (s <= kMaxSector)
                    fatSectors.push_back(s);
            }
            next = u32(&buf[m_sectorSize - 4]);
        }
        if (fatSectors.size() > m_sectorCount)
            return false;
        for (quint32 s : fatSectors) {
            if (!readSector(s, buf.data()))
                return false;
            for (quint32 i = 0; i < m_sectorSize / 4; ++i)
                m_fat.push_back(u32(&buf[4 * i]));
        }
        m_fat.resize(std::min<size_t>(m_fat.size(), m_sectorCount));
        return true;
    }

    QFile m_file;
    std::array<char, 512> m_header{};
    quint32 m_sectorSize = 512;
    quint32 m_sectorCount = 0;
    std::vector<quint32> m_fat;
};

// Follows the records of a workbook stream fed in pieces, and adds up the grids the sheets claim: by
// their DIMENSION records, or where a sheet has none, by the cells it holds.
class ClaimScanner
{
    static constexpr size_t kKept = 16; // of a record's body: all that the fields read here need

public:
    explicit ClaimScanner(XlsClaim &claim)
        : m_claim(claim)
    {
    }

    void feed(const char *data, size_t size)
    {
        while (size > 0) {
            if (m_header.size() < 4) {
                const size_t n = std::min(size, 4 - m_header.size());
                m_header.append(data, n);
                data += n;
                size -= n;
                if (m_header.size() == 4) {
                    m_type = u16(m_header.data());
                    m_length = m_left = u16(m_header.data() + 2);
                    m_body.clear();
                    if (m_left == 0)
                        record();
                }
                continue;
            }
            const size_t n = std::min(size, m_left);
            if (m_body.size() < kKept)
                m_body.append(data, std::min(n, kKept - m_body.size()));
            data += n;
            size -= n;
            m_left -= n;
            if (m_left == 0)
                record();
        }
    }

    void finish() { endSheet(); }

private:
    void record()
    {
        const char *p = m_body.data();
        const size_t n = m_body.size();
        switch (m_type) {
        case 0x0809: // BOF: a sheet (or the globals) starts
        case 0x0409:
        case 0x0209:
        case 0x0009:
        case 0x000A: // EOF
            endSheet();
            break;
        case 0x0200: // DIMENSION: rows and columns past the last used
            if (n >= 14)
                grow(u32(p + 4), u16(p + 10));
            else if (n >= 10)
                grow(u16(p + 2), u16(p + 6));
            m_hasDimension = true;
            break;
        case 0x0000: // DIMENSION of the oldest versions
            if (n >= 8)
                grow(u16(p + 2), u16(p + 6));
            break;
        case 0x00BD: // MULRK: a row, its first column, 6 bytes a cell, the last column
            if (const quint32 count = m_length >= 6 ? quint32(m_length - 6) / 6 : 0; n >= 4 && count > 0)
                cell(u16(p), u16(p + 2) + count - 1);
            break;
        case 0x00BE: // MULBLANK: the same with 2 bytes a cell
            if (const quint32 count = m_length >= 6 ? quint32(m_length - 6) / 2 : 0; n >= 4 && count > 0)
                cell(u16(p), u16(p + 2) + count - 1);
            break;
        case 0x0203: // NUMBER, RK, LABELSST, LABEL, BOOLERR, FORMULA, BLANK, RSTRING
        case 0x027E:
        case 0x00FD:
        case 0x0204:
        case 0x0205:
        case 0x0006:
        case 0x0201:
        case 0x00D6:
            if (n >= 4)
                cell(u16(p), u16(p + 2));
            break;
        default:
            break;
        }
        m_header.clear();
    }

    void cell(quint32 row, quint32 col)
    {
        m_cellRows = std::max(m_cellRows, row + 1);
        m_cellCols = std::max(m_cellCols, col + 1);
    }

    void grow(quint32 rows, quint32 cols)
    {
        const qint64 cells = qint64(rows) * cols;
        m_claim.totalCells += cells;
        if (cells > qint64(m_claim.rows) * m_claim.cols) {
            m_claim.rows = rows;
            m_claim.cols = cols;
        }
    }

    void endSheet()
    {
        if (!m_hasDimension)
            grow(m_cellRows, m_cellCols);
        m_cellRows = m_cellCols = 0;
        m_hasDimension = false;
    }

    XlsClaim &m_claim;
    std::string m_header;
    std::string m_body;
    quint16 m_type = 0;
    size_t m_length = 0;
    size_t m_left = 0;
    quint32 m_cellRows = 0; // past the cells of the sheet so far
    quint32 m_cellCols = 0;
    bool m_hasDimension = false;
};

} // namespace

bool XlsClaim::read(const QString &path)
{
    *this = {};
    CompoundFile cf;
    if (!cf.open(path))
        return false;
    const char *h = cf.header();
    const quint32 cutoff = u32(h + 0x38);
    std::vector<char> sector(cf.sectorSize());
    // The directory: 128-byte entries naming the streams.
    quint32 start = 0;
    quint64 size = 0;
    quint32 rootStart = kEndOfChain;
    bool found = false;
    for (quint32 s : cf.chain(u32(h + 0x30), cf.fat())) {
        if (!cf.readSector(s, sector.data()))
            return false;
        for (quint32 e = 0; e < cf.sectorSize(); e += 128) {
            const char *entry = sector.data() + e;
            const quint8 type = quint8(entry[0x42]);
            if (type == 5)
                rootStart = u32(entry + 0x74);
            if (type != 2)
                continue;
            const int chars = std::min(32, u16(entry + 0x40) / 2) - 1;
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(entry), std::max(chars, 0));
            if (!found && (name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0
                           || name.compare(QLatin1String("Book"), Qt::CaseInsensitive) == 0)) {
                found = true;
                start = u32(entry + 0x74);
                size = u32(entry + 0x78);
            }
        }
    }
    if (!found)
        return false;
    ClaimScanner scanner(*this);
    if (size < cutoff) {
        // A small stream lives in mini sectors inside the root entry's stream.
        std::vector<quint32> miniFat;
        for (quint32 s : cf.chain(u32(h + 0x3C), cf.fat())) {
            if (!cf.readSector(s, sector.data()))
                return false;
            for (quint32 i = 0; i < cf.sectorSize() / 4; ++i)
                miniFat.push_back(u32(&sector[4 * i]));
        }
        const std::vector<quint32> root = cf.chain(rootStart, cf.fat());
        const quint32 miniSize = 1u << u16(h + 0x20);
        for (quint32 m : cf.chain(start, miniFat)) {
            const quint64 at = quint64(m) * miniSize;
            if (at / cf.sectorSize() >= root.size() || !cf.readSector(root[at / cf.sectorSize()], sector.data()))
                return false;
            const quint64 n = std::min<quint64>(miniSize, size);
            scanner.feed(sector.data() + at % cf.sectorSize(), n);
            size -= n;
        }
    } else {
        for (quint32 s : cf.chain(start, cf.fat())) {
            if (size == 0 || !cf.readSector(s, sector.data()))
                break;
            const quint64 n = std::min<quint64>(cf.sectorSize(), size);
            scanner.feed(sector.data(), n);
            size -= n;
        }
    }
    scanner.finish();
    return true;
}

} // namespace tavro::office
