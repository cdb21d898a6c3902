// The company database as installed by Schema: every table the modules read, idempotent
// installation, upgrades of older tables, the demo sign-in and the SMS procedure, on SQLite and
// on a private MariaDB server. Password hashes are checked here too.
#include "basalt/clientutils.h"
#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dberror.h"
#include "basalt/passwordhash.h"
#include "basalt/schema.h"
#include "basalt/schemaregistry.h"
#include "basalt/seedwriter.h"

#include "catalog.h"
#include "mariadbserver.h"
#include "sqlitedb.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace tavro;

// Each private slot is one Qt Test case, and each slot with a matching _data slot runs once per
// row that the _data slot adds. Most cases fill their rows with test::addBackendRows and open a
// fresh database per row through TAVRO_OPEN_BACKEND, so they run on SQLite and on MariaDB alike.
class TestSchema : public QObject {
    Q_OBJECT

private slots:
    void passwordHash_data();
    void passwordHash();
    void hashesAreSalted();

    void tablesTheModulesRead_data();
    void tablesTheModulesRead();
    void installTwiceChangesNothing_data();
    void installTwiceChangesNothing();
    void demoUsersSignIn_data();
    void demoUsersSignIn();
    void smsProcedureQueuesEveryNumber_data();
    void smsProcedureQueuesEveryNumber();
    void companyProcedureIsKept();
    void olderTablesGetMissingColumns_data();
    void olderTablesGetMissingColumns();
    void failedInstallLeavesSqliteUntouched();
    void catalogAsBefore_data();
    void catalogAsBefore();
    void sqlServerDefinitionsAsBefore();
    void registeredComponentIsInstalled_data();
    void registeredComponentIsInstalled();

private:
    // Holds the SQLite file of failedInstallLeavesSqliteUntouched. The directory lives as long as
    // the test object, so the file stays in place for the whole case.
    QTemporaryDir m_dir;
};

namespace {

// The text after FROM is pasted in unchanged, so callers may pass a table, a view, a join or a
// table followed by a WHERE clause. It returns the first column of the single COUNT(*) row.
int rowCount(IConnection &connection, const QString &table)
{
    const auto result = connection.OpenQuery(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return int(result->FieldAt(0).AsInteger());
}

// Reads the first column of the first row as text, and gives an empty QString when the query
// returns no rows. That keeps a missing option row apart from a failed query, which throws.
QString scalar(IConnection &connection, const QString &sql, const QVariantMap &params = {})
{
    const auto result = connection.OpenQuery(sql, params);
    return result->RecordCount() ? result->FieldAt(0).AsString() : QString();
}

} // namespace

// The match must be exact. Letter case and a trailing blank both count, non-Latin text and an
// empty password round-trip, and a shorter or empty attempt is refused.
void TestSchema::passwordHash_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("attempt");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("same") << "admin" << "admin" << true;
    QTest::newRow("case differs") << "admin" << "Admin" << false;
    QTest::newRow("trailing blank") << "123456" << "123456 " << false;
    QTest::newRow("chinese") << "密码口令" << "密码口令" << true;
    QTest::newRow("chinese wrong") << "密码口令" << "密码口" << false;
    QTest::newRow("empty password") << "" << "" << true;
    QTest::newRow("empty attempt") << "admin" << "" << false;
}

// Every row hashes the password afresh and verifies the attempt against the stored text. The check
// therefore covers the whole format that hash produces and verify reads back.
void TestSchema::passwordHash()
{
    QFETCH(QString, password);
    QFETCH(QString, attempt);
    QFETCH(bool, accepted);
    const QString stored = PasswordHash::hash(password);
    QCOMPARE(PasswordHash::verify(stored, attempt), accepted);
}

// Two hashes of one password must differ and still both verify, which shows each hash carries its
// own salt.
void TestSchema::hashesAreSalted()
{
    const QString first = PasswordHash::hash(QStringLiteral("123456"));
    const QString second = PasswordHash::hash(QStringLiteral("123456"));
    // Equal texts here would mean the hash is deterministic, so equal passwords would show up as
    // equal stored values.
    QVERIFY(first != second);
    QVERIFY(PasswordHash::verify(second, QStringLiteral("123456")));
    // Stored texts that are no hash never let anybody in.
    QVERIFY(!PasswordHash::verify(QString(), QString()));
    // A stored plain password equal to the attempt must not pass, so verify only accepts text in
    // the hash format.
    QVERIFY(!PasswordHash::verify(QStringLiteral("123456"), QStringLiteral("123456")));
    // Cutting four characters off a valid hash must make it fail rather than verify against a
    // shorter salt or digest.
    QVERIFY(!PasswordHash::verify(first.left(first.size() - 4), QStringLiteral("123456")));
    // A long run of separator characters is text in no valid hash shape. verify must answer false
    // here instead of accepting it.
    QVERIFY(!PasswordHash::verify(QString(500, QLatin1Char('$')), QStringLiteral("123456")));
}

void TestSchema::tablesTheModulesRead_data()
{
    test::addBackendRows();
}

// Installs without demo data, so every table, column and dictionary item checked below comes from
// the base installation alone.
void TestSchema::tablesTheModulesRead()
{
    TAVRO_OPEN_BACKEND(db, connection);
    // A fresh database must not count as installed, or the install call would prove nothing.
    QVERIFY(!Schema::isInstalled(*connection));
    Schema::install(*connection, false);
    QVERIFY(Schema::isInstalled(*connection));
    // The recorded schema version is the highest iVersion in Sys_SchemaVersion, and it must equal
    // the version the code installs.
    QCOMPARE(scalar(*connection, QStringLiteral("SELECT MAX(iVersion) FROM Sys_SchemaVersion")).toInt(),
             Schema::version());

    // Tables, views and the columns that the modules and the framework name, in the spellings
    // the modules use.
    const QList<QPair<QString, QString>> expected = {
        {"Sys_User", "iNo vLogin vName vPasswordHash vDepartCode vGroups vMobile vEmail bAdmin bDisabled"},
        {"Sys_Right", "iNo vPrincipal bGroup vMenuPath"},
        {"Sys_Options", "vName vValue vMemo"},
        {"Sys_Numbering", "vKind vPrefix iNext iWidth vDateFormat"},
        {"Sys_DocKind", "vDocKind vTable vKeyField vListTable vCaption"},
        {"Sys_Dictionary", "iNo vDictName vCode vName iOrder"},
        {"Sys_FieldCaption", "vTable vField vCaption bVisible"},
        {"Dic_Department", "iNo vDepartCode vDepartment vParentCode iOrder"},
        {"Sys_SMSOutbox", "iNo vMobile vContent vSender dCreateDate vState vResult vMobiles vText iCount vUserCode"},
        {"Cust_Customer", "iCustomerNo vCustomerName vTel vMobile"},
    };
    // Each entry names a table or view and a space-separated list of the columns it must have.
    for (const auto &[table, columns] : expected) {
        std::unique_ptr<DataSet> empty;
        try {
            // A WHERE 1=0 query returns no rows but still carries the column list, so FindField
            // can test each column without any data. A missing table throws DbError, and the catch
            // turns that into a failure that names the table.
            empty = connection->OpenQuery(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table));
        } catch (const DbError &e) {
            QFAIL(qPrintable(table + QStringLiteral(": ") + e.message()));
        }
        QCOMPARE(empty->RecordCount(), 0);
        // SkipEmptyParts keeps doubled blanks in the list from becoming a check for an empty
        // column name.
        for (const QString &column : columns.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            QVERIFY2(empty->FindField(column), qPrintable(table + QLatin1Char('.') + column));
    }

    // Every document kind maps to a table that exists and holds its key.
    const auto kinds = connection->OpenQuery(QStringLiteral("SELECT vDocKind, vTable, vKeyField, vListTable FROM Sys_DocKind"));
    // At least one document kind must be present, so the loop below checks something.
    QVERIFY(kinds->RecordCount() >= 1);
    for (kinds->First(); !kinds->Eof(); kinds->Next()) {
        const QString table = kinds->FieldByName(QStringLiteral("vTable")).AsString();
        // The key column is looked up in the column list of the kind's table. A kind whose table
        // is missing, or lacks that column, fails with the kind's name.
        QVERIFY2(connection->tableColumns(table).contains(kinds->FieldByName(QStringLiteral("vKeyField")).AsString()),
                 qPrintable(kinds->FieldByName(QStringLiteral("vDocKind")).AsString()));
        // The list table may be a view, which is why the check uses tableExists rather than the
        // column list.
        QVERIFY(connection->tableExists(kinds->FieldByName(QStringLiteral("vListTable")).AsString()));
    }
    // Every pick list of the HR editors has items without demo data, the work-flow kinds with codes.
    for (const char *list : {"vMarried", "vPolity", "vKind", "vPosition", "vSource", "vLanguageLevel", "vSecure",
                             "vDegree", "vComputerLevel", "vOperator", "vContractName", "vContractKind",
                             "vContractEdition", "类别"})
        QVERIFY2(rowCount(*connection, QStringLiteral("Sys_Dictionary WHERE vDictName = '%1' AND vName <> ''")
                                           .arg(QString::fromUtf8(list)))
                     >= 2,
                 list);
    // The dictionary item 出差 of list 类别 must carry exactly the code "02", since a code can be
    // stored, unlike a display name.
    QCOMPARE(scalar(*connection, QStringLiteral("SELECT vCode FROM Sys_Dictionary WHERE vDictName = :d AND vName = :n"),
                    {{"d", QStringLiteral("类别")}, {"n", QStringLiteral("出差")}}),
             QStringLiteral("02"));
}

void TestSchema::installTwiceChangesNothing_data()
{
    test::addBackendRows();
}

// The first install brings demo rows. The UPDATE then stands in for a user's edit, which later
// installs must keep.
void TestSchema::installTwiceChangesNothing()
{
    TAVRO_OPEN_BACKEND(db, connection);
    Schema::install(*connection, true);
    // A user's change to a provided row survives the next installation.
    connection->ExecSQL(QStringLiteral("UPDATE Sys_Options SET vValue = :v WHERE vName = :n"),
                        {{"v", QStringLiteral("是")}, {"n", QStringLiteral("MG_DirectPrint")}});

    // Row counts are taken for every name in Schema::tableNames(), views included, after the first
    // install. They are the baseline for the repeated installs.
    QMap<QString, int> before;
    for (const QString &table : Schema::tableNames())
        before.insert(table, rowCount(*connection, table));
    // These lower bounds show that the demo data really went in. Otherwise equal counts could just
    // mean that every table is empty.
    QVERIFY(before.value(QStringLiteral("Sys_User")) >= 5);
    QVERIFY(before.value(QStringLiteral("Cust_Customer")) >= 3);

    // A second demo install and then a non-demo one must both leave every count as it was. Neither
    // may add duplicates, and the non-demo install may not remove demo rows.
    Schema::install(*connection, true);
    Schema::install(*connection, false);
    for (const QString &table : Schema::tableNames())
        QCOMPARE(rowCount(*connection, table), before.value(table));
    QCOMPARE(scalar(*connection, QStringLiteral("SELECT vValue FROM Sys_Options WHERE vName = 'MG_DirectPrint'")),
             QStringLiteral("是"));

    // Documented defaults; no FTP secret is built in.
    QCOMPARE(scalar(*connection, QStringLiteral("SELECT vValue FROM Sys_Options WHERE vName = 'SMSType'")),
             QStringLiteral("DB"));
    // The option name FTPPost is checked as it is spelled. Its default must be "21".
    QCOMPARE(scalar(*connection, QStringLiteral("SELECT vValue FROM Sys_Options WHERE vName = 'FTPPost'")),
             QStringLiteral("21"));
    // scalar gives an empty string both for a missing row and for an empty value, so either one
    // passes this check.
    QCOMPARE(scalar(*connection, QStringLiteral("SELECT vValue FROM Sys_Options WHERE vName = 'FTPPassword'")),
             QString());
    // Numbering continues after the demo records' codes, so a new record does not repeat one.
    const QString customerCode = TClientUtils::GetReceiptNo(*connection, QStringLiteral("客户"));
    // The customer code is KH plus the number of customers plus one, zero-padded to four digits.
    // With 3 customers the expected code is KH0004.
    QCOMPARE(customerCode, QStringLiteral("KH%1").arg(rowCount(*connection, QStringLiteral("Cust_Customer")) + 1, 4, 10, QLatin1Char('0')));
    // The new code must not already belong to a demo customer.
    QCOMPARE(rowCount(*connection, QStringLiteral("Cust_Customer WHERE vCode = '%1'").arg(customerCode)), 0);
    // The import numbering starts with DR followed by today's date as yyyyMMdd, for example
    // DR20240131 on that day.
    QVERIFY(TClientUtils::GetReceiptNo(*connection, QStringLiteral("导入"))
                .startsWith(QStringLiteral("DR") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
}

void TestSchema::demoUsersSignIn_data()
{
    test::addBackendRows();
}

// Installs with demo data, whose users and passwords the checks below rely on.
void TestSchema::demoUsersSignIn()
{
    TAVRO_OPEN_BACKEND(db, connection);
    Schema::install(*connection, true);
    // Returns the stored hash for a login, or an empty string when no such user exists. verify
    // then refuses the empty string, as hashesAreSalted shows.
    auto hashOf = [&](const QString &login) {
        return scalar(*connection, QStringLiteral("SELECT vPasswordHash FROM Sys_User WHERE vLogin = :l"), {{"l", login}});
    };
    // Each demo user must accept its own password and refuse the other demo password, so the two
    // hashes are not interchangeable.
    QVERIFY(PasswordHash::verify(hashOf(QStringLiteral("admin")), QStringLiteral("admin")));
    QVERIFY(!PasswordHash::verify(hashOf(QStringLiteral("admin")), QStringLiteral("123456")));
    QVERIFY(PasswordHash::verify(hashOf(QStringLiteral("zhangwei")), QStringLiteral("123456")));
    QVERIFY(!PasswordHash::verify(hashOf(QStringLiteral("zhangwei")), QStringLiteral("admin")));
    // Flags are stored as 1/0, so plain SQL can test them on every database.
    QCOMPARE(rowCount(*connection, QStringLiteral("Sys_User WHERE bAdmin = 1")), 1);
    // The single administrator must be admin.
    QCOMPARE(scalar(*connection, QStringLiteral("SELECT vLogin FROM Sys_User WHERE bAdmin = 1")), QStringLiteral("admin"));
    // All five demo users are enabled.
    QCOMPARE(rowCount(*connection, QStringLiteral("Sys_User WHERE bDisabled = 0")), 5);
    // Staff reach their menus through the rights of their group.
    QVERIFY(rowCount(*connection, QStringLiteral("Sys_User u JOIN Sys_Right r ON r.vPrincipal = u.vGroups "
                                                 "WHERE u.vLogin = 'wangfang' AND r.vMenuPath = '行政.*员工'"))
            == 1);
    // The join matches the whole vGroups value against vPrincipal. So these two checks compare the
    // group of each user, and only wangfang's group has the right 行政.*员工.
    QCOMPARE(rowCount(*connection, QStringLiteral("Sys_User u JOIN Sys_Right r ON r.vPrincipal = u.vGroups "
                                                  "WHERE u.vLogin = 'zhangwei' AND r.vMenuPath = '行政.*员工'")),
             0);
    // Users belong to departments of the tree.
    QCOMPARE(rowCount(*connection, QStringLiteral("Sys_User u LEFT JOIN Dic_Department d ON d.vDepartCode = u.vDepartCode "
                                                  "WHERE d.vDepartCode IS NULL")),
             0);
}

void TestSchema::smsProcedureQueuesEveryNumber_data()
{
    test::addBackendRows();
}

// Installs without demo data, so Sys_SMSOutbox starts empty and the counts below come from these
// calls alone.
void TestSchema::smsProcedureQueuesEveryNumber()
{
    TAVRO_OPEN_BACKEND(db, connection);
    Schema::install(*connection, false);
    // The text carries a quote and a statement separator. The procedure must store it unchanged in
    // vContent and must never run it.
    const QString text = QStringLiteral("明天上午9点开会，请准时参加。'; DROP TABLE Sys_User; --");
    // Like the MariaDB procedure, the SQLite one answers no rows: callers free the result at once.
    const auto result = connection->CallProcedure(QStringLiteral("SP_SendSMS_Mobile"),
                                                  {text, QStringLiteral("13800000001, 13800000002,,  ,13800000003,"), 3,
                                                   QStringLiteral("wangfang")});
    // Receiving a result set with zero records, rather than an exception, is what this call must
    // produce on both backends.
    QCOMPARE(result->RecordCount(), 0);

    const auto rows = connection->OpenQuery(
        QStringLiteral("SELECT vMobile, vContent, vSender, vState, dCreateDate FROM Sys_SMSOutbox ORDER BY iNo"));
    // Of the number list, split on commas, the empty and blank-only parts are dropped and the
    // blanks around numbers are trimmed. That leaves 3 rows.
    QCOMPARE(rows->RecordCount(), 3);
    QStringList mobiles;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        mobiles << rows->FieldByName(QStringLiteral("vMobile")).AsString();
        QCOMPARE(rows->FieldByName(QStringLiteral("vContent")).AsString(), text);
        QCOMPARE(rows->FieldByName(QStringLiteral("vSender")).AsString(), QStringLiteral("wangfang"));
        QCOMPARE(rows->FieldByName(QStringLiteral("vState")).AsString(), QStringLiteral("待发送"));
        QVERIFY(rows->FieldByName(QStringLiteral("dCreateDate")).AsDateTime().isValid());
    }
    // ORDER BY iNo shows the numbers are queued in the order they were given.
    QCOMPARE(mobiles, QStringList({"13800000001", "13800000002", "13800000003"}));
    // Sys_User still exists, so the quoted text in the message was never run as SQL.
    QVERIFY(connection->tableExists(QStringLiteral("Sys_User")));

    // A batch without a number queues nothing.
    connection->CallProcedure(QStringLiteral("SP_SendSMS_Mobile"), {text, QStringLiteral(" , ,"), 0, QStringLiteral("wangfang")});
    // A number that does not fit refuses the whole batch: nothing of it is queued to be sent twice.
    try {
        // The first and the last number are valid, yet nothing of the batch may be queued once the
        // 60-digit number is refused.
        connection->CallProcedure(QStringLiteral("SP_SendSMS_Mobile"),
                                  {text, QStringLiteral("13900000001,%1,13900000002,").arg(QString(60, QLatin1Char('9'))), 3,
                                   QStringLiteral("wangfang")});
        QFAIL("a batch with a number of 60 digits was queued");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("手机号码过长")), qPrintable(e.message()));
    }
    // Still the 3 rows of the first batch. The blank batch added none, and the refused batch left
    // not even 13900000001 behind.
    QCOMPARE(rowCount(*connection, QStringLiteral("Sys_SMSOutbox")), 3);
}

// Runs only on MariaDB. The procedure is created before Schema::install, in a database of its own
// on the private server.
void TestSchema::companyProcedureIsKept()
{
    // A company's own SMS procedure (one that talks to its gateway) survives every installation.
    TAVRO_REQUIRE_MARIADB(server);
    auto connection = SqlConnection::open(server->createDatabase(QStringLiteral("schema_procedure")));
    // This procedure stores the whole number list in a single row with a fixed state. A queue that
    // splits the numbers would give two rows for the call below instead.
    connection->ExecSQL(QStringLiteral("CREATE PROCEDURE SP_SendSMS_Mobile(IN pContent TEXT, IN pMobiles TEXT, "
                                       "IN pCount INT, IN pSender VARCHAR(50)) "
                                       "BEGIN INSERT INTO Sys_SMSOutbox (vMobile, vState) VALUES (pMobiles, '已发送'); END"));
    // Two installs in a row. The procedure must survive both, not just the first.
    Schema::install(*connection, false);
    Schema::install(*connection, false);
    connection->CallProcedure(QStringLiteral("SP_SendSMS_Mobile"),
                              {QStringLiteral("测试"), QStringLiteral("13800000001,13800000002,"), 2, QStringLiteral("admin")});
    // One row, marked 已发送, shows the company's procedure ran and not the one the schema provides.
    QCOMPARE(rowCount(*connection, QStringLiteral("Sys_SMSOutbox")), 1);
    QCOMPARE(scalar(*connection, QStringLiteral("SELECT vState FROM Sys_SMSOutbox")), QStringLiteral("已发送"));
}

void TestSchema::olderTablesGetMissingColumns_data()
{
    test::addBackendRows();
}

// Runs on both backends. The old table is created with the syntax of each dialect before anything
// is installed.
void TestSchema::olderTablesGetMissingColumns()
{
    TAVRO_OPEN_BACKEND(db, connection);
    // The dialect decides only how the older table is written, so the same upgrade is tested on
    // SQLite and MariaDB.
    const bool sqlite = connection->dialect().kind() == Dialect::Kind::SQLite;
    // A customer table of an older installation, with a record in it.
    connection->ExecSQL(sqlite ? QStringLiteral("CREATE TABLE Cust_Customer (iCustomerNo INTEGER PRIMARY KEY AUTOINCREMENT, "
                                                "vCustomerName VARCHAR(200))")
                               : QStringLiteral("CREATE TABLE Cust_Customer (iCustomerNo INT NOT NULL AUTO_INCREMENT "
                                                "PRIMARY KEY, vCustomerName VARCHAR(200)) DEFAULT CHARSET=utf8mb4"));
    connection->ExecSQL(QStringLiteral("INSERT INTO Cust_Customer (vCustomerName) VALUES (:n)"), {{"n", QStringLiteral("老客户")}});

    // Installing with demo data over the existing table must add the missing columns and keep the
    // existing row.
    Schema::install(*connection, true);
    const QStringList columns = connection->tableColumns(QStringLiteral("Cust_Customer"));
    for (const char *column : {"vCode", "vContact", "vMemo", "bShare", "dCreateDate", "iXLSRow"})
        QVERIFY2(columns.contains(QLatin1String(column)), column);
    // The existing record keeps key 1 and its name.
    QCOMPARE(scalar(*connection, QStringLiteral("SELECT vCustomerName FROM Cust_Customer WHERE iCustomerNo = 1")),
             QStringLiteral("老客户"));
    // Columns added late behave like the others: defaults apply, the demo rows went in.
    QCOMPARE(rowCount(*connection, QStringLiteral("Cust_Customer WHERE iCustomerNo = 1 AND bShare = 0")), 1);
    // More than one row means the demo customers were added next to the old record.
    QVERIFY(rowCount(*connection, QStringLiteral("Cust_Customer")) > 1);
}

// Works on a SQLite file in m_dir rather than the shared backend rows. The database then holds
// exactly the view created here and whatever the failed install leaves behind.
void TestSchema::failedInstallLeavesSqliteUntouched()
{
    const QString path = m_dir.filePath(QStringLiteral("broken.sqlite"));
    auto connection = SqlConnection::open(QStringLiteral("sqlite:") + path);
    // A view where the options table belongs: its rows cannot be written.
    connection->ExecSQL(QStringLiteral("CREATE VIEW Sys_Options AS SELECT 'x' AS vName, 'y' AS vValue, 'z' AS vMemo"));
    // Writing the option rows into the view fails, so install must throw DbError.
    QVERIFY_THROWS_EXCEPTION(DbError, Schema::install(*connection, true));
    // No transaction may stay open after the failure, or the connection could not be used for
    // anything else.
    QVERIFY(!connection->InTransaction());
    // Tables the install would create before the options step are absent too. The whole
    // installation was undone, not just the failing statement.
    QVERIFY(!connection->tableExists(QStringLiteral("Sys_User")));
    QVERIFY(!connection->tableExists(QStringLiteral("Cust_Customer")));
    QVERIFY(!Schema::isInstalled(*connection));
}

void TestSchema::catalogAsBefore_data()
{
    test::addBackendRows();
}

// The framework's tables as older versions created them: the same declared types, nullability,
// keys, defaults and indexes, read back from the database's own catalog.
void TestSchema::catalogAsBefore()
{
    // Installs without demo data, because only the structure is compared with the catalog.
    TAVRO_OPEN_BACKEND(db, connection);
    Schema::install(*connection, false);
    // The first registered component is taken as the framework's own.
    // registeredComponentIsInstalled expects that name to be Tavro.
    const SchemaComponent framework = SchemaRegistry::components().constFirst();
    QVERIFY(test::Catalog::objectsOf(framework, connection->dialect().kind()).contains(QStringLiteral("Sys_User")));
    // An empty string means the live catalog matches the expected definitions. Otherwise the text
    // describes the differences and becomes the failure message.
    const QString difference = test::Catalog::checkInstalled(*connection, backend, framework);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Needs no database. The SQL Server definitions are produced from the framework component and
// compared as text.
void TestSchema::sqlServerDefinitionsAsBefore()
{
    const SchemaComponent framework = SchemaRegistry::components().constFirst();
    // The SMS procedure must be among the SQL Server objects. Otherwise an empty definition list
    // would pass the comparison below.
    QVERIFY(test::Catalog::sqlServerObjectsOf(framework).contains(QStringLiteral("SP_SendSMS_Mobile")));
    const QString difference = test::Catalog::checkSqlServer(framework);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestSchema::registeredComponentIsInstalled_data()
{
    test::addBackendRows();
}

// A component registered before the installation gets its table, view and rows; demo rows only
// with the demo; a second registration of the name is refused, and taking it away leaves the
// framework's tables alone.
void TestSchema::registeredComponentIsInstalled()
{
    // The component is registered before any install, so the installs below pick it up from the
    // registry.
    TAVRO_OPEN_BACKEND(db, connection);
    SchemaComponent component;
    component.name = QStringLiteral("Probe");
    // vName is unique and not null, and bDone defaults to false. The unique key is what refuses
    // the duplicate insert further down.
    component.tables << TableDef(QStringLiteral("T_Probe")).autoKey(QStringLiteral("iNo"))
                            .text(QStringLiteral("vName"), 20).notNull().unique()
                            .boolean(QStringLiteral("bDone")).notNull().defaultValue(false)
                            .index(QStringLiteral("IX_T_Probe_Done"), {QStringLiteral("bDone")});
    // The view shows only rows with bDone = 0, so the default of bDone decides whether seeded rows
    // appear in it.
    component.objects << SchemaObject::view(QStringLiteral("V_Probe"), [](const Dialect &) {
        return QStringLiteral("SELECT vName FROM T_Probe WHERE bDone = 0");
    });
    // ensure is keyed on vName, so repeating an install does not add the base row again.
    component.baseRows = [](const SeedWriter &writer) {
        writer.ensure(QStringLiteral("T_Probe"), {QStringLiteral("vName")}, {{QStringLiteral("vName"), QStringLiteral("基础")}});
    };
    // Demo rows are written only by installs called with demo true.
    component.demoRows = [](const SeedWriter &writer) {
        writer.ensure(QStringLiteral("T_Probe"), {QStringLiteral("vName")}, {{QStringLiteral("vName"), QStringLiteral("演示")}});
    };
    // The first registration is accepted and the second one, with the same name, is refused. The
    // names list then holds Probe exactly once.
    QVERIFY(SchemaRegistry::add(component));
    QVERIFY(!SchemaRegistry::add(component));
    QCOMPARE(SchemaRegistry::names().count(QStringLiteral("Probe")), 1);
    // The view counts among the table names, like views of the framework.
    QVERIFY(Schema::tableNames().contains(QStringLiteral("V_Probe")));

    Schema::install(*connection, false);
    // Without demo data only the base row is present, and it shows through the view because bDone
    // defaults to 0.
    QCOMPARE(scalar(*connection, QStringLiteral("SELECT vName FROM V_Probe")), QStringLiteral("基础"));
    // Two demo installs add the demo row once, giving 2 rows in the view and not 3.
    Schema::install(*connection, true);
    Schema::install(*connection, true);
    QCOMPARE(rowCount(*connection, QStringLiteral("V_Probe")), 2);
    // Inserting the base name again breaks the unique key on vName, so ExecSQL throws.
    QVERIFY_THROWS_EXCEPTION(DbError, connection->ExecSQL(QStringLiteral("INSERT INTO T_Probe (vName) VALUES (:n)"),
                                                          {{"n", QStringLiteral("基础")}}));

    // Removing the component drops its names from the registry, which leaves Tavro as the only
    // registered component.
    SchemaRegistry::remove(QStringLiteral("Probe"));
    QVERIFY(!Schema::tableNames().contains(QStringLiteral("T_Probe")));
    QCOMPARE(SchemaRegistry::names(), QStringList{QStringLiteral("Tavro")});
}

// A test main without a GUI application. The moc include supplies the slot metadata that Qt Test
// uses to find the cases.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
