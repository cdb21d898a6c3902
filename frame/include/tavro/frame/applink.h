#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace tavro {

// Parameter text of a link: name=value pairs joined by "&". Names compare without case; a value
// runs to the next "&", so it cannot hold one. Empty pairs (as from a leading "&") are skipped.
class ApplinkParams {
public:
    ApplinkParams() = default;
    explicit ApplinkParams(const QString &text);

    bool contains(const QString &name) const;
    // Value of the first pair with that name, or defaultValue when there is none.
    QString value(const QString &name, const QString &defaultValue = QString()) const;
    const QList<QPair<QString, QString>> &pairs() const { return m_pairs; }

private:
    QList<QPair<QString, QString>> m_pairs;
};

// A whole link "app://Name?params".
struct ApplinkUrl {
    QString name;   // Applink name, without "app://"
    QString params; // text after the first "?", may be empty
    bool valid = false;

    static ApplinkUrl parse(const QString &url);
};

} // namespace tavro
