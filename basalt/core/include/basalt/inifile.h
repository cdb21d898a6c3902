#pragma once

#include "basalt/export.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tavro {

// A read-only ini file. The bytes are read as UTF-8 when they are valid UTF-8, else as GBK.
// Section and key names compare without case; the first occurrence of a key wins.
class BASALT_CORE_EXPORT IniFile {
public:
    IniFile() = default;
    // A missing or unreadable file gives an empty object.
    explicit IniFile(const QString &fileName);

    static IniFile fromBytes(const QByteArray &bytes);

    QString FileName() const { return m_fileName; }
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue = 0) const;
    // "1", "true", "yes", "是" (any case) read as true; "0", "false", "no", "否" as false.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue = false) const;
    QStringList SectionNames() const;
    QStringList SectionKeys(const QString &section) const;
    // "key=value" lines of the section, in file order.
    QStringList SectionValues(const QString &section) const;

private:
    struct Section {
        QString name;
        QList<QPair<QString, QString>> entries;
    };
    void parse(const QString &text);
    const Section *findSection(const QString &name) const;

    QString m_fileName;
    QList<Section> m_sections;
};

} // namespace tavro
