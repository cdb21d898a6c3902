/*
 * Parses INI-style text into an ordered list of sections, each holding its key/value pairs in file
 * order. Look-ups match section and key names without regard to case. The constructor decodes the
 * bytes with gbk::decodeText, splits them on newlines, trims each line, and then appends either a
 * new section or an entry to the last one. fromFile only adds reading the file. A repeated header
 * becomes a separate section, so find returns the first matching key across them in file order,
 * while entries joins every section of that name.
 */
#include "tavro/frame/initext.h"

#include "tavro/frame/gbk.h"

#include <QFile>

namespace tavro {

namespace {

// Only a whole line is tested, and the constructor trims it first; a ';' or '#' inside a value
// stays part of the value.
bool isComment(const QString &line)
{
    return line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'));
}

// "[Name]" or "[Name] ; comment" gives Name; anything else is not a section header.
bool sectionHeader(const QString &line, QString *name)
{
    if (!line.startsWith(QLatin1Char('[')))
        return false;
    // The first ']' ends the name, so "[a]b]" leaves "b]" as the rest, which is not a comment, so
    // the line is not a header.
    const qsizetype close = line.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    const QString rest = line.mid(close + 1).trimmed();
    // Text after the bracket that is not a comment makes the line an ordinary entry instead;
    // "[Other]x" becomes a key in the current section.
    if (!rest.isEmpty() && !isComment(rest))
        return false;
    *name = line.mid(1, close - 1).trimmed();
    return true;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniText::IniText(const QByteArray &bytes)
{
    const QStringList lines = gbk::decodeText(bytes).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // trimmed() also strips the '\r' of CRLF line ends, so GBK files written with CRLF parse
        // the same as LF files.
        line = line.trimmed();
        if (line.isEmpty() || isComment(line))
            continue;
        QString name;
        if (sectionHeader(line, &name)) {
            m_sections.append({name, {}});
            continue;
        }
        // Lines before the first section belong to none.
        if (m_sections.isEmpty())
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        m_sections.last().entries.append({key, value});
    }
}

IniText IniText::fromFile(const QString &path, bool *ok)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    // If the file cannot be opened, the result has no sections, so every look-up returns its
    // default.
    return opened ? IniText(file.readAll()) : IniText();
}

const IniText::Entry *IniText::find(const QString &section, const QString &key) const
{
    // Sections are tried in file order, and the first key match in any section of that name wins.
    // For "[A] x=1 [B] [a] x=2", x gives "1".
    for (const Section &s : m_sections) {
        if (!sameName(s.name, section))
            continue;
        for (const Entry &entry : s.entries)
            if (sameName(entry.first, key))
                return &entry;
    }
    return nullptr;
}

QString IniText::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Entry *entry = find(section, key);
    return entry ? entry->second : defaultValue;
}

bool IniText::hasSection(const QString &section) const
{
    for (const Section &s : m_sections)
        if (sameName(s.name, section))
            return true;
    return false;
}

QStringList IniText::sections() const
{
    QStringList names;
    for (const Section &s : m_sections)
        names << s.name;
    return names;
}

QList<IniText::Entry> IniText::entries(const QString &section) const
{
    QList<Entry> all;
    // Entries from every section of this name are joined in file order, although sections() still
    // lists each header separately.
    for (const Section &s : m_sections)
        if (sameName(s.name, section))
            all += s.entries;
    return all;
}

} // namespace tavro
