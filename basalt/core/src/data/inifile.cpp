/*
 * Reads typed settings from an IniText parsed once at construction; each reader falls back to the
 * caller's default when the value is missing or unreadable.
 */
#include "basalt/inifile.h"

namespace tavro {

IniFile::IniFile(const QString &fileName)
    : m_text(IniText::fromFile(fileName))
{
}

bool IniFile::SectionExists(const QString &section) const { return m_text.hasSection(section); }

QString IniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    return m_text.value(section, key, defaultValue);
}

int IniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    const QString text = ReadString(section, key).trimmed();
    bool ok = false;
    // A "0x" prefix reads hexadecimal: "0x1F" gives 31, " 42 " gives 42 after trimming, "abc" or
    // empty gives defaultValue.
    const int value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16)
                                                                                 : text.toInt(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Lowercasing lets "TRUE" or "Yes" match; the Chinese yes and no count too, and anything else,
    // empty included, gives defaultValue.
    const QString text = ReadString(section, key).trimmed().toLower();
    if (text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes")
        || text == QStringLiteral("是"))
        return true;
    if (text == QLatin1String("0") || text == QLatin1String("false") || text == QLatin1String("no")
        || text == QStringLiteral("否"))
        return false;
    return defaultValue;
}

QStringList IniFile::SectionNames() const
{
    QStringList names;
    // Names differing only in case are listed once, in the first spelling seen.
    for (const QString &name : m_text.sections())
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    return names;
}

QStringList IniFile::SectionKeys(const QString &section) const
{
    QStringList keys;
    for (const IniText::Entry &entry : m_text.entries(section))
        keys << entry.first;
    return keys;
}

QStringList IniFile::SectionValues(const QString &section) const
{
    QStringList lines;
    for (const IniText::Entry &entry : m_text.entries(section))
        lines << entry.first + QLatin1Char('=') + entry.second;
    return lines;
}

} // namespace tavro
