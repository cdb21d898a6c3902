#pragma once

#include "basalt/dataset.h"
#include "basalt/export.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavro {

// How a column takes part in the table's key.
enum class ColumnKey {
    None,
    Primary,       // (part of) the primary key; several such columns make a composite key
    AutoIncrement, // the integer primary key the database fills
};

// One column of a table definition. Keys are never null, whatever notNull says.
struct ColumnDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters for String
    ColumnKey key = ColumnKey::None;
    bool notNull = false;
    bool unique = false;
    QVariant defaultValue;    // a constant (number, text or flag); null for none
    bool defaultNow = false;  // the time the row is written
};

struct IndexDef {
    QString name;
    QStringList columns;
};

// A table as the installer creates it on every database, written once in C++; the Dialect turns
// it into CREATE TABLE and CREATE INDEX statements. Built by chaining, where the modifiers apply
// to the column added last:
//   TableDef(u"Sys_Right"_s).autoKey(u"iNo"_s).text(u"vPrincipal"_s, 50).notNull()
//       .index(u"IX_Sys_Right_Principal"_s, {u"vPrincipal"_s, u"vMenuPath"_s});
class BASALT_CORE_EXPORT TableDef {
public:
    explicit TableDef(const QString &name) : m_name(name) {}

    TableDef &column(const QString &name, FieldType type, int size = 0);
    TableDef &autoKey(const QString &name);
    TableDef &text(const QString &name, int size) { return column(name, FieldType::String, size); }
    TableDef &memo(const QString &name) { return column(name, FieldType::Memo); }
    TableDef &integer(const QString &name) { return column(name, FieldType::Integer); }
    TableDef &real(const QString &name) { return column(name, FieldType::Float); }
    TableDef &date(const QString &name) { return column(name, FieldType::Date); }
    TableDef &dateTime(const QString &name) { return column(name, FieldType::DateTime); }
    TableDef &boolean(const QString &name) { return column(name, FieldType::Boolean); }
    TableDef &blob(const QString &name) { return column(name, FieldType::Blob); }

    TableDef &notNull();
    TableDef &unique();
    TableDef &primaryKey();
    TableDef &defaultValue(const QVariant &value);
    TableDef &defaultNow();

    TableDef &index(const QString &name, const QStringList &columns);

    const QString &name() const { return m_name; }
    const QList<ColumnDef> &columns() const { return m_columns; }
    const QList<IndexDef> &indexes() const { return m_indexes; }
    // The columns of the primary key, in table order (one for a simple or auto-increment key).
    QStringList primaryKeyColumns() const;

private:
    ColumnDef &last();

    QString m_name;
    QList<ColumnDef> m_columns;
    QList<IndexDef> m_indexes;
};

} // namespace tavro
