/*
 * Builds text catalogs of database schemas and compares them with committed fixtures. readSqlite
 * and readMariaDb query the connection's system tables into one text block per object, keyed by
 * object name, and read joins them in key order. select cuts a named subset back out of any
 * catalog text through parse, and difference reports the first line that differs. checkInstalled
 * and checkSqlServer chain these steps: they take the component's object names, select them from
 * both the live or rendered catalog and the fixture, and compare the two results.
 */
#include "catalog.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/schemaregistry.h"

#include <QFile>
#include <QMap>

namespace tavro::test {

namespace {

// A null value becomes "-" rather than empty text, so an absent default still shows as a visible
// token on the line.
QString field(DataSet &rows, const char *name)
{
    const Field f = rows.FieldByName(QLatin1String(name));
    return f.IsNull() ? QStringLiteral("-") : f.AsString();
}

// Block text by object name.
using Blocks = QMap<QString, QString>;

Blocks readSqlite(IConnection &connection)
{
    Blocks blocks;
    const auto objects = connection.OpenQuery(QStringLiteral(
        "SELECT name, type, sql FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite_%'"));
    for (objects->First(); !objects->Eof(); objects->Next()) {
        const QString name = field(*objects, "name");
        if (field(*objects, "type") == QLatin1String("view")) {
            blocks.insert(name, QStringLiteral("VIEW %1\n").arg(name));
            continue;
        }
        QString block = QStringLiteral("TABLE %1\n").arg(name);
        // The flag is set whenever the stored CREATE text contains the word in any case.
        if (field(*objects, "sql").contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
            block += QStringLiteral("  AUTOINCREMENT\n");
        const QVariantMap table{{QStringLiteral("t"), name}};
        const auto columns = connection.OpenQuery(
            QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(:t) ORDER BY cid"), table);
        // notnull "1" becomes "not null". pk is the column's position in the primary key, with 0
        // for a column outside it.
        for (columns->First(); !columns->Eof(); columns->Next())
            block += QStringLiteral("  COLUMN %1 | %2 | %3 | pk %4 | default %5\n")
                         .arg(field(*columns, "name"), field(*columns, "type"),
                              field(*columns, "notnull") == QLatin1String("1") ? QStringLiteral("not null")
                                                                               : QStringLiteral("null"),
                              field(*columns, "pk"), field(*columns, "dflt_value"));
        // Indexes SQLite makes for UNIQUE and PRIMARY KEY constraints are named by their position,
        // so they are told by where they come from instead.
        QStringList indexes;
        const auto list = connection.OpenQuery(
            QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(:t)"), table);
        for (list->First(); !list->Eof(); list->Next()) {
            QStringList names;
            const auto parts = connection.OpenQuery(
                QStringLiteral("SELECT name FROM pragma_index_info(:i) ORDER BY seqno"),
                {{QStringLiteral("i"), field(*list, "name")}});
            for (parts->First(); !parts->Eof(); parts->Next())
                names << field(*parts, "name");
            const QString origin = field(*list, "origin");
            const QString kind = origin == QLatin1String("c")
                                     ? QStringLiteral("INDEX %1%2").arg(field(*list, "name"),
                                                                        field(*list, "unique") == QLatin1String("1")
                                                                            ? QStringLiteral(" UNIQUE") : QString())
                                 : origin == QLatin1String("u") ? QStringLiteral("UNIQUE")
                                                                : QStringLiteral("PRIMARY KEY");
            indexes << QStringLiteral("  %1 (%2)\n").arg(kind, names.join(QStringLiteral(", ")));
        }
        indexes.sort();
        blocks.insert(name, block + indexes.join(QString()));
    }
    return blocks;
}

// The table line carries the engine and collation. Column lines include COLUMN_KEY and EXTRA, and
// indexes, PRIMARY among them, are written as INDEX lines.
Blocks readMariaDb(IConnection &connection)
{
    Blocks blocks;
    const auto objects = connection.OpenQuery(QStringLiteral(
        "SELECT TABLE_NAME, TABLE_TYPE, ENGINE, TABLE_COLLATION FROM information_schema.TABLES "
        "WHERE TABLE_SCHEMA = DATABASE()"));
    for (objects->First(); !objects->Eof(); objects->Next()) {
        const QString name = field(*objects, "TABLE_NAME");
        if (field(*objects, "TABLE_TYPE") == QLatin1String("VIEW")) {
            blocks.insert(name, QStringLiteral("VIEW %1\n").arg(name));
            continue;
        }
        QString block = QStringLiteral("TABLE %1 | %2 | %3\n").arg(name, field(*objects, "ENGINE"),
                                                                   field(*objects, "TABLE_COLLATION"));
        const QVariantMap table{{QStringLiteral("t"), name}};
        const auto columns = connection.OpenQuery(
            QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, COLUMN_KEY, EXTRA, COLUMN_DEFAULT "
                           "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = :t "
                           "ORDER BY ORDINAL_POSITION"),
            table);
        for (columns->First(); !columns->Eof(); columns->Next())
            block += QStringLiteral("  COLUMN %1 | %2 | %3 | key %4 %5 | default %6\n")
                         .arg(field(*columns, "COLUMN_NAME"), field(*columns, "COLUMN_TYPE"),
                              field(*columns, "IS_NULLABLE") == QLatin1String("NO") ? QStringLiteral("not null")
                                                                                    : QStringLiteral("null"),
                              field(*columns, "COLUMN_KEY"), field(*columns, "EXTRA"),
                              field(*columns, "COLUMN_DEFAULT"));
        const auto parts = connection.OpenQuery(
            QStringLiteral("SELECT INDEX_NAME, NON_UNIQUE, COLUMN_NAME FROM information_schema.STATISTICS "
                           "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = :t ORDER BY INDEX_NAME, SEQ_IN_INDEX"),
            table);
        // STATISTICS returns one row per index column. The QMap groups these rows by index name
        // and emits the indexes in name order. For example, rows (IX_a, 1, vX) and (IX_a, 1, vY)
        // give "  INDEX IX_a (vX, vY)".
        QMap<QString, QStringList> indexes;
        QMap<QString, bool> unique;
        for (parts->First(); !parts->Eof(); parts->Next()) {
            const QString index = field(*parts, "INDEX_NAME");
            indexes[index] << field(*parts, "COLUMN_NAME");
            // NON_UNIQUE "0" means unique. Each row of an index overwrites the flag, so the last
            // row decides.
            unique[index] = field(*parts, "NON_UNIQUE") == QLatin1String("0");
        }
        for (auto it = indexes.cbegin(); it != indexes.cend(); ++it)
            block += QStringLiteral("  INDEX %1%2 (%3)\n")
                         .arg(it.key(), unique.value(it.key()) ? QStringLiteral(" UNIQUE") : QString(),
                              it.value().join(QStringLiteral(", ")));
        blocks.insert(name, block);
    }
    return blocks;
}

// This reverses the block layout. A line that does not start with a space opens a block named by
// its second word, so "TABLE Sys_User" opens Sys_User and "INDEX IX ON T (...)" opens IX. Each
// indented line is appended to the current block.
Blocks parse(const QString &catalog)
{
    Blocks blocks;
    QString name;
    for (const QString &line : catalog.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1Char(' ')))
            name = line.section(QLatin1Char(' '), 1, 1);
        blocks[name] += line + QLatin1Char('\n');
    }
    return blocks;
}

} // namespace

QString Catalog::read(IConnection &connection)
{
    // Only the SQLite kind uses readSqlite; every other kind is read as MariaDB.
    const Blocks blocks = connection.dialect().kind() == Dialect::Kind::SQLite ? readSqlite(connection)
                                                                                : readMariaDb(connection);
    QString text;
    // QMap iterates in key order, so the blocks come out sorted by name.
    for (const QString &block : blocks)
        text += block;
    return text;
}

QString Catalog::select(const QString &catalog, const QStringList &names)
{
    const Blocks blocks = parse(catalog);
    // Sorting the names gives the output the same name order that read produces. A duplicate name
    // repeats its block, and a name without a block yields "MISSING name".
    QStringList sorted = names;
    sorted.sort();
    QString text;
    for (const QString &name : std::as_const(sorted))
        text += blocks.value(name, QStringLiteral("MISSING %1\n").arg(name));
    return text;
}

// Both texts are compared line by line, and the shorter one is padded with "(end)". object follows
// the last unindented line of expected, so the report names the block header above the differing
// line. A differing first line reports that header itself.
QString Catalog::difference(const QString &actual, const QString &expected)
{
    const QStringList a = actual.split(QLatin1Char('\n'));
    const QStringList e = expected.split(QLatin1Char('\n'));
    QString object;
    for (qsizetype i = 0; i < qMax(a.size(), e.size()); ++i) {
        const QString left = a.value(i, QStringLiteral("(end)"));
        const QString right = e.value(i, QStringLiteral("(end)"));
        if (!right.startsWith(QLatin1Char(' ')))
            object = right;
        if (left != right)
            return QStringLiteral("%1\n  actual:   %2\n  expected: %3").arg(object, left, right);
    }
    return {};
}

QString Catalog::fixturePath(const QString &backend)
{
    return qEnvironmentVariable("TAVRO_SOURCE_DIR") + QStringLiteral("/basalt/tests/data/catalog-%1.txt").arg(backend);
}

// An unreadable or absent file gives empty text. select then turns every name into MISSING, and
// compared reports that.
QString Catalog::fixture(const QString &backend)
{
    QFile file(fixturePath(backend));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// This is a linear search by exact name. A default-constructed component is returned when no name
// matches.
SchemaComponent Catalog::component(const QString &name)
{
    for (const SchemaComponent &component : SchemaRegistry::components())
        if (component.name == name)
            return component;
    return {};
}

// Tables are always included. Views are included only when their sql holds an entry for that kind,
// and other object kinds are never included.
QStringList Catalog::objectsOf(const SchemaComponent &component, Dialect::Kind kind)
{
    QStringList names;
    for (const TableDef &table : component.tables)
        names << table.name();
    for (const SchemaObject &object : component.objects)
        if (object.kind == SchemaObject::Kind::View && object.sql.contains(kind))
            names << object.name;
    return names;
}

// Each table is rendered through the MSSQL dialect with its brackets stripped. When there is more
// than one key column, columnDefinition is told so, and a table-level PRIMARY KEY line is added.
QString Catalog::renderedForSqlServer(const SchemaComponent &component)
{
    const auto dialect = Dialect::create(Dialect::Kind::MSSQL);
    auto unquoted = [](QString text) { return text.remove(QLatin1Char('[')).remove(QLatin1Char(']')); };
    QString text;
    for (const TableDef &table : component.tables) {
        const QStringList keys = table.primaryKeyColumns();
        text += QStringLiteral("TABLE %1\n").arg(table.name());
        for (const ColumnDef &column : table.columns())
            text += QStringLiteral("  ") + unquoted(dialect->columnDefinition(column, keys.size() > 1)) + QLatin1Char('\n');
        if (keys.size() > 1)
            text += QStringLiteral("  PRIMARY KEY (%1)\n").arg(keys.join(QStringLiteral(", ")));
        // Index lines are unindented, so parse makes each one its own block, named after the
        // index.
        for (const IndexDef &index : table.indexes())
            text += QStringLiteral("INDEX %1 ON %2 (%3)\n").arg(index.name, table.name(), index.columns.join(QStringLiteral(", ")));
    }
    // An object with MSSQL sql is written as VIEW when it is a view and as PROCEDURE for any other
    // kind.
    for (const SchemaObject &object : component.objects)
        if (object.sql.contains(Dialect::Kind::MSSQL))
            text += (object.kind == SchemaObject::Kind::View ? QStringLiteral("VIEW %1\n") : QStringLiteral("PROCEDURE %1\n"))
                        .arg(object.name);
    return text;
}

// These names match what parse derives from renderedForSqlServer's headers: every table, every
// index and every MSSQL object.
QStringList Catalog::sqlServerObjectsOf(const SchemaComponent &component)
{
    QStringList names;
    for (const TableDef &table : component.tables) {
        names << table.name();
        for (const IndexDef &index : table.indexes())
            names << index.name;
    }
    for (const SchemaObject &object : component.objects)
        if (object.sql.contains(Dialect::Kind::MSSQL))
            names << object.name;
    return names;
}

namespace {

QString compared(const QString &actual, const QString &expected)
{
    // A fixture without the object would let a missing object pass.
    if (expected.contains(QLatin1String("MISSING")))
        return QStringLiteral("not in the fixture:\n") + expected;
    return Catalog::difference(actual, expected);
}

} // namespace

QString Catalog::checkInstalled(IConnection &connection, const QString &backend, const SchemaComponent &component)
{
    // The object names depend on the connection's dialect kind, so views without SQL for that kind
    // are not checked.
    const QStringList names = objectsOf(component, connection.dialect().kind());
    return compared(select(read(connection), names), select(fixture(backend), names));
}

QString Catalog::checkSqlServer(const SchemaComponent &component)
{
    const QStringList names = sqlServerObjectsOf(component);
    return compared(select(renderedForSqlServer(component), names), select(fixture(QStringLiteral("mssql")), names));
}

// Captioned field names are lowercased so that the match ignores case, and blank captions are
// dropped.
QStringList Catalog::uncaptionedColumns(IConnection &connection, const QString &table)
{
    const auto captions = connection.OpenQuery(QStringLiteral("SELECT vField, vCaption FROM Sys_FieldCaption WHERE vTable = :t"),
                                               {{QStringLiteral("t"), table}});
    QStringList captioned;
    for (captions->First(); !captions->Eof(); captions->Next())
        if (!captions->FieldAt(1).AsString().trimmed().isEmpty())
            captioned << captions->FieldAt(0).AsString().toLower();
    // "WHERE 1 = 0" returns no rows but still describes the result's fields. The table name is
    // quoted by the dialect.
    const auto columns = connection.OpenQuery(
        QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(connection.dialect().quoteIdentifier(table)));
    QStringList missing;
    for (int i = 0; i < columns->FieldCount(); ++i)
        if (!captioned.contains(columns->FieldAt(i).FieldName().toLower()))
            missing << table + QLatin1Char('.') + columns->FieldAt(i).FieldName();
    return missing;
}

} // namespace tavro::test
