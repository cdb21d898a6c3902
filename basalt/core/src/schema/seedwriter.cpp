/*
 * Builds parameterised SQL over an IConnection to test for, insert and look up rows by their
 * natural key. exists() and keyOf() both filter with whereClause(). ensure() inserts only after
 * exists() finds nothing, and its builder overload makes the row only then. fieldCaptions() and
 * docKind() pass fixed rows for Sys_FieldCaption and Sys_DocKind through ensure().
 */
#include "basalt/seedwriter.h"

#include "basalt/connection.h"
#include "basalt/dberror.h"

namespace tavro {

// Parameter names count the entries already in params, so null values use no number. For example,
// match {a: null, b: 5} gives "a IS NULL AND b = :w0". QVariantMap iterates in key order, so the
// text is the same on every run.
QString SeedWriter::whereClause(const QVariantMap &match, QVariantMap &params) const
{
    QStringList terms;
    const Dialect &dialect = m_connection.dialect();
    for (auto it = match.cbegin(); it != match.cend(); ++it) {
        // "= NULL" matches nothing, which would insert the row again on every run.
        if (it.value().isNull()) {
            terms << dialect.quoteIdentifier(it.key()) + QStringLiteral(" IS NULL");
            continue;
        }
        const QString name = QStringLiteral("w%1").arg(params.size());
        terms << dialect.quoteIdentifier(it.key()) + QStringLiteral(" = :") + name;
        params.insert(name, it.value());
    }
    return terms.join(QStringLiteral(" AND "));
}

bool SeedWriter::exists(const QString &table, const QVariantMap &match) const
{
    QVariantMap params;
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                            .arg(m_connection.dialect().quoteIdentifier(table), whereClause(match, params));
    const auto result = m_connection.OpenQuery(sql, params);
    // RecordCount is checked first, so an empty result never reads field 0.
    return result->RecordCount() > 0 && result->FieldAt(0).AsInteger() > 0;
}

bool SeedWriter::ensure(const QString &table, const QStringList &matchColumns, const QVariantMap &row) const
{
    QVariantMap match;
    for (const QString &column : matchColumns)
        match.insert(column, row.value(column));
    return ensure(table, match, [&row] { return row; });
}

bool SeedWriter::ensure(const QString &table, const QVariantMap &match,
                        const std::function<QVariantMap()> &makeRow) const
{
    if (exists(table, match))
        return false;
    const QVariantMap row = makeRow();
    const Dialect &dialect = m_connection.dialect();
    QStringList columns;
    QStringList placeholders;
    QVariantMap params;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        // Placeholders v0, v1, ... follow the key order of row, so each one lines up with the
        // column at the same position.
        const QString name = QStringLiteral("v%1").arg(params.size());
        columns << dialect.quoteIdentifier(it.key());
        placeholders << QLatin1Char(':') + name;
        params.insert(name, it.value());
    }
    m_connection.ExecSQL(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(dialect.quoteIdentifier(table), columns.join(QStringLiteral(", ")),
                                  placeholders.join(QStringLiteral(", "))),
                         params);
    return true;
}

QVariant SeedWriter::keyOf(const QString &table, const QString &keyField, const QVariantMap &match) const
{
    QVariantMap params;
    const Dialect &dialect = m_connection.dialect();
    // ORDER BY on the key makes "first" mean the smallest key when several rows match.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %1")
                            .arg(dialect.quoteIdentifier(keyField), dialect.quoteIdentifier(table),
                                 whereClause(match, params));
    const auto result = m_connection.OpenQuery(sql, params);
    if (result->RecordCount() == 0)
        return {};
    result->First();
    return result->FieldAt(0).Value();
}

} // namespace tavro

namespace tavro {

void SeedWriter::fieldCaptions(const char *table, std::initializer_list<Caption> captions) const
{
    // iOrder is the 1-based position in captions. It is written only when the caption row is new,
    // so rows that already exist keep their order and visibility.
    int order = 0;
    for (const Caption &caption : captions)
        ensure(QStringLiteral("Sys_FieldCaption"), {QStringLiteral("vTable"), QStringLiteral("vField")},
               {{QStringLiteral("vTable"), QString::fromUtf8(table)},
                {QStringLiteral("vField"), QString::fromUtf8(caption.field)},
                {QStringLiteral("vCaption"), QString::fromUtf8(caption.caption)},
                {QStringLiteral("bVisible"), caption.visible},
                {QStringLiteral("iOrder"), ++order}});
}

void SeedWriter::docKind(const char *docKind, const char *table, const char *keyField, const char *listTable,
                         const char *caption) const
{
    // Only vDocKind identifies the row. A kind that already exists keeps its stored table, key
    // field, list table and caption.
    ensure(QStringLiteral("Sys_DocKind"), {QStringLiteral("vDocKind")},
           {{QStringLiteral("vDocKind"), QString::fromUtf8(docKind)},
            {QStringLiteral("vTable"), QString::fromUtf8(table)},
            {QStringLiteral("vKeyField"), QString::fromUtf8(keyField)},
            {QStringLiteral("vListTable"), QString::fromUtf8(listTable)},
            {QStringLiteral("vCaption"), QString::fromUtf8(caption)}});
}

} // namespace tavro
