#include "xlsclaim.h"

#include "compoundfile.h"

#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <string>

namespace tavro::office {

namespace {

quint16 u16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 u32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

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
    CompoundFile file;
    ClaimScanner scanner(*this);
    if (!file.open(path)
        || !file.readStream({QStringLiteral("Workbook"), QStringLiteral("Book")},
                            [&](const char *data, size_t size) { scanner.feed(data, size); }))
        return false;
    scanner.finish();
    return true;
}

} // namespace tavro::office
