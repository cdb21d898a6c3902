#include "basalt/schema.h"

#include "basedata.h"
#include "demodata.h"
#include "seedwriter.h"
#include "smsprocedure.h"
#include "sqlscript.h"

#include "basalt/connection.h"
#include "basalt/dberror.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace tavro {

namespace {

constexpr int kSchemaVersion = 1;

QString scriptFor(Dialect::Kind kind)
{
    switch (kind) {
    case Dialect::Kind::SQLite:
        return QStringLiteral(":/tavro/schema/sqlite.sql");
    case Dialect::Kind::MySQL:
        return QStringLiteral(":/tavro/schema/mysql.sql");
    case Dialect::Kind::MSSQL:
        return QStringLiteral(":/tavro/schema/mssql.sql");
    }
    return {};
}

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
void addMissingColumns(IConnection &connection, const SqlStatement &statement)
{
    static const QRegularExpression keyColumn(QStringLiteral("PRIMARY\\s+KEY|AUTO_?INCREMENT|UNIQUE|IDENTITY"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression computedDefault(QStringLiteral("\\s+DEFAULT\\s+\\(.*\\)"),
                                                    QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression notNull(QStringLiteral("\\s+NOT\\s+NULL"),
                                            QRegularExpression::CaseInsensitiveOption);
    QSet<QString> existing;
    for (const QString &column : connection.tableColumns(statement.createdObject))
        existing.insert(column.toLower());

    const Dialect &dialect = connection.dialect();
    for (const QString &definition : statement.columnDefs) {
        const QString name = SqlScript::columnName(definition);
        if (existing.contains(name.toLower()) || keyColumn.match(definition).hasMatch())
            continue;
        QString column = definition;
        if (dialect.kind() == Dialect::Kind::SQLite) {
            // SQLite adds columns only with constant defaults, and NOT NULL only with a default.
            column.remove(computedDefault);
            if (!column.contains(QLatin1String("DEFAULT"), Qt::CaseInsensitive))
                column.remove(notNull);
        }
        const QString add = dialect.kind() == Dialect::Kind::MSSQL ? QStringLiteral(" ADD ")
                                                                   : QStringLiteral(" ADD COLUMN ");
        execStructure(connection,
                      QStringLiteral("ALTER TABLE ") + dialect.quoteIdentifier(statement.createdObject) + add + column);
    }
}

// MariaDB on Linux compares table names with case; the report table is written three ways by the
// modules, so the other two spellings become views over the one table.
void addSpellingAliases(IConnection &connection)
{
    if (connection.dialect().kind() != Dialect::Kind::MySQL)
        return;
    const auto setting = connection.OpenQuery(QStringLiteral("SELECT @@lower_case_table_names"));
    if (setting->RecordCount() == 0 || setting->FieldAt(0).AsInteger() != 0)
        return;
    for (const QString &alias : {QStringLiteral("Sys_ExcelReports"), QStringLiteral("Sys_EXCELReports")})
        execStructure(connection, QStringLiteral("CREATE VIEW IF NOT EXISTS %1 AS SELECT * FROM sys_ExcelReports")
                                      .arg(connection.dialect().quoteIdentifier(alias)));
}

void createStructure(IConnection &connection)
{
    const QString script = scriptFor(connection.dialect().kind());
    for (const SqlStatement &statement : SqlScript::load(script)) {
        if (statement.createdObject.isEmpty() || !connection.tableExists(statement.createdObject))
            execStructure(connection, statement.text);
        else if (statement.createsTable)
            addMissingColumns(connection, statement);
    }
    addSpellingAliases(connection);
}

void installRows(IConnection &connection, bool withDemoData)
{
    const SeedWriter writer(connection);
    BaseData::install(writer);
    if (withDemoData)
        DemoData::install(writer);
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
    const bool structureInTransaction = connection.dialect().kind() != Dialect::Kind::MySQL;
    const bool ownTransaction = !connection.InTransaction();
    try {
        if (structureInTransaction && ownTransaction)
            connection.BeginTrans();
        createStructure(connection);
        if (!structureInTransaction && ownTransaction)
            connection.BeginTrans();
        installRows(connection, withDemoData);
        if (ownTransaction)
            connection.CommitTrans();
    } catch (...) {
        if (ownTransaction && connection.InTransaction())
            connection.RollbackTrans();
        throw;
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
    return {QStringLiteral("Sys_SchemaVersion"), QStringLiteral("Sys_User"), QStringLiteral("Sys_Right"),
            QStringLiteral("Sys_Options"), QStringLiteral("Sys_Numbering"), QStringLiteral("Sys_DocKind"),
            QStringLiteral("Sys_Dictionary"), QStringLiteral("Sys_FieldCaption"), QStringLiteral("Dic_Department"),
            QStringLiteral("Sys_SMSOutbox"), QStringLiteral("Sys_DialoraUser"), QStringLiteral("sys_ExcelReports"),
            QStringLiteral("view_EXCELReports"), QStringLiteral("sys_FrReports"), QStringLiteral("HR_Employee"),
            QStringLiteral("HR_Contract"), QStringLiteral("HR_NoticeSetup"), QStringLiteral("HR_Notice"),
            QStringLiteral("WF_Record"), QStringLiteral("HR_AddressList"), QStringLiteral("Cust_Customer"),
            QStringLiteral("Doc_FTP"), QStringLiteral("View_Doc_FTP"), QStringLiteral("Dic_documentkind"),
            QStringLiteral("Sys_ClientUpdate"), QStringLiteral("View_Sys_ClientUpdate"), QStringLiteral("Sys_IO"),
            QStringLiteral("Sys_RecordIO")};
}

} // namespace tavro
