/*
 * Parses ini text into an ordered list of sections, each holding its key/value pairs in file
 * order, and answers lookups by a linear, case-insensitive search. The constructor does all the
 * parsing once: the bytes are decoded and split into lines, and each trimmed line becomes a
 * section header, a pair added to the latest section, or is skipped. fromFile only reads a file
 * into the constructor. value and contains go through find, which returns the first section with a
 * matching name, so later repeats of a section are never read; within a section the first matching
 * key wins.
 */
#include "initext.h"

#include <QFile>
#include <QStringDecoder>

namespace tavro {

namespace {

QString decode(const QByteArray &bytes)
{
    QByteArray body = bytes;
    // A leading three-byte marker is dropped so that it does not become part of the first section
    // name or key.
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(body);
    // One invalid UTF-8 sequence sends the whole text to GBK; when this Qt build has no GBK codec,
    // the bytes map one to one as Latin-1.
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GBK");
    return gbk.isValid() ? gbk(body) : QString::fromLatin1(body);
}

} // namespace

IniText::IniText(const QByteArray &bytes)
{
    const QStringList lines = decode(bytes).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Trimming also drops the carriage return of CRLF lines, since the split is on newline
        // only.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        // "[Name]", possibly followed by a comment.
        const qsizetype close = line.indexOf(QLatin1Char(']'));
        if (line.startsWith(QLatin1Char('[')) && close > 0) {
            m_sections.append({line.mid(1, close - 1).trimmed(), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq <= 0 skips lines with no '=' or with an empty key, and pairs before the first section
        // header are dropped. Only the first '=' splits the line, so "a=b=c" gives key a and value
        // b=c.
        if (eq <= 0 || m_sections.isEmpty())
            continue;
        m_sections.last().values.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
}

IniText IniText::fromFile(const QString &path, bool *ok)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? IniText(file.readAll()) : IniText();
}

const IniText::Section *IniText::find(const QString &section) const
{
    for (const Section &s : m_sections) {
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

QString IniText::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    if (const Section *s = find(section)) {
        for (const auto &kv : s->values) {
            if (kv.first.compare(key, Qt::CaseInsensitive) == 0)
                return kv.second;
        }
    }
    return defaultValue;
}

bool IniText::contains(const QString &section, const QString &key) const
{
    // A sentinel default tells an absent key apart from one that is present with an empty value.
    const QString missing = QStringLiteral("\x01");
    return value(section, key, missing) != missing;
}

QStringList IniText::sections() const
{
    QStringList names;
    for (const Section &s : m_sections)
        names << s.name;
    return names;
}

} // namespace tavro
