#pragma once

#include <QFile>
#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace tavro::office {

// Reads streams out of a compound file (the container of legacy Office documents), a sector at a time,
// checking every sector number it follows against the file: the file may be hostile.
class CompoundFile
{
public:
    bool open(const QString &path);
    // Hands the content of the first stream named one of `names` (in any case) to `feed` in pieces;
    // false when there is none or the file's structure is broken.
    bool readStream(const QStringList &names, const std::function<void(const char *, size_t)> &feed);

private:
    bool readFat();
    std::vector<quint32> chain(quint32 first, const std::vector<quint32> &table) const;
    bool readSector(quint32 sector, char *out);

    QFile m_file;
    std::array<char, 512> m_header{};
    quint32 m_sectorSize = 512;
    quint32 m_sectorCount = 0;
    std::vector<quint32> m_fat;
};

} // namespace tavro::office
