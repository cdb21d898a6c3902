#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tavro {

// An ini text read the way Windows reads it: section and key names without regard to case,
// names and values trimmed, ";" and "#" lines ignored, a line without "=" is a key with an empty
// value, "[Name] ; comment" opens section Name. The bytes are decoded by gbk::decodeText.
// Sections stay apart in file order, so a repeated name can be seen (and refused) by the reader;
// a look-up scans every section of that name in file order and the first key found wins.
class IniText {
public:
    using Entry = QPair<QString, QString>;

    IniText() = default;
    explicit IniText(const QByteArray &bytes);

    // A missing or unreadable file gives an empty text and clears *ok.
    static IniText fromFile(const QString &path, bool *ok = nullptr);

    QString value(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    bool hasSection(const QString &section) const;
    // Section names in file order, as written; a repeated section appears once per header.
    QStringList sections() const;
    // The keys and values of every section of that name, in file order.
    QList<Entry> entries(const QString &section) const;

private:
    struct Section {
        QString name;
        QList<Entry> entries;
    };
    const Entry *find(const QString &section, const QString &key) const;

    QList<Section> m_sections;
};

} // namespace tavro
