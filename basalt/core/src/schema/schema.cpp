#include "basalt/schema.h"

#include "smsprocedure.h"

#include "basalt/connection.h"
#include "basalt/dberror.h"
#include "basalt/schemaregistry.h"
#include "basalt/seedwriter.h"
#include "basalt/transaction.h"

#include <QDateTime>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace tavro {

namespace {

// 2: groups of their own (Sys_Group) and the count of failed sign-ins.
// 3: sign-in tokens of scripted runs (Sys_UserToken).
constexpr int kSchemaVersion = 3;

// Structure statements go to the driver unprepared: MariaDB's prepared-statement protocol does not
// take CREATE PROCEDURE, and nothing in them is a value from outside.
void execStructure(IConnection &connection, const QString &sql)
{
    auto *sqlConnection = dynamic_cast<SqlConnection *>(&connection);
    if (!sqlConnection) {
        connection.ExecSQL(sql);
        return;
    }
    QSqlQuery query(QSqlDatabase::database(sqlConnection->connectionName(), false));
    if (!query.exec(sql))
        throw DbError(QStringLiteral("创建数据库结构失败: %1\n%2").arg(query.lastError().text(), sql.left(200)));
}

// Existing tables of an older installation get the plain columns they lack. Keys and unique
// columns cannot be added to a filled table, so those are left to the administrator.
void addMissingColumns(IConnection &connection, const TableDef &table)
{
    QSet<QString> existing;
    for (const QString &column : connection.tableColumns(table.name()))
        existing.insert(column.toLower());
    for (const ColumnDef &column : table.columns()) {
        if (existing.contains(column.name.toLower()))
            continue;
        const QString add = connection.dialect().addColumn(table.name(), column);
        if (!add.isEmpty())
            execStructure(connection, add);
    }
}

void createTable(IConnection &connection, const TableDef &table)
{
    const Dialect &dialect = connection.dialect();
    if (connection.tableExists(table.name()))
        addMissingColumns(connection, table);
    else
        execStructure(connection, dialect.createTable(table));
    for (const QString &index : dialect.createIndexes(table))
        execStructure(connection, index);
}

void createObject(IConnection &connection, const SchemaObject &object)
{
    const QString sql = object.sql.value(connection.dialect().kind());
    if (sql.isEmpty() || (object.wanted && !object.wanted(connection)))
        return;
    if (!object.selfGuarded && connection.tableExists(object.name))
        return;
    execStructure(connection, sql);
}

// Every component's tables first, so that views and procedures find the tables of any component.
void createStructure(IConnection &connection, const QList<SchemaComponent> &components)
{
    for (const SchemaComponent &component : components)
        for (const TableDef &table : component.tables)
            createTable(connection, table);
    for (const SchemaComponent &component : components)
        for (const SchemaObject &object : component.objects)
            createObject(connection, object);
}

void installRows(IConnection &connection, const QList<SchemaComponent> &components, bool withDemoData)
{
    const SeedWriter writer(connection);
    for (const SchemaComponent &component : components)
        if (component.baseRows)
            component.baseRows(writer);
    if (withDemoData)
        for (const SchemaComponent &component : components)
            if (component.demoRows)
                component.demoRows(writer);
    writer.ensure(QStringLiteral("Sys_SchemaVersion"), {QStringLiteral("iVersion")},
                  {{QStringLiteral("iVersion"), kSchemaVersion},
                   {QStringLiteral("dInstalled"), QDateTime::currentDateTime()},
                   {QStringLiteral("vMemo"), QStringLiteral("Tavro")}});
}

} // namespace

void Schema::install(IConnection &connection, bool withDemoData)
{
    if (auto *sqlConnection = dynamic_cast<SqlConnection *>(&connection))
        registerProcedures(*sqlConnection);

    // MariaDB commits each structure statement on its own, so there only the rows share one
    // transaction; elsewhere a failed installation leaves the database as it was.
    const QList<SchemaComponent> components = SchemaRegistry::components();
    if (connection.dialect().kind() == Dialect::Kind::MySQL) {
        createStructure(connection, components);
        inOwnTransaction(connection, [&] { installRows(connection, components, withDemoData); });
    } else {
        inOwnTransaction(connection, [&] {
            createStructure(connection, components);
            installRows(connection, components, withDemoData);
        });
    }
}

bool Schema::isInstalled(IConnection &connection)
{
    if (!connection.tableExists(QStringLiteral("Sys_SchemaVersion")))
        return false;
    const auto result = connection.OpenQuery(QStringLiteral("SELECT MAX(iVersion) FROM Sys_SchemaVersion"));
    return result->RecordCount() > 0 && result->FieldAt(0).AsInteger() >= kSchemaVersion;
}

int Schema::version()
{
    return kSchemaVersion;
}

void Schema::registerProcedures(SqlConnection &connection)
{
    if (connection.dialect().kind() == Dialect::Kind::SQLite)
        connection.registerProcedure(QStringLiteral("SP_SendSMS_Mobile"), &SmsProcedure::sendMobile);
}

QStringList Schema::tableNames()
{
    QStringList names;
    for (const SchemaComponent &component : SchemaRegistry::components()) {
        for (const TableDef &table : component.tables)
            names << table.name();
        for (const SchemaObject &object : component.objects)
            if (object.kind == SchemaObject::Kind::View && !component.aliases.contains(object.name))
                names << object.name;
    }
    return names;
}

} // namespace tavro
