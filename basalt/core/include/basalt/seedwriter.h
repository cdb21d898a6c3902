#pragma once

#include "basalt/export.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <initializer_list>

namespace tavro {

class IConnection;

// Writes rows that the installer provides, each only when the database does not hold it yet, so
// that installing again never duplicates a row nor overwrites what users changed since.
// A row is identified by the values of its match columns (its natural key).
class BASALT_CORE_EXPORT SeedWriter {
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

    // Rows of the framework tables that every component may provide for its own tables.
    // Grid captions of a table or view in column order (Sys_FieldCaption); texts are UTF-8.
    struct Caption {
        const char *field;
        const char *caption;
        bool visible;
    };
    void fieldCaptions(const char *table, std::initializer_list<Caption> captions) const;
    // A document kind and the table that holds its records (Sys_DocKind).
    void docKind(const char *docKind, const char *table, const char *keyField, const char *listTable,
                 const char *caption) const;

private:
    QString whereClause(const QVariantMap &match, QVariantMap &params) const;

    IConnection &m_connection;
};

} // namespace tavro
