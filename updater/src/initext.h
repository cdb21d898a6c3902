#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tavro {

// An ini text read the way Windows reads it: sections and keys without regard to case, values
// trimmed, ";" and "#" lines ignored, an absent key reads as empty. The text is UTF-8 when it is
// valid UTF-8, else GBK (files written by older clients). Sections keep the order of the file.
class IniText {
public:
    IniText() = default;
    explicit IniText(const QByteArray &bytes);

    static IniText fromFile(const QString &path, bool *ok = nullptr);

    QString value(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    bool contains(const QString &section, const QString &key) const;
    // Section names in file order (as written).
    QStringList sections() const;

private:
    struct Section {
        QString name;
        QList<QPair<QString, QString>> values;
    };
    const Section *find(const QString &section) const;

    QList<Section> m_sections;
};

} // namespace tavro
