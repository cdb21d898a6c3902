#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace tavro {

class IConnection;

// The provided rows are written in the sources as UTF-8 literals.
inline QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Writes rows that the installer provides, each only when the database does not hold it yet, so
// that installing again never duplicates a row nor overwrites what users changed since.
// A row is identified by the values of its match columns (its natural key).
class SeedWriter {
public:
    explicit SeedWriter(IConnection &connection) : m_connection(connection) {}

    IConnection &connection() const { return m_connection; }

    bool exists(const QString &table, const QVariantMap &match) const;
    // Inserts row unless a row with the same values in matchColumns exists; true when inserted.
    bool ensure(const QString &table, const QStringList &matchColumns, const QVariantMap &row) const;
    // As ensure(), but the row is only built when it is missing (for values that are costly to
    // make, like password hashes).
    bool ensure(const QString &table, const QVariantMap &match,
                const std::function<QVariantMap()> &makeRow) const;
    // Key of the first row matching match; invalid when there is none.
    QVariant keyOf(const QString &table, const QString &keyField, const QVariantMap &match) const;

private:
    QString whereClause(const QVariantMap &match, QVariantMap &params) const;

    IConnection &m_connection;
};

} // namespace tavro
