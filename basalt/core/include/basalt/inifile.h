#pragma once

#include "basalt/export.h"
#include "tavro/frame/initext.h"

#include <QString>
#include <QStringList>

namespace tavro {

// A read-only ini file, read as IniText reads it. Section and key names compare without case; a
// section that appears twice reads as one, and the first occurrence of a key wins.
class BASALT_CORE_EXPORT IniFile {
public:
    IniFile() = default;
    // A missing or unreadable file gives an empty object.
    explicit IniFile(const QString &fileName);

    bool SectionExists(const QString &section) const;
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue = 0) const;
    // "1", "true", "yes", "是" (any case) read as true; "0", "false", "no", "否" as false.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue = false) const;
    // Each section name once, as first written, in file order.
    QStringList SectionNames() const;
    QStringList SectionKeys(const QString &section) const;
    // "key=value" lines of the section, in file order.
    QStringList SectionValues(const QString &section) const;

private:
    IniText m_text;
};

} // namespace tavro
