#pragma once

#include "tavro/office/unpacklimits.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <set>
#include <string>
#include <vector>

struct zip;

namespace tavro::office {

// The parts of an OPC package (.xlsx). A package opened for editing holds the packed file in memory so
// that saving can copy untouched parts byte for byte, even when it is saved over the file it came from;
// one opened for reading only reads the file as parts are unpacked, so memory does not grow with it.
class ZipPackage
{
public:
    ZipPackage() = default;
    ~ZipPackage();
    ZipPackage(const ZipPackage &) = delete;
    ZipPackage &operator=(const ZipPackage &) = delete;

    enum class Use { Editing, ReadingOnly };
    bool open(const QString &path, const UnpackLimits &limits, QString *error, Use use = Use::Editing);
    bool isOpen() const { return m_zip != nullptr; }

    bool contains(const std::string &name) const;
    const std::vector<std::string> &entryNames() const { return m_names; }

    // Unpacks one part; refuses once the part or the package as a whole passes the limits.
    bool read(const std::string &name, std::string &out, QString *error);

    // Writes a new package: parts listed in `replaced` take the new content (new names are appended),
    // parts in `removed` are left out, the rest are copied as they were packed.
    bool save(const QString &path, const std::map<std::string, std::string> &replaced,
              const std::set<std::string> &removed, QString *error) const;

private:
    QByteArray m_data;
    zip *m_zip = nullptr;
    std::vector<std::string> m_names;
    std::map<std::string, qint64> m_index;
    UnpackLimits m_limits;
    qint64 m_unpacked = 0;
};

// Texts of the errors a package read can give, shared with the sheet reader.
QString unpackLimitError(const UnpackLimits &limits);

} // namespace tavro::office
