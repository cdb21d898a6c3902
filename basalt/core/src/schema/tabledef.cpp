/*
 * A fluent builder for a table definition. column() and autoKey() append columns, and each
 * modifier that follows changes the column added last, so the order of calls matters. Column and
 * index names go through Dialect::checkIdentifier as they are added.
 */
#include "basalt/tabledef.h"

#include "basalt/dberror.h"
#include "basalt/dialect.h"

namespace tavro {

TableDef &TableDef::column(const QString &name, FieldType type, int size)
{
    Dialect::checkIdentifier(name);
    ColumnDef column;
    column.name = name;
    column.type = type;
    column.size = size;
    m_columns << column;
    return *this;
}

TableDef &TableDef::autoKey(const QString &name)
{
    column(name, FieldType::Integer);
    // The auto-increment column counts as a key in primaryKeyColumns as well.
    last().key = ColumnKey::AutoIncrement;
    last().notNull = true;
    return *this;
}

ColumnDef &TableDef::last()
{
    // A modifier before the first column is a mistake in the definition, not in the data.
    if (m_columns.isEmpty())
        throw DbError(QStringLiteral("表定义 %1 没有列").arg(m_name));
    return m_columns.last();
}

TableDef &TableDef::notNull()
{
    last().notNull = true;
    return *this;
}

TableDef &TableDef::unique()
{
    last().unique = true;
    return *this;
}

TableDef &TableDef::primaryKey()
{
    last().key = ColumnKey::Primary;
    last().notNull = true;
    return *this;
}

TableDef &TableDef::defaultValue(const QVariant &value)
{
    last().defaultValue = value;
    return *this;
}

TableDef &TableDef::defaultNow()
{
    last().defaultNow = true;
    return *this;
}

TableDef &TableDef::index(const QString &name, const QStringList &columns)
{
    Dialect::checkIdentifier(name);
    m_indexes << IndexDef{name, columns};
    return *this;
}

// Every column whose key is not None is listed, whether Primary or AutoIncrement, in the order the
// columns were declared.
QStringList TableDef::primaryKeyColumns() const
{
    QStringList keys;
    for (const ColumnDef &column : m_columns)
        if (column.key != ColumnKey::None)
            keys << column.name;
    return keys;
}

} // namespace tavro
