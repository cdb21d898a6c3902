#include "basalt/connection.h"
#include "basalt/dberror.h"
#include "basalt/readonlystatement.h"
#include "basalt/recordconflict.h"

#include "mariadbserver.h"
#include "queries.h"
#include "sqlitedb.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <functional>

using namespace tavro;

namespace {

const QString nasty = QStringLiteral("O'Brien'; DROP TABLE T_Person; -- \\' \" /* 注释 */");

// T_Person built through the dialect, so the DDL helpers are exercised on every backend.
void createPeople(SqlConnection &c)
{
    const Dialect &d = c.dialect();
    c.ExecSQL(QStringLiteral("CREATE TABLE T_Person (%1, vName %2 NOT NULL UNIQUE, fAmount %3, dDate %4, "
                             "dTime %5, bFlag %6, vNote %7, imgData %8)")
                  .arg(d.autoKeyColumn(QStringLiteral("iNo")), d.columnType(FieldType::String, 50),
                       d.columnType(FieldType::Currency), d.columnType(FieldType::Date),
                       d.columnType(FieldType::DateTime), d.columnType(FieldType::Boolean),
                       d.columnType(FieldType::Memo), d.columnType(FieldType::Blob)));
}

void addPerson(SqlConnection &c, const QString &name, double amount = 0)
{
    c.ExecSQL(QStringLiteral("INSERT INTO T_Person (vName, fAmount) VALUES (:name, :amount)"),
              {{QStringLiteral("name"), name}, {QStringLiteral("amount"), amount}});
}

// A "backend" and a "text" column, a row for each text on each backend of the data layer.
void addTextRowsOnEveryBackend(const QList<std::pair<const char *, QString>> &texts)
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("text");
    for (const QString &backend : test::backendNames() + QStringList{QStringLiteral("odbc")})
        for (const auto &[name, text] : texts)
            QTest::newRow(qPrintable(backend + QStringLiteral(": ") + QLatin1String(name))) << backend << text;
}

// A connection to a fresh database of the private MariaDB server, or skip (fail where it is required).
#define TAVRO_OPEN_MARIADB(db, c)                                                                      \
    test::TestDatabase db(QStringLiteral("mariadb"));                                                  \
    QString why_;                                                                                      \
    auto c = db.open(&why_);                                                                           \
    if (!c) {                                                                                          \
        if (test::MariaDbServer::required())                                                           \
            QFAIL(qPrintable(why_));                                                                   \
        QSKIP(qPrintable(why_));                                                                       \
    }

// Whether what the cursor hands over without a QVariant, where it does, is its value (of any whole type).
bool cellIsTheValue(const RowCursor &cursor, int column, const QVariant &value)
{
    using Kind = RowCursor::Cell::Kind;
    RowCursor::Cell cell;
    cursor.cell(column, cell);
    switch (cell.kind) {
    case Kind::Other:
        return true;
    case Kind::Null:
        return value.isNull();
    case Kind::Integer: {
        const QList<int> whole{QMetaType::Int, QMetaType::UInt, QMetaType::Short, QMetaType::UShort, QMetaType::LongLong};
        return whole.contains(value.typeId()) && value.toLongLong() == cell.integer;
    }
    case Kind::Real:
        return value.typeId() == QMetaType::Double && value.toDouble() == cell.real;
    case Kind::Flag:
        return value.typeId() == QMetaType::Bool && value.toBool() == cell.flag;
    case Kind::Day:
        return value.typeId() == QMetaType::QDate && value.toDate() == cell.day;
    case Kind::Text:
        return value.typeId() == QMetaType::QString && value.toString().toUtf8() == cell.text.toByteArray();
    }
    return false;
}

QStringList names(SqlConnection &c)
{
    QStringList out;
    const auto ds = c.OpenQuery(QStringLiteral("SELECT vName FROM T_Person ORDER BY iNo"));
    for (ds->First(); !ds->Eof(); ds->Next())
        out << ds->FieldAt(0).AsString();
    return out;
}

} // namespace

class TestConnection : public QObject {
    Q_OBJECT

private slots:
    void identifiersAreCheckedAndQuoted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sqlite");
        QTest::addColumn<QString>("mysql");
        QTest::addColumn<QString>("mssql");
        QTest::newRow("plain") << "HR_Employee" << "\"HR_Employee\"" << "`HR_Employee`" << "[HR_Employee]";
        QTest::newRow("schema prefix") << "dbo.Doc_FTP" << "\"dbo\".\"Doc_FTP\"" << "`dbo`.`Doc_FTP`" << "[dbo].[Doc_FTP]";
        QTest::newRow("chinese") << "员工表" << "\"员工表\"" << "`员工表`" << "[员工表]";
        QTest::newRow("statement") << "t; DROP TABLE x" << "" << "" << "";
        QTest::newRow("comment") << "t--" << "" << "" << "";
        QTest::newRow("quote") << "t\"x" << "" << "" << "";
        QTest::newRow("backquote") << "`t`" << "" << "" << "";
        QTest::newRow("two prefixes") << "a.b.c" << "" << "" << "";
        QTest::newRow("empty part") << "a." << "" << "" << "";
        QTest::newRow("empty") << "" << "" << "" << "";
        QTest::newRow("space") << "a b" << "" << "" << "";
    }

    void identifiersAreCheckedAndQuoted()
    {
        QFETCH(QString, name);
        QFETCH(QString, sqlite);
        QFETCH(QString, mysql);
        QFETCH(QString, mssql);
        const QList<QPair<Dialect::Kind, QString>> expected{
            {Dialect::Kind::SQLite, sqlite}, {Dialect::Kind::MySQL, mysql}, {Dialect::Kind::MSSQL, mssql}};
        for (const auto &[kind, quoted] : expected) {
            const auto d = Dialect::create(kind);
            if (quoted.isEmpty()) {
                try {
                    d->quoteIdentifier(name);
                    QFAIL("identifier accepted");
                } catch (const DbError &e) {
                    QCOMPARE(e.message(), QStringLiteral("非法的标识符: ") + name);
                }
            } else {
                QCOMPARE(d->quoteIdentifier(name), quoted);
            }
        }
    }

    void dialectNamesAndLiterals()
    {
        const auto sqlite = Dialect::create(Dialect::Kind::SQLite);
        const auto mysql = Dialect::create(Dialect::Kind::MySQL);
        const auto mssql = Dialect::create(Dialect::Kind::MSSQL);
        QCOMPARE(sqlite->name(), QStringLiteral("SQLite"));
        QCOMPARE(mysql->name(), QStringLiteral("MySQL"));
        QCOMPARE(mssql->name(), QStringLiteral("MSSQL"));
        QCOMPARE(sqlite->quoteString(QStringLiteral("a'b\\")), QStringLiteral("'a''b\\'"));
        QCOMPARE(mysql->quoteString(QStringLiteral("a'b\\")), QStringLiteral("'a''b\\\\'"));
        QCOMPARE(mssql->emptyStructureQuery(QStringLiteral("T")), QStringLiteral("SELECT * FROM [T] WHERE 1=0"));
        QCOMPARE(mysql->emptyStructureQuery(QStringLiteral("T")), QStringLiteral("SELECT * FROM `T` LIMIT 0"));
    }

    void openRefusesBadAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("unknown scheme") << "postgres://x@localhost/db";
        QTest::newRow("no server") << "mysql://u:secretpw@127.0.0.1:1/db";
        QTest::newRow("unwritable sqlite file") << "sqlite:/proc/no/such/folder/x.db";
        QTest::newRow("odbc without server") << "odbc:Driver=FreeTDS;Server=127.0.0.1;Port=1;Database=x;UID=u;PWD=secretpw";
    }

    void openRefusesBadAddresses()
    {
        QFETCH(QString, url);
        try {
            SqlConnection::open(url);
            QFAIL("opened");
        } catch (const DbError &e) {
            QVERIFY(!e.message().contains(QStringLiteral("secretpw")));
        }
    }

    // A DSN names no database kind: the statements follow what the driver reports.
    void odbcFollowsTheDatabaseBehindTheDriver()
    {
        test::TestDatabase db(QStringLiteral("odbc"));
        QString why;
        const auto c = db.open(&why);
        if (!c) {
            if (test::MariaDbServer::required())
                QFAIL(qPrintable(why));
            QSKIP(qPrintable(why));
        }
        QVERIFY(db.url().startsWith(QLatin1String("odbc:")));
        QCOMPARE(c->dialect().name(), QStringLiteral("MySQL"));
        QCOMPARE(c->OpenQuery(QStringLiteral("SELECT DATABASE() AS db"))->FieldAt(0).AsString(),
                 db.url().mid(int(qstrlen("odbc:tavro_dsn_"))));
        // Blobs both ways, with a condition on the key (text conditions meet the driver's fault
        // noted in the tests above).
        createPeople(*c);
        addPerson(*c, QStringLiteral("blob"));
        QByteArray data(1 << 20, Qt::Uninitialized);
        QRandomGenerator gen(11);
        for (char &ch : data)
            ch = char(gen.bounded(256));
        const QString first = QStringLiteral("iNo = ") + test::scalar(*c, QStringLiteral("SELECT MIN(iNo) FROM T_Person")).toString();
        c->SaveBlob(QStringLiteral("T_Person"), QStringLiteral("imgData"), first, data);
        QCOMPARE(c->LoadBlob(QStringLiteral("T_Person"), QStringLiteral("imgData"), first), data);
        QVERIFY_THROWS_EXCEPTION(DbError, c->LoadBlob(QStringLiteral("T_Person"), QStringLiteral("imgData"), QStringLiteral("iNo = -1")));
    }

    void mariaDbOpensBySocket()
    {
        TAVRO_REQUIRE_MARIADB(server);
        const auto c = SqlConnection::open(server->socketUrl());
        QCOMPARE(c->dialect().name(), QStringLiteral("MySQL"));
        QCOMPARE(c->OpenQuery(QStringLiteral("SELECT DATABASE() AS db"))->FieldAt(0).AsString(), QStringLiteral("tavro_test"));
        QVERIFY(c->connectionName() != SqlConnection::open(server->url())->connectionName());
    }

    void parametersReachTheDatabaseAsData_data() { test::addDataLayerBackendRows(); }
    void parametersReachTheDatabaseAsData()
    {
        TAVRO_OPEN_BACKEND(db, c);
        createPeople(*c);
        addPerson(*c, nasty, 12.5);
        addPerson(*c, QStringLiteral("张三"), 1);
        const auto ds = c->OpenQuery(QStringLiteral("SELECT iNo, vName FROM T_Person WHERE vName = :name"),
                                     {{QStringLiteral("name"), nasty}});
        QCOMPARE(ds->RecordCount(), 1);
        QCOMPARE(ds->FieldByName(QStringLiteral("vName")).AsString(), nasty);
        QVERIFY(c->tableExists(QStringLiteral("T_Person")));
        // The same text as a literal made by the dialect is data too.
        const auto lit = c->OpenQuery(QStringLiteral("SELECT COUNT(*) AS n FROM T_Person WHERE vName = ")
                                      + c->dialect().quoteString(nasty));
        QCOMPARE(lit->FieldAt(0).AsInteger(), 1);
        // A parameter the statement does not mention is ignored; a failing statement throws.
        QCOMPARE(c->OpenQuery(QStringLiteral("SELECT vName FROM T_Person WHERE fAmount > :min"),
                              {{QStringLiteral("min"), 5}, {QStringLiteral("unused"), 1}})
                     ->RecordCount(),
                 1);
        QVERIFY_THROWS_EXCEPTION(DbError, c->ExecSQL(QStringLiteral("INSERT INTO T_Missing VALUES (1)")));
        // Repeated column names keep their values in place; a "$" inside a literal is data.
        const auto joined = c->OpenQuery(QStringLiteral("SELECT a.iNo, b.iNo, a.vName, '$x=1' AS vNote FROM T_Person a "
                                                        "JOIN T_Person b ON b.iNo = a.iNo WHERE a.vName = :n"),
                                         {{QStringLiteral("n"), QStringLiteral("张三")}});
        QCOMPARE(joined->FieldCount(), 4);
        QCOMPARE(joined->FieldAt(1).FieldName(), QStringLiteral("iNo_1"));
        QCOMPARE(joined->FieldByName(QStringLiteral("vName")).AsString(), QStringLiteral("张三"));
        QCOMPARE(joined->FieldByName(QStringLiteral("vNote")).AsString(), QStringLiteral("$x=1"));
        QCOMPARE(c->ExecSQL(QStringLiteral("UPDATE T_Person SET fAmount = fAmount + 1")), 2);
    }

    // A text arrives as it is, whichever way it is written: bound in an insert that makes a new key, in a
    // dataset's new row and its edit, in an update. Read back, compared in a WHERE clause as a bound value
    // and as a literal (which sees a character the driver adds and drops again on reading), and compared
    // in another case as the backend's collation does.
    void textValuesArriveExactly_data()
    {
        QString longText;
        for (int i = 0; i < 5000; ++i)
            longText += i % 7 ? QChar(u'长' + i % 50) : QChar(u'a' + i % 26);
        addTextRowsOnEveryBackend({
            {"empty", QStringLiteral("")},
            {"one character", QStringLiteral("x")},
            {"Chinese", QStringLiteral("客户：张三（北京）")},
            {"5000 characters", longText},
            {"trailing blank", QStringLiteral("Abc ")},
            {"quotes and backslash", nasty},
        });
    }

    void textValuesArriveExactly()
    {
        TAVRO_OPEN_BACKEND(db, c);
        QFETCH(QString, text);
        createPeople(*c);
        const QVariant key = c->InsertWithNewKey(QStringLiteral("T_Person"), QStringLiteral("iNo"),
                                                 {{QStringLiteral("vName"), QStringLiteral("新")}, {QStringLiteral("vNote"), text}});
        addPerson(*c, QStringLiteral("改"));
        addPerson(*c, QStringLiteral("更"));
        const auto ds = c->OpenQuery(QStringLiteral("SELECT * FROM T_Person ORDER BY iNo"));
        QVERIFY(ds->Locate(QStringLiteral("vName"), QStringLiteral("改")));
        ds->FieldByName(QStringLiteral("vNote")).SetValue(text);
        ds->Post();
        ds->Append();
        ds->FieldByName(QStringLiteral("vName")).SetValue(QStringLiteral("集"));
        ds->FieldByName(QStringLiteral("vNote")).SetValue(text);
        ds->Post();
        c->SaveDataSet(*ds, QStringLiteral("T_Person"), QStringLiteral("iNo"));
        QCOMPARE(c->ExecSQL(QStringLiteral("UPDATE T_Person SET vNote = :t WHERE vName = :n"),
                            {{QStringLiteral("t"), text}, {QStringLiteral("n"), QStringLiteral("更")}}),
                 1);

        QCOMPARE(test::scalar(*c, QStringLiteral("SELECT vName FROM T_Person WHERE iNo = :k"), {{QStringLiteral("k"), key}})
                     .toString(),
                 QStringLiteral("新"));
        const auto stored = c->OpenQuery(QStringLiteral("SELECT vNote FROM T_Person ORDER BY iNo"));
        QCOMPARE(stored->RecordCount(), 4);
        for (stored->First(); !stored->Eof(); stored->Next()) {
            QVERIFY(!stored->FieldAt(0).IsNull());
            QCOMPARE(stored->FieldAt(0).AsString(), text);
        }
        const QString count = QStringLiteral("SELECT COUNT(*) FROM T_Person WHERE vNote = ");
        QCOMPARE(test::scalar(*c, count + QStringLiteral(":t"), {{QStringLiteral("t"), text}}).toInt(), 4);
        QCOMPARE(test::scalar(*c, count + c->dialect().quoteString(text)).toInt(), 4);
        const bool caseBlind = backend != QLatin1String("sqlite") || text.toUpper() == text;
        QCOMPARE(test::scalar(*c, count + QStringLiteral(":t"), {{QStringLiteral("t"), text.toUpper()}}).toInt(),
                 caseBlind ? 4 : 0);
    }

    // A null text is NULL in the database however it is bound, an empty one is not.
    void nullTextsStayNull_data() { test::addDataLayerBackendRows(); }
    void nullTextsStayNull()
    {
        TAVRO_OPEN_BACKEND(db, c);
        createPeople(*c);
        for (const char *n : {"甲", "乙", "丙"})
            addPerson(*c, QString::fromUtf8(n));
        const QString set = QStringLiteral("UPDATE T_Person SET vNote = :t WHERE vName = :n");
        c->ExecSQL(set, {{QStringLiteral("t"), QString()}, {QStringLiteral("n"), QStringLiteral("甲")}});
        c->ExecSQL(set, {{QStringLiteral("t"), QVariant()}, {QStringLiteral("n"), QStringLiteral("乙")}});
        c->ExecSQL(set, {{QStringLiteral("t"), QStringLiteral("")}, {QStringLiteral("n"), QStringLiteral("丙")}});
        const auto rows = c->OpenQuery(QStringLiteral("SELECT vName FROM T_Person WHERE vNote IS NULL ORDER BY iNo"));
        QStringList nulls;
        for (rows->First(); !rows->Eof(); rows->Next())
            nulls << rows->FieldAt(0).AsString();
        QCOMPARE(nulls, QStringList({QStringLiteral("甲"), QStringLiteral("乙")}));
    }

    // SQLite results are read from the library directly; the Qt driver's way must give the same datasets.
    void sqliteReadsMatchTheDriver_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantMap>("params");
        QTest::newRow("every declared type") << "SELECT * FROM T_Person ORDER BY iNo" << QVariantMap();
        QTest::newRow("expressions typed by the first row")
            << "SELECT COUNT(*) AS n, SUM(fAmount) AS s, 'x' || vName AS t, NULL AS z, imgData || '' AS b "
               "FROM T_Person GROUP BY vName ORDER BY vName"
            << QVariantMap();
        QTest::newRow("first row null") << "SELECT dDate, fAmount * 2 AS twice FROM T_Person ORDER BY iNo DESC"
                                        << QVariantMap();
        QTest::newRow("no rows") << "SELECT iNo, vName, 1 + 1 AS two FROM T_Person WHERE 1 = 0" << QVariantMap();
        QTest::newRow("unaliased quoted names") << "SELECT \"vName\" || 'x', COUNT(\"iNo\") FROM T_Person GROUP BY vName"
                                                << QVariantMap();
        QTest::newRow("empty values are null")
            << "SELECT :s IS NULL AS s, :b IS NULL AS b, :d IS NULL AS d, :t IS NULL AS t"
            << QVariantMap{{QStringLiteral("s"), QString()}, {QStringLiteral("b"), QByteArray()},
                           {QStringLiteral("d"), QDate()}, {QStringLiteral("t"), QString(QLatin1String(""))}};
        QTest::newRow("repeated names and parameters")
            << "SELECT a.iNo, b.iNo, a.dTime FROM T_Person a JOIN T_Person b ON b.iNo = a.iNo "
               "WHERE a.vName <> :n AND a.dDate >= :d"
            << QVariantMap{{QStringLiteral("n"), nasty}, {QStringLiteral(":d"), QDate(2020, 1, 1)},
                           {QStringLiteral("unused"), 1}};
    }

    void sqliteReadsMatchTheDriver()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantMap, params);
        test::SqliteDb db;
        auto c = SqlConnection::open(db.url());
        createPeople(*c);
        c->InsertWithNewKey(QStringLiteral("T_Person"), QStringLiteral("iNo"),
                            {{QStringLiteral("vName"), QStringLiteral("甲")}, {QStringLiteral("fAmount"), 1.5},
                             {QStringLiteral("dDate"), QDate(2024, 2, 29)},
                             {QStringLiteral("dTime"), QDateTime(QDate(2024, 3, 1), QTime(8, 30))},
                             {QStringLiteral("bFlag"), true}, {QStringLiteral("vNote"), QStringLiteral("备注")},
                             {QStringLiteral("imgData"), QByteArray("\x00\x01", 2)}});
        addPerson(*c, nasty, 7);
        const auto direct = c->OpenQuery(sql, params);
        c->setDirectSqliteReads(false);
        const auto driver = c->OpenQuery(sql, params);
        QCOMPARE(direct->FieldCount(), driver->FieldCount());
        QCOMPARE(direct->RecordCount(), driver->RecordCount());
        for (int f = 0; f < driver->FieldCount(); ++f) {
            QCOMPARE(direct->FieldAt(f).FieldName(), driver->FieldAt(f).FieldName());
            QCOMPARE(direct->FieldAt(f).DataType(), driver->FieldAt(f).DataType());
            QCOMPARE(direct->FieldAt(f).Size(), driver->FieldAt(f).Size());
            for (int r = 0; r < driver->RecordCount(); ++r)
                QCOMPARE(direct->Value(r, f), driver->Value(r, f));
        }
    }

    // Empty texts, byte arrays and invalid dates are NULL in the database, as through the Qt driver.
    void sqliteWritesEmptyValuesAsNull()
    {
        test::SqliteDb db;
        auto c = SqlConnection::open(db.url());
        createPeople(*c);
        const QVariant key = c->InsertWithNewKey(QStringLiteral("T_Person"), QStringLiteral("iNo"),
                                                 {{QStringLiteral("vName"), QStringLiteral("甲")},
                                                  {QStringLiteral("vNote"), QString()},
                                                  {QStringLiteral("dDate"), QDate()},
                                                  {QStringLiteral("imgData"), QByteArray()}});
        const auto nulls = c->OpenQuery(QStringLiteral("SELECT vNote IS NULL, dDate IS NULL, imgData IS NULL FROM T_Person "
                                                       "WHERE iNo = :k"),
                                        {{QStringLiteral("k"), key}});
        for (int f = 0; f < 3; ++f)
            QCOMPARE(nulls->FieldAt(f).AsInteger(), 1);
    }

    void sqliteReadsRefuseUnboundPlaceholdersAndSecondStatements()
    {
        test::SqliteDb db;
        auto c = SqlConnection::open(db.url());
        createPeople(*c);
        // A placeholder left without a value is an error, not a NULL (the driver's way only sees it when no
        // value is given at all).
        QVERIFY_THROWS_EXCEPTION(DbError, c->OpenQuery(QStringLiteral("SELECT * FROM T_Person WHERE iNo = :a AND vName = :b"),
                                                       {{QStringLiteral("a"), 1}}));
        for (bool direct : {true, false}) {
            c->setDirectSqliteReads(direct);
            QVERIFY_THROWS_EXCEPTION(DbError, c->OpenQuery(QStringLiteral("SELECT * FROM T_Person WHERE vName = :n")));
            QVERIFY_THROWS_EXCEPTION(DbError, c->OpenQuery(QStringLiteral("SELECT 1; DELETE FROM T_Person")));
            QVERIFY_THROWS_EXCEPTION(DbError, c->OpenQuery(QStringLiteral("SELECT * FROM T_Nobody")));
            QCOMPARE(c->OpenQuery(QStringLiteral("SELECT 1 AS one;"))->RecordCount(), 1);
        }
    }

    // A statement without a result opened as a query (completion scripts are) changes the rows once.
    void statementsWithoutRowsRunOnce_data() { test::addDataLayerBackendRows(); }
    void statementsWithoutRowsRunOnce()
    {
        TAVRO_OPEN_BACKEND(db, c);
        createPeople(*c);
        addPerson(*c, QStringLiteral("甲"), 1);
        addPerson(*c, QStringLiteral("乙"), 2);
        c->ExecSQL(QStringLiteral("CREATE TABLE T_Copy (vName %1)").arg(c->dialect().columnType(FieldType::String, 50)));
        const auto count = [&](const QString &sql) { return c->OpenQuery(sql)->FieldAt(0).AsFloat(); };
        int runs = 0;
        for (bool direct : {true, false}) { // both ways of reading SQLite; the same way twice elsewhere
            c->setDirectSqliteReads(direct);
            ++runs;
            const auto inserted = c->OpenQuery(QStringLiteral("INSERT INTO T_Copy (vName) SELECT vName FROM T_Person"));
            QCOMPARE(inserted->RecordCount(), 0);
            QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM T_Copy")), 2.0 * runs);
            auto updated = c->NewDataSet();
            c->OpenInto(*updated, QStringLiteral("UPDATE T_Person SET fAmount = fAmount + 10"));
            QCOMPARE(updated->RecordCount(), 0);
            QCOMPARE(count(QStringLiteral("SELECT SUM(fAmount) FROM T_Person")), 3.0 + 20 * runs);
        }
    }

    // A statement meant only to read runs when it reads; anything else is refused before it changes a
    // row, a table, a file or the connection. "%1" in a statement stands for a folder of the test.
    void readOnlyQueriesOnlyRead_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("reads");
        const auto both = [](const char *name, const QString &sql, bool reads) {
            for (const char *backend : {"sqlite", "mariadb"})
                QTest::addRow("%s %s", backend, name) << QString::fromLatin1(backend) << sql << reads;
        };
        const auto only = [](const char *backend, const char *name, const QString &sql, bool reads) {
            QTest::addRow("%s %s", backend, name) << QString::fromLatin1(backend) << sql << reads;
        };
        both("select", QStringLiteral("SELECT vName, fAmount FROM T_Person ORDER BY iNo"), true);
        both("common table, comments after",
             QStringLiteral("WITH p AS (SELECT vName FROM T_Person) SELECT * FROM p; -- 完\n/* 注释 */ ;"), true);
        both("text that looks like a second statement", QStringLiteral("SELECT vName FROM T_Person WHERE vName <> "
                                                                       "'x''; DELETE FROM T_Person; --'"),
             true);
        both("update", QStringLiteral("UPDATE T_Person SET fAmount = 99"), false);
        both("delete", QStringLiteral("DELETE FROM T_Person"), false);
        both("insert select", QStringLiteral("INSERT INTO T_Person (vName) SELECT vName || 'x' FROM T_Person"), false);
        both("drop", QStringLiteral("DROP TABLE T_Person"), false);
        both("stacked", QStringLiteral("SELECT 1 AS one; DROP TABLE T_Person"), false);
        both("stacked after a comment", QStringLiteral("SELECT 1 AS one; /* */ DELETE FROM T_Person"), false);
        only("sqlite", "attach", QStringLiteral("ATTACH DATABASE '%1/other.db' AS other"), false);
        only("sqlite", "vacuum into", QStringLiteral("VACUUM INTO '%1/copy.db'"), false);
        only("sqlite", "begin", QStringLiteral("BEGIN"), false);
        only("sqlite", "pragma", QStringLiteral("PRAGMA journal_mode = DELETE"), false);
        only("sqlite", "temporary table", QStringLiteral("CREATE TEMP TABLE T_Temp AS SELECT * FROM T_Person"), false);
        only("mariadb", "function that writes", QStringLiteral("SELECT F_Bump() AS n"), false);
        only("mariadb", "into a file", QStringLiteral("SELECT vName FROM T_Person INTO OUTFILE '%1/out.txt'"), false);
        only("mariadb", "stacked in a comment the server runs", QStringLiteral("SELECT 1 /*! ; DELETE FROM T_Person */"),
             false);
        only("mariadb", "stacked after a quote a server mode may end", QStringLiteral("SELECT 'a\\'; DELETE FROM T_Person; -- '"), false);
        only("mariadb", "show", QStringLiteral("SHOW TABLES"), true);
    }

    void readOnlyQueriesOnlyRead()
    {
        QFETCH(QString, sql);
        QFETCH(bool, reads);
        TAVRO_OPEN_BACKEND(db, c);
        createPeople(*c);
        addPerson(*c, QStringLiteral("甲"), 1);
        addPerson(*c, QStringLiteral("乙"), 2);
        if (backend == QLatin1String("mariadb"))
            c->ExecSQL(QStringLiteral("CREATE FUNCTION F_Bump() RETURNS INT MODIFIES SQL DATA "
                                      "BEGIN UPDATE T_Person SET fAmount = fAmount + 1; RETURN 1; END"));
        QTemporaryDir folder;
        QFile::setPermissions(folder.path(), QFileDevice::Permissions(0x7777)); // the server may write there
        const QString statement = sql.contains(QLatin1String("%1")) ? sql.arg(folder.path()) : sql;
        const auto state = [&] {
            return c->OpenQuery(QStringLiteral("SELECT vName, fAmount FROM T_Person ORDER BY iNo"))->RecordCount() * 1000
                   + c->OpenQuery(QStringLiteral("SELECT SUM(fAmount) FROM T_Person"))->FieldAt(0).AsInteger();
        };
        const int before = state();
        // The rows read row by row keep to the same rules.
        const auto cursorRows = [&] {
            auto cursor = c->OpenReadOnlyCursor(statement);
            int rows = 0;
            while (cursor->next())
                ++rows;
            return rows;
        };
        for (bool direct : {true, false}) {
            c->setDirectSqliteReads(direct);
            if (reads) {
                const int rows = c->OpenReadOnlyQuery(statement)->RecordCount();
                QVERIFY(rows > 0);
                auto into = c->NewDataSet();
                c->OpenReadOnlyInto(*into, statement);
                QVERIFY(into->FieldCount() > 0);
                QCOMPARE(cursorRows(), rows);
                QVERIFY(!c->InTransaction());
                addPerson(*c, QStringLiteral("丁"));
                c->ExecSQL(QStringLiteral("DELETE FROM T_Person WHERE vName = '丁'"));
                continue;
            }
            for (const auto &read : std::initializer_list<std::function<void()>>{
                     [&] { c->OpenReadOnlyQuery(statement); }, [&] { cursorRows(); }}) {
                try {
                    read();
                    QFAIL("the statement ran");
                } catch (const DbError &e) {
                    QCOMPARE(e.message(), QStringLiteral("只允许一条只读查询语句"));
                }
            }
            QVERIFY(!c->InTransaction());
            QVERIFY(c->tableExists(QStringLiteral("T_Person")));
            QCOMPARE(state(), before);
            QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
            // The connection still reads, writes and keeps its transactions.
            c->BeginTrans();
            addPerson(*c, QStringLiteral("丙"));
            c->RollbackTrans();
            QCOMPARE(state(), before);
        }
    }

    // Through ODBC only the text can be judged: T-SQL runs statements written one after the other without
    // any ";", so a word that begins a change gives a write away wherever it stands.
    void readOnlyTextOnSqlServer_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("reads");
        QTest::newRow("select") << "SELECT [Update], vName FROM T_Person WHERE vNote <> 'DROP TABLE x' -- delete" << true;
        QTest::newRow("common table") << "WITH p AS (SELECT iNo FROM T_Person) SELECT * FROM p;" << true;
        QTest::newRow("update") << "UPDATE Sys_User SET bAdmin = 1" << false;
        QTest::newRow("second statement without separator") << "SELECT 1 DROP TABLE T_Person" << false;
        QTest::newRow("common table that deletes") << "WITH p AS (SELECT iNo FROM T_Person) DELETE FROM p" << false;
        QTest::newRow("select into a new table") << "SELECT * INTO T_Copy FROM T_Person" << false;
        QTest::newRow("procedure") << "EXEC xp_cmdshell 'dir'" << false;
        QTest::newRow("after a comment that ends early") << "SELECT 1 /* /* */ EXEC sp_who */" << false;
        QTest::newRow("stacked") << "SELECT 1; SELECT 2" << false;
        QTest::newRow("nothing") << " -- " << false;
    }

    void readOnlyTextOnSqlServer()
    {
        QFETCH(QString, sql);
        QFETCH(bool, reads);
        bool passed = true;
        try {
            checkReadOnlyText(sql, Dialect::Kind::MSSQL);
        } catch (const DbError &e) {
            QCOMPARE(e.message(), readOnlyRefusal());
            passed = false;
        }
        QCOMPARE(passed, reads);
    }

    void prefixMatchAndClearingByDialect_data() { test::addDataLayerBackendRows(); }
    void prefixMatchAndClearingByDialect()
    {
        TAVRO_OPEN_BACKEND(db, c);
        createPeople(*c);
        for (const char *n : {"A%1", "A%2", "AB3", "张_三", "张x三"})
            addPerson(*c, QString::fromUtf8(n));
        const QString match = QStringLiteral("SELECT vName FROM T_Person WHERE ")
            + c->dialect().leftPart(QStringLiteral("vName"), QStringLiteral(":p")) + QStringLiteral(" = :p2 ORDER BY iNo");
        const auto matching = [&](const QString &prefix) {
            QStringList out;
            const auto ds = c->OpenQuery(match, {{QStringLiteral("p"), prefix}, {QStringLiteral("p2"), prefix}});
            for (ds->First(); !ds->Eof(); ds->Next())
                out << ds->FieldAt(0).AsString();
            return out;
        };
        // "%" and "_" are characters of the prefix, not patterns; lengths count characters, not bytes.
        QCOMPARE(matching(QStringLiteral("A%")), QStringList({QStringLiteral("A%1"), QStringLiteral("A%2")}));
        QCOMPARE(matching(QStringLiteral("张_")), QStringList({QStringLiteral("张_三")}));
        QCOMPARE(matching(QStringLiteral("B")), QStringList());
        c->ExecSQL(c->dialect().clearTable(c->dialect().quoteIdentifier(QStringLiteral("T_Person"))));
        QCOMPARE(names(*c), QStringList());
    }

    // A text is stored with exactly its characters. Code units whose low byte looks like the first half
    // of a UTF-16 pair (U+56DB, U+00D8) once made a driver read past the text: a stray character was
    // stored after it, or the statement failed. The bytes are checked in the database itself.
    void textsAreStoredAsGiven_data()
    {
        addTextRowsOnEveryBackend({
            {"misread unit last", QStringLiteral("李四")},
            {"misread unit alone", QStringLiteral("四")},
            {"misread Latin unit inside", QStringLiteral("aÙbØc")},
            {"pair and misread unit", QStringLiteral("a\U0001F600四b")},
            {"long memo of misread units", QStringLiteral("四Ø").repeated(3000)},
            {"empty", QString()},
        });
    }
    void textsAreStoredAsGiven()
    {
        QFETCH(QString, text);
        TAVRO_OPEN_BACKEND(db, c);
        createPeople(*c);
        const QVariant key = c->InsertWithNewKey(QStringLiteral("T_Person"), QStringLiteral("iNo"),
                                                 {{QStringLiteral("vName"), QStringLiteral("n")}, {QStringLiteral("vNote"), text}});
        const auto ds = c->OpenQuery(QStringLiteral("SELECT HEX(vNote) FROM T_Person WHERE iNo = :k"), {{QStringLiteral("k"), key}});
        QCOMPARE(ds->FieldAt(0).AsString(), QString::fromLatin1(text.toUtf8().toHex().toUpper()));
    }

    // The same texts read back whole, between columns of other types, and stay whole when a row read
    // with them is saved: a driver once cut a wide text short by a character for each such unit.
    void textsReadBackWhole_data() { textsAreStoredAsGiven_data(); }
    void textsReadBackWhole()
    {
        QFETCH(QString, text);
        TAVRO_OPEN_BACKEND(db, c);
        createPeople(*c);
        const QString name = QStringLiteral("n") + text.left(40);
        const QVariant key = c->InsertWithNewKey(QStringLiteral("T_Person"), QStringLiteral("iNo"),
                                                 {{QStringLiteral("vName"), name}, {QStringLiteral("vNote"), text}});
        const QVariantMap byKey{{QStringLiteral("k"), key}};
        const auto read = c->OpenQuery(QStringLiteral("SELECT vNote, iNo, vName, fAmount FROM T_Person WHERE iNo = :k"), byKey);
        QCOMPARE(read->FieldAt(0).AsString(), text);
        QCOMPARE(read->FieldAt(1).AsInteger(), key.toLongLong());
        QCOMPARE(read->FieldAt(2).AsString(), name);
        QCOMPARE(c->LoadBlob(QStringLiteral("T_Person"), QStringLiteral("vNote"), QStringLiteral("iNo = :k"), byKey), text.toUtf8());
        for (const bool readOnly : {false, true}) {
            const QString sql = QStringLiteral("SELECT vNote, iNo, vName FROM T_Person WHERE iNo = ") + key.toString();
            const auto cursor = readOnly ? c->OpenReadOnlyCursor(sql) : c->OpenCursor(sql);
            QVERIFY(cursor->next());
            QCOMPARE(cursor->value(0).toString(), text);
            QCOMPARE(cursor->value(2).toString(), name);
            QCOMPARE(cursor->value(0).toString(), text); // asked for again
        }

        const auto edited = c->OpenQuery(QStringLiteral("SELECT * FROM T_Person WHERE iNo = :k"), byKey);
        edited->FieldByName(QStringLiteral("fAmount")).SetValue(5);
        edited->Post();
        c->SaveDataSet(*edited, QStringLiteral("T_Person"), QStringLiteral("iNo"));
        const auto stored = c->OpenQuery(QStringLiteral("SELECT HEX(vNote), HEX(vName), fAmount FROM T_Person WHERE iNo = :k"), byKey);
        QCOMPARE(stored->FieldAt(0).AsString(), QString::fromLatin1(text.toUtf8().toHex().toUpper()));
        QCOMPARE(stored->FieldAt(1).AsString(), QString::fromLatin1(name.toUtf8().toHex().toUpper()));
        QCOMPARE(stored->FieldAt(2).AsFloat(), 5.0);
    }

    void columnTypesAndValuesRoundTrip_data() { test::addDataLayerBackendRows(); }
    void columnTypesAndValuesRoundTrip()
    {
        TAVRO_OPEN_BACKEND(db, c);
        createPeople(*c);
        const QDateTime when(QDate(2024, 3, 15), QTime(8, 30, 5));
        const QByteArray bytes("\x00\x01\xff binary", 12);
        const QVariant key = c->InsertWithNewKey(
            QStringLiteral("T_Person"), QStringLiteral("iNo"),
            {{QStringLiteral("vName"), QStringLiteral("李四")}, {QStringLiteral("fAmount"), 12.34},
             {QStringLiteral("dDate"), QDate(2024, 2, 29)}, {QStringLiteral("dTime"), when},
             {QStringLiteral("bFlag"), true}, {QStringLiteral("vNote"), QStringLiteral("备注").repeated(3000)},
             {QStringLiteral("imgData"), bytes}});
        QVERIFY(key.toLongLong() > 0);

        const auto ds = c->OpenQuery(QStringLiteral("SELECT * FROM T_Person WHERE iNo = :k"), {{QStringLiteral("k"), key}});
        QCOMPARE(ds->RecordCount(), 1);
        QCOMPARE(ds->FieldByName(QStringLiteral("iNo")).DataType(), FieldType::Integer);
        QCOMPARE(ds->FieldByName(QStringLiteral("vName")).DataType(), FieldType::String);
        QCOMPARE(ds->FieldByName(QStringLiteral("vName")).Size(), 50); // characters, whatever the encoding
        QCOMPARE(ds->FieldByName(QStringLiteral("dDate")).DataType(), FieldType::Date);
        QCOMPARE(ds->FieldByName(QStringLiteral("dTime")).DataType(), FieldType::DateTime);
        QCOMPARE(ds->FieldByName(QStringLiteral("vNote")).DataType(), FieldType::Memo);
        QCOMPARE(ds->FieldByName(QStringLiteral("imgData")).DataType(), FieldType::Blob);
        QCOMPARE(ds->FieldByName(QStringLiteral("dDate")).Value(), QVariant(QDate(2024, 2, 29)));
        QCOMPARE(ds->FieldByName(QStringLiteral("dTime")).AsDateTime(), when);
        QCOMPARE(ds->FieldByName(QStringLiteral("fAmount")).AsFloat(), 12.34);
        QVERIFY(ds->FieldByName(QStringLiteral("bFlag")).AsBoolean());
        QCOMPARE(ds->FieldByName(QStringLiteral("vName")).AsString(), QStringLiteral("李四"));
        QCOMPARE(ds->FieldByName(QStringLiteral("vNote")).AsString(), QStringLiteral("备注").repeated(3000));
        QCOMPARE(ds->FieldByName(QStringLiteral("imgData")).AsBytes(), bytes);

        // Texts written into the statement itself (a user's own SQL) arrive as written too.
        const auto literal = c->OpenQuery(QStringLiteral("SELECT COUNT(*), MAX('四x'), MAX('aÙbc') FROM T_Person WHERE vName = '李四'"));
        QCOMPARE(literal->FieldAt(0).AsInteger(), 1);
        QCOMPARE(literal->FieldAt(1).AsString(), QStringLiteral("四x"));
        QCOMPARE(literal->FieldAt(2).AsString(), QStringLiteral("aÙbc"));
        // Many characters an ODBC driver may take for halves of pairs, with values beside them and
        // without: read past the statement's end, they failed it now and then.
        for (int n : {57, 64, 71, 330, 351, 519, 582}) {
            const QString text = QStringLiteral("四").repeated(n) + QStringLiteral("Ùx");
            QCOMPARE(c->OpenQuery(QStringLiteral("SELECT '%1'").arg(text))->FieldAt(0).AsString(), text);
            const auto withValue = c->OpenQuery(QStringLiteral("SELECT '%1' FROM T_Person WHERE iNo = :k").arg(text),
                                                {{QStringLiteral("k"), key}});
            QCOMPARE(withValue->RecordCount(), 1);
            QCOMPARE(withValue->FieldAt(0).AsString(), text);
        }
        // A statement the server does not prepare still runs.
        if (backend != QLatin1String("sqlite")) {
            c->ExecSQL(QStringLiteral("CREATE PROCEDURE P_Say() SELECT '%1'").arg(QStringLiteral("四").repeated(64)));
            QCOMPARE(c->CallProcedure(QStringLiteral("P_Say"), {})->FieldAt(0).AsString(), QStringLiteral("四").repeated(64));
        }

        // Dates compare in the database as dates (on SQLite as ISO texts in one form).
        const auto range = c->OpenQuery(QStringLiteral("SELECT vName FROM T_Person WHERE dTime > :a AND dTime < :b"),
                                        {{QStringLiteral("a"), when.addSecs(-1)}, {QStringLiteral("b"), when.addSecs(1)}});
        QCOMPARE(range->RecordCount(), 1);

        // The structure of an empty result still carries the types.
        const auto empty = c->OpenQuery(c->dialect().emptyStructureQuery(QStringLiteral("T_Person")));
        QCOMPARE(empty->RecordCount(), 0);
        QCOMPARE(empty->FieldCount(), 8);
        QCOMPARE(empty->FieldByName(QStringLiteral("dDate")).DataType(), FieldType::Date);
        QCOMPARE(c->tableColumns(QStringLiteral("T_Person")).size(), 8);
        QVERIFY(!c->tableExists(QStringLiteral("T_Nobody")));
        QVERIFY_THROWS_EXCEPTION(DbError, c->tableColumns(QStringLiteral("T_Person; DROP TABLE T_Person")));
    }

    void saveDataSetWritesPendingRows_data() { test::addDataLayerBackendRows(); }
    void saveDataSetWritesPendingRows()
    {
        TAVRO_OPEN_BACKEND(db, c);
        createPeople(*c);
        for (const char *n : {"a", "b", "c"})
            addPerson(*c, QString::fromLatin1(n));
        // A joined column that the table does not have is not written.
        const auto ds = c->OpenQuery(QStringLiteral("SELECT p.*, 'x' AS vExtra FROM T_Person p ORDER BY iNo"));
        ds->Locate(QStringLiteral("vName"), QStringLiteral("b"));
        ds->FieldByName(QStringLiteral("vName")).SetValue(QStringLiteral("乙"));
        ds->FieldByName(QStringLiteral("dDate")).SetValue(QDate(2023, 5, 6));
        ds->Post();
        ds->Locate(QStringLiteral("vName"), QStringLiteral("a"));
        ds->Delete();
        ds->Append();
        ds->FieldByName(QStringLiteral("vName")).SetValue(QStringLiteral("d"));
        ds->Post();
        ds->Append();
        ds->FieldByName(QStringLiteral("iNo")).SetValue(0); // an empty key the way an import leaves it
        ds->FieldByName(QStringLiteral("vName")).SetValue(QStringLiteral("e"));
        ds->Post();
        c->SaveDataSet(*ds, QStringLiteral("T_Person"), QStringLiteral("iNo"));

        QVERIFY(!ds->HasPendingChanges());
        QCOMPARE(names(*c), QStringList({QStringLiteral("乙"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")}));
        // New keys came back into the rows and match the database.
        QVERIFY(ds->Locate(QStringLiteral("vName"), QStringLiteral("e")));
        const qint64 keyE = ds->FieldByName(QStringLiteral("iNo")).AsInteger();
        QVERIFY(ds->Locate(QStringLiteral("vName"), QStringLiteral("d")));
        const qint64 keyD = ds->FieldByName(QStringLiteral("iNo")).AsInteger();
        QVERIFY(keyD > 3 && keyE > keyD);
        const auto check = c->OpenQuery(QStringLiteral("SELECT vName, dDate FROM T_Person WHERE iNo = :k"),
                                        {{QStringLiteral("k"), keyE}});
        QCOMPARE(check->FieldAt(0).AsString(), QStringLiteral("e"));
        const auto changed = c->OpenQuery(QStringLiteral("SELECT dDate FROM T_Person WHERE vName = :n"),
                                          {{QStringLiteral("n"), QStringLiteral("乙")}});
        QCOMPARE(changed->FieldAt(0).Value(), QVariant(QDate(2023, 5, 6)));

        // Saving again writes nothing; an edit after the save is one update.
        c->SaveDataSet(*ds, QStringLiteral("T_Person"), QStringLiteral("iNo"));
        QVERIFY(ds->Locate(QStringLiteral("vName"), QStringLiteral("d")));
        ds->FieldByName(QStringLiteral("fAmount")).SetValue(5);
        c->SaveDataSet(*ds, QStringLiteral("T_Person"), QStringLiteral("iNo")); // posts the open edit
        QCOMPARE(c->OpenQuery(QStringLiteral("SELECT fAmount FROM T_Person WHERE iNo = :k"), {{QStringLiteral("k"), keyD}})
                     ->FieldAt(0).AsFloat(),
                 5.0);

        QVERIFY_THROWS_EXCEPTION(DbError, c->SaveDataSet(*ds, QStringLiteral("T_Person; --"), QStringLiteral("iNo")));
        ds->FieldByName(QStringLiteral("vName")).SetValue(QStringLiteral("z"));
        QVERIFY_THROWS_EXCEPTION(DbError, c->SaveDataSet(*ds, QStringLiteral("T_Person"), QStringLiteral("iMissing")));
    }

    // Thousands of new rows in runs of differing columns (a value missing, a key given), an update and a
    // delete among them: every row lands with its values, and each new key read back names its own row.
    void saveDataSetWritesLongRunsOfNewRows_data() { test::addBackendRows(); }
    void saveDataSetWritesLongRunsOfNewRows()
    {
        TAVRO_OPEN_BACKEND(db, c);
        createPeople(*c);
        addPerson(*c, QStringLiteral("old"));
        addPerson(*c, QStringLiteral("gone"));
        const auto ds = c->OpenQuery(QStringLiteral("SELECT * FROM T_Person ORDER BY iNo"));
        constexpr int count = 2600;
        const auto addRows = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                ds->Append();
                ds->FieldByName(QStringLiteral("vName")).SetValue(QStringLiteral("名%1").arg(i));
                if (i % 700 < 650) // runs with and without an amount
                    ds->FieldByName(QStringLiteral("fAmount")).SetValue(i * 0.5);
                if (i % 1000 == 999)
                    ds->FieldByName(QStringLiteral("iNo")).SetValue(100000 + i);
                ds->Post();
            }
        };
        addRows(0, 1500);
        QVERIFY(ds->Locate(QStringLiteral("vName"), QStringLiteral("old")));
        ds->FieldByName(QStringLiteral("vName")).SetValue(QStringLiteral("改"));
        ds->Post();
        QVERIFY(ds->Locate(QStringLiteral("vName"), QStringLiteral("gone")));
        ds->Delete();
        addRows(1500, count);
        c->SaveDataSet(*ds, QStringLiteral("T_Person"), QStringLiteral("iNo"));

        const auto stored = c->OpenQuery(QStringLiteral("SELECT iNo, vName, fAmount FROM T_Person"));
        QHash<qint64, std::pair<QString, QVariant>> byKey;
        for (stored->First(); !stored->Eof(); stored->Next())
            byKey.insert(stored->FieldAt(0).AsInteger(), {stored->FieldAt(1).AsString(), stored->FieldAt(2).Value()});
        QCOMPARE(byKey.size(), count + 1);
        QSet<qint64> keys;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const qint64 key = ds->FieldByName(QStringLiteral("iNo")).AsInteger();
            const QString name = ds->FieldByName(QStringLiteral("vName")).AsString();
            QVERIFY2(byKey.contains(key), qPrintable(name));
            QCOMPARE(byKey.value(key).first, name);
            keys.insert(key);
            if (name == QLatin1String("改"))
                continue;
            const int i = name.mid(1).toInt();
            if (i % 1000 == 999)
                QCOMPARE(key, qint64(100000 + i));
            if (i % 700 < 650)
                QCOMPARE(byKey.value(key).second.toDouble(), i * 0.5);
            else
                QVERIFY(byKey.value(key).second.isNull());
        }
        QCOMPARE(keys.size(), count + 1);
    }

    void saveDataSetRollsBackOnFailure_data() { test::addDataLayerBackendRows(); }
    void saveDataSetRollsBackOnFailure()
    {
        TAVRO_OPEN_BACKEND(db, c);
        createPeople(*c);
        addPerson(*c, QStringLiteral("a"));
        addPerson(*c, QStringLiteral("b"));
        const auto ds = c->OpenQuery(QStringLiteral("SELECT * FROM T_Person ORDER BY iNo"));
        ds->First();
        ds->Delete(); // a
        ds->FieldByName(QStringLiteral("vName")).SetValue(QStringLiteral("b2"));
        ds->Post();
        ds->Append();
        ds->FieldByName(QStringLiteral("vName")).SetValue(QStringLiteral("new"));
        ds->Post();
        ds->Append();
        ds->FieldByName(QStringLiteral("vName")).SetValue(QStringLiteral("new")); // breaks the unique name
        ds->Post();
        QVERIFY_THROWS_EXCEPTION(DbError, c->SaveDataSet(*ds, QStringLiteral("T_Person"), QStringLiteral("iNo")));

        QVERIFY(!c->InTransaction());
        QCOMPARE(names(*c), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        QVERIFY(ds->HasPendingChanges());
        QCOMPARE(ds->PendingChanges().size(), 4);
        QVERIFY(ds->FieldByName(QStringLiteral("iNo")).IsNull()); // no key from the rolled-back insert

        ds->FieldByName(QStringLiteral("vName")).SetValue(QStringLiteral("new2"));
        c->SaveDataSet(*ds, QStringLiteral("T_Person"), QStringLiteral("iNo"));
        QCOMPARE(names(*c), QStringList({QStringLiteral("b2"), QStringLiteral("new"), QStringLiteral("new2")}));
    }

    // Two users read the same row; after the other user's statement this one changes a column (or deletes
    // the row, column empty) and saves together with a new row. A save that would undo or miss the other
    // user's work must be refused as a whole, its changes kept pending.
    void saveMeetsAnotherUsersWork_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("afterwards"); // a condition the stored row then meets
        struct Case {
            const char *name;
            const char *other;
            const char *column;
            QVariant value;
            const char *outcome;
            const char *afterwards;
        };
        const QDateTime nine(QDate(2025, 1, 2), QTime(9, 0));
        const Case cases[] = {
            {"same column changed", "UPDATE T_Person SET vName = 'b'", "vName", QStringLiteral("c"), "changed", "vName = 'b'"},
            {"other column changed", "UPDATE T_Person SET fAmount = 7", "vName", QStringLiteral("c"), "saved", "fAmount = 7"},
            {"row deleted", "DELETE FROM T_Person", "vName", QStringLiteral("c"), "deleted", ""},
            {"same value written", "UPDATE T_Person SET vName = 'c'", "vName", QStringLiteral("c"), "saved", ""},
            {"null read, then filled", "UPDATE T_Person SET vNote = 'B'", "vNote", QStringLiteral("A"), "changed", "vNote = 'B'"},
            {"null read, untouched", "", "vNote", QStringLiteral("A"), "saved", ""},
            {"value read, then emptied", "UPDATE T_Person SET bFlag = NULL", "bFlag", false, "changed", "bFlag IS NULL"},
            {"value the column rounds away", "", "fAmount", 1.00001, "saved", ""},
            {"time written by another program", "", "dTime", nine, "saved", ""},
            {"time changed", "UPDATE T_Person SET dTime = '2024-03-15 09:00:00'", "dTime", nine, "changed", ""},
            {"deleting a deleted row", "DELETE FROM T_Person", "", QVariant(), "deleted", ""},
        };
        for (const char *backend : {"sqlite", "mariadb"})
            for (const Case &c : cases)
                QTest::addRow("%s: %s", backend, c.name)
                    << QString::fromLatin1(backend) << QString::fromLatin1(c.other) << QString::fromLatin1(c.column)
                    << c.value << QString::fromLatin1(c.outcome) << QString::fromLatin1(c.afterwards);
    }
    void saveMeetsAnotherUsersWork()
    {
        QFETCH(QString, other);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, outcome);
        QFETCH(QString, afterwards);
        TAVRO_OPEN_BACKEND(db, c);
        createPeople(*c);
        // The time as other programs write it, not in the form this connection writes.
        c->ExecSQL(QStringLiteral("INSERT INTO T_Person (vName, fAmount, dTime, bFlag) VALUES ('a', 1, '2024-03-15 08:30:00', 1)"));
        const auto ds = c->OpenQuery(QStringLiteral("SELECT * FROM T_Person"));
        const qint64 key = ds->FieldByName(QStringLiteral("iNo")).AsInteger();
        if (!other.isEmpty())
            db.openAgain()->ExecSQL(other);

        if (column.isEmpty())
            ds->Delete();
        else
            ds->FieldByName(column).SetValue(value);
        ds->Append();
        ds->FieldByName(QStringLiteral("vName")).SetValue(QStringLiteral("new"));
        ds->Post();
        const QString table = QStringLiteral("T_Person");
        const auto count = [&](const QString &where) {
            return c->OpenQuery(QStringLiteral("SELECT COUNT(*) FROM T_Person WHERE ") + where)->FieldAt(0).AsInteger();
        };
        if (outcome == QLatin1String("saved")) {
            QVERIFY_THROWS_NO_EXCEPTION(c->SaveDataSet(*ds, table, QStringLiteral("iNo")));
            QVERIFY(!ds->HasPendingChanges());
            QCOMPARE(count(QStringLiteral("vName = 'new'")), 1);
            if (!column.isEmpty()) {
                const QVariant stored = c->OpenQuery(QStringLiteral("SELECT %1 FROM T_Person WHERE iNo = %2").arg(column).arg(key))
                                            ->FieldAt(0).Value();
                if (value.typeId() == QMetaType::Double)
                    QVERIFY(qAbs(stored.toDouble() - value.toDouble()) < 1e-3); // MariaDB keeps four places
                else
                    QCOMPARE(stored, value);
            }
        } else {
            try {
                c->SaveDataSet(*ds, table, QStringLiteral("iNo"));
                QFAIL("the save went through");
            } catch (const RecordConflict &conflict) {
                QCOMPARE(conflict.kind(), outcome == QLatin1String("deleted") ? RecordConflict::Kind::Deleted
                                                                               : RecordConflict::Kind::Changed);
                QCOMPARE(conflict.table(), table);
                QCOMPARE(conflict.key().toLongLong(), key);
            }
            QVERIFY(!c->InTransaction());
            QCOMPARE(count(QStringLiteral("vName = 'new'")), 0);
            QVERIFY(ds->HasPendingChanges());
            if (!column.isEmpty()) {
                QVERIFY(ds->Locate(QStringLiteral("iNo"), key));
                QCOMPARE(ds->FieldByName(column).Value(), value);
            }
        }
        if (!afterwards.isEmpty())
            QCOMPARE(count(afterwards), 1);
    }

    void transactionsCommitAndRollBack_data() { test::addDataLayerBackendRows(); }
    void transactionsCommitAndRollBack()
    {
        TAVRO_OPEN_BACKEND(db, c);
        createPeople(*c);
        c->BeginTrans();
        QVERIFY(c->InTransaction());
        addPerson(*c, QStringLiteral("gone"));
        c->RollbackTrans();
        QVERIFY(!c->InTransaction());
        c->BeginTrans();
        addPerson(*c, QStringLiteral("kept"));
        // A save inside the caller's transaction neither commits nor ends it.
        const auto ds = c->OpenQuery(QStringLiteral("SELECT * FROM T_Person"));
        ds->Append();
        ds->FieldByName(QStringLiteral("vName")).SetValue(QStringLiteral("saved"));
        c->SaveDataSet(*ds, QStringLiteral("T_Person"), QStringLiteral("iNo"));
        QVERIFY(c->InTransaction());
        c->CommitTrans();
        QCOMPARE(names(*c), QStringList({QStringLiteral("kept"), QStringLiteral("saved")}));
        QVERIFY_THROWS_EXCEPTION(DbError, c->CommitTrans());
    }

    void blobsRoundTrip_data() { test::addBackendRows(); }
    void blobsRoundTrip()
    {
        TAVRO_OPEN_BACKEND(db, c);
        createPeople(*c);
        addPerson(*c, nasty);
        addPerson(*c, QStringLiteral("other"));
        const QString cond = QStringLiteral("vName=") + c->dialect().quoteString(nasty);
        QByteArray data(1 << 20, Qt::Uninitialized);
        QRandomGenerator gen(7);
        for (char &ch : data)
            ch = char(gen.bounded(256));
        c->SaveBlob(QStringLiteral("T_Person"), QStringLiteral("imgData"), cond, data);
        QCOMPARE(c->LoadBlob(QStringLiteral("T_Person"), QStringLiteral("imgData"), cond), data);
        // The same blob again is no "missing row".
        c->SaveBlob(QStringLiteral("T_Person"), QStringLiteral("imgData"), cond, data);
        QVERIFY(c->LoadBlob(QStringLiteral("T_Person"), QStringLiteral("imgData"), QStringLiteral("vName='other'")).isEmpty());

        // Stream overloads, and a condition with a bound parameter.
        QBuffer in;
        in.setData(QByteArray("文件内容"));
        in.open(QIODevice::ReadOnly);
        c->SaveBlob(QStringLiteral("T_Person"), QStringLiteral("imgData"), QStringLiteral("vName = :n"), in,
                    {{QStringLiteral("n"), QStringLiteral("other")}});
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        c->LoadBlob(QStringLiteral("T_Person"), QStringLiteral("imgData"), QStringLiteral("vName='other'"), out);
        QCOMPARE(out.data(), QByteArray("文件内容"));

        QVERIFY_THROWS_EXCEPTION(DbError, c->LoadBlob(QStringLiteral("T_Person"), QStringLiteral("imgData"),
                                                      QStringLiteral("vName='nobody'")));
        QVERIFY_THROWS_EXCEPTION(DbError, c->SaveBlob(QStringLiteral("T_Person"), QStringLiteral("imgData"),
                                                      QStringLiteral("vName='nobody'"), data));
        QVERIFY_THROWS_EXCEPTION(DbError, c->LoadBlob(QStringLiteral("T_Person"), QStringLiteral("img;Data"), cond));
    }

    void pagesReturnEveryRowOnce_data() { test::addDataLayerBackendRows(); }
    void pagesReturnEveryRowOnce()
    {
        TAVRO_OPEN_BACKEND(db, c);
        createPeople(*c);
        c->BeginTrans();
        for (int i = 0; i < 2600; ++i)
            addPerson(*c, QStringLiteral("p%1").arg(i, 4, 10, QLatin1Char('0')), i % 7);
        c->CommitTrans();
        // Gaps in the keys and a statement with a note after "$" as export links send it.
        c->ExecSQL(QStringLiteral("DELETE FROM T_Person WHERE iNo % 26 = 0"));
        const QString sql = QStringLiteral(" Select  * From T_Person$Table=T_Person\nFunctionName=人员");

        auto all = c->NewDataSet();
        auto page = c->NewDataSet();
        QList<int> sizes;
        QSet<qint64> keys;
        qint64 lastKey = 0;
        for (qint64 offset = 0;; offset += 1000) {
            c->OpenPage(offset == 0 ? *all : *page, sql, QStringLiteral("iNo"), offset, 1000);
            DataSet &got = offset == 0 ? *all : *page;
            if (got.IsEmpty())
                break;
            sizes << got.RecordCount();
            for (int r = 0; r < got.RecordCount(); ++r) {
                const qint64 k = got.Value(r, 0).toLongLong();
                QVERIFY(k > lastKey); // key order, each row once
                lastKey = k;
                keys.insert(k);
            }
            if (offset > 0)
                all->AppendFrom(*page);
            if (got.RecordCount() < 1000)
                break;
        }
        QCOMPARE(sizes, QList<int>({1000, 1000, 500}));
        QCOMPARE(keys.size(), 2500);
        QCOMPARE(all->RecordCount(), 2500);

        // A jump (not the page after the last one read) is answered by offset.
        c->OpenPage(*page, sql, QStringLiteral("iNo"), 1500, 10);
        QCOMPARE(page->RecordCount(), 10);
        QCOMPARE(page->Value(0, 0), all->Value(1500, 0));
        c->OpenPage(*page, sql, QStringLiteral("iNo"), 1510, 10);
        QCOMPARE(page->Value(0, 0), all->Value(1510, 0));
        // With parameters, the pages of one statement and value stay apart from another value.
        const QString filtered = QStringLiteral("SELECT * FROM T_Person WHERE fAmount = :a");
        c->OpenPage(*page, filtered, QStringLiteral("iNo"), 0, 50, {{QStringLiteral("a"), 3}});
        c->OpenPage(*page, filtered, QStringLiteral("iNo"), 50, 50, {{QStringLiteral("a"), 4}});
        QCOMPARE(page->Value(0, 0), c->OpenQuery(QStringLiteral("SELECT iNo FROM T_Person WHERE fAmount = 4 ORDER BY iNo"))
                                            ->Value(50, 0));
        QVERIFY_THROWS_EXCEPTION(DbError, c->OpenPage(*page, sql, QStringLiteral("iNo) --"), 0, 10));
    }

    // A cursor gives the rows a query gives, each once: with a key in its order, also across the pages
    // it reads where the database would hand over the whole result at once.
    void cursorsGiveTheQuerysRows_data() { test::addDataLayerBackendRows(); }
    void cursorsGiveTheQuerysRows()
    {
        TAVRO_OPEN_BACKEND(db, c);
        createPeople(*c);
        auto rows = c->OpenQuery(c->dialect().emptyStructureQuery(QStringLiteral("T_Person")));
        for (int i = 0; i < 12000; ++i)
            rows->AppendRecord({QVariant(), QStringLiteral("p%1").arg(i, 5, 10, QLatin1Char('0')), i % 7,
                                QDate(2020, 1, 1).addDays(i % 400), QVariant(), i % 2});
        c->SaveDataSet(*rows, QStringLiteral("T_Person"), QStringLiteral("iNo"));
        c->ExecSQL(QStringLiteral("DELETE FROM T_Person WHERE iNo % 26 = 0")); // gaps in the keys
        const QString sql = QStringLiteral("SELECT iNo, vName, fAmount, dDate, bFlag FROM T_Person");
        const auto whole = c->OpenQuery(sql + QStringLiteral(" ORDER BY iNo"));
        QVERIFY(whole->RecordCount() > 11000);
        const auto same = [&](RowCursor &cursor) {
            QCOMPARE(cursor.fields().size(), qsizetype(whole->FieldCount()));
            for (int f = 0; f < whole->FieldCount(); ++f)
                QCOMPARE(int(cursor.fields()[f].type), int(whole->FieldAt(f).DataType()));
            int r = 0;
            for (; cursor.next(); ++r) {
                QVERIFY(r < whole->RecordCount());
                for (int f = 0; f < whole->FieldCount(); ++f)
                    QCOMPARE(cursor.value(f), whole->Value(r, f));
            }
            QCOMPARE(r, whole->RecordCount());
            QVERIFY(!cursor.next());
        };
        for (bool direct : {true, false}) {
            c->setDirectSqliteReads(direct);
            same(*c->OpenCursor(sql + QStringLiteral("$Table=T_Person"), QStringLiteral("iNo")));
            same(*c->OpenReadOnlyCursor(sql + QStringLiteral(" ORDER BY iNo")));
            same(*c->OpenCursor(sql + QStringLiteral(" ORDER BY iNo")));
            same(*c->OpenCursor(sql, QStringLiteral("INO"))); // a key is named as a field is, in any case
            QVERIFY_THROWS_EXCEPTION(DbError, c->OpenCursor(sql, QStringLiteral("iMissing")));
            QVERIFY_THROWS_EXCEPTION(DbError, c->OpenCursor(sql + QStringLiteral(" WHERE iNo < 0"), QStringLiteral("iMissing")));
        }
    }

    // What a cursor hands over without a QVariant is what value() gives, whatever a SQLite column of any
    // declared type stores; the forms it hands over are really used.
    void cursorCellsAreTheValues_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("cursor") << false;
        QTest::newRow("read-only cursor") << true;
    }
    void cursorCellsAreTheValues()
    {
        QFETCH(bool, readOnly);
        test::TestDatabase db(QStringLiteral("sqlite"));
        QString why;
        auto c = db.open(&why);
        QVERIFY2(c, qPrintable(why));
        const QStringList columns{QStringLiteral("iNo INTEGER"), QStringLiteral("vName VARCHAR(20)"),
                                  QStringLiteral("vNote TEXT"), QStringLiteral("fAmount REAL"),
                                  QStringLiteral("cPrice MONEY"), QStringLiteral("dDate DATE"),
                                  QStringLiteral("dStamp DATETIME"), QStringLiteral("tClock TIME"),
                                  QStringLiteral("bFlag BOOLEAN"), QStringLiteral("imgData BLOB"), QStringLiteral("xAny")};
        c->ExecSQL(QStringLiteral("CREATE TABLE T_Cells (%1)").arg(columns.join(QLatin1Char(','))));
        const QStringList stored{
            QStringLiteral("NULL"), QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("-9223372036854775808"),
            QStringLiteral("1.5"), QStringLiteral("-0.0"), QStringLiteral("'7'"), QStringLiteral("'2024-03-15'"),
            QStringLiteral("'2024/03/15'"), QStringLiteral("'2024/3/5'"), QStringLiteral("'2024-02-30'"),
            QStringLiteral("'2024-03-15 08:30'"), QStringLiteral("'１２３４-03-15'"), QStringLiteral("''"),
            QStringLiteral("'中文'"), QStringLiteral("'true'"), QStringLiteral("X'00FF'"),
            QStringLiteral("CAST(X'41FF' AS TEXT)"), QStringLiteral("CAST(X'EFBBBF41' AS TEXT)"),
            QStringLiteral("CAST(X'EDA080' AS TEXT)"), // a surrogate, which UTF-8 cannot hold
            QStringLiteral("CAST(X'C0AF' AS TEXT)"), QStringLiteral("CAST(X'E08080' AS TEXT)"), // overlong forms
            QStringLiteral("CAST(X'F4908080' AS TEXT)"),                                        // beyond U+10FFFF
            QStringLiteral("CAST(X'41424344454647E4B8' AS TEXT)"),                              // cut short
            QStringLiteral("CAST(X'EFBFBE' AS TEXT)"), QStringLiteral("char(128512)"),
            QStringLiteral("'a long text of many words, 中文 among them, and more words after them'"),
        };
        QStringList all;
        for (const QString &value : stored) {
            all.fill(value, columns.size());
            c->ExecSQL(QStringLiteral("INSERT INTO T_Cells VALUES (%1)").arg(all.join(QLatin1Char(','))));
        }
        const QString sql = QStringLiteral("SELECT *, vName || '' AS vExpression FROM T_Cells");
        auto cursor = readOnly ? c->OpenReadOnlyCursor(sql) : c->OpenCursor(sql);
        using Kind = RowCursor::Cell::Kind;
        QSet<int> seen;
        int rows = 0;
        for (; cursor->next(); ++rows) {
            for (int f = 0; f < cursor->fields().size(); ++f) {
                RowCursor::Cell cell;
                cursor->cell(f, cell);
                const QVariant value = cursor->value(f);
                const QByteArray where = QStringLiteral("row %1, %2").arg(rows).arg(cursor->fields()[f].name).toUtf8();
                seen.insert(int(cell.kind));
                switch (cell.kind) {
                case Kind::Other:
                    break;
                case Kind::Null:
                    QVERIFY2(value.isNull(), where);
                    break;
                case Kind::Integer:
                    QVERIFY2(value.typeId() == QMetaType::LongLong && value.toLongLong() == cell.integer, where);
                    break;
                case Kind::Real:
                    QVERIFY2(value.typeId() == QMetaType::Double && value.toDouble() == cell.real, where);
                    break;
                case Kind::Flag:
                    QVERIFY2(value.typeId() == QMetaType::Bool && value.toBool() == cell.flag, where);
                    break;
                case Kind::Day:
                    QVERIFY2(value.typeId() == QMetaType::QDate && value.toDate() == cell.day, where);
                    break;
                case Kind::Text:
                    QVERIFY2(value.typeId() == QMetaType::QString && value.toString().toUtf8() == cell.text.toByteArray(),
                             where);
                    break;
                }
            }
        }
        QCOMPARE(rows, stored.size());
        for (Kind kind : {Kind::Null, Kind::Integer, Kind::Real, Kind::Flag, Kind::Day, Kind::Text, Kind::Other})
            QVERIFY2(seen.contains(int(kind)), qPrintable(QString::number(int(kind))));
    }

    // A read-only cursor on MySQL streams the rows on a connection of its own; it gives the fields and
    // values Qt's driver gives (the read inside a transaction is the driver's), whatever the column's type.
    void streamedRowsAreTheDriversRows_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<QStringList>("stored");
        const auto row = [](const char *declared, const QStringList &stored) {
            QTest::newRow(declared) << QString::fromUtf8(declared) << (QStringList{QStringLiteral("NULL")} + stored);
        };
        row("TINYINT", {"0", "-128", "127"});
        row("TINYINT UNSIGNED", {"0", "255"});
        row("TINYINT(1)", {"0", "1", "-1", "7"});
        row("SMALLINT", {"-32768", "32767"});
        row("SMALLINT UNSIGNED", {"65535"});
        row("MEDIUMINT", {"-8388608", "8388607"});
        row("MEDIUMINT UNSIGNED", {"16777215"});
        row("INT", {"-2147483648", "2147483647"});
        row("INT UNSIGNED", {"4294967295"});
        row("BIGINT", {"-9223372036854775808", "9223372036854775807"});
        row("BIGINT UNSIGNED", {"18446744073709551615"});
        row("DECIMAL(20,6)", {"0", "-1.5", "12345678901234.123456", "0.000001"});
        row("DECIMAL(65,0)", {"99999999999999999999999999999999999999999999999999999999999999999"});
        row("FLOAT", {"0.1", "-3.4e38", "1.17549e-38", "123456789", "1.5"});
        row("DOUBLE", {"0.1", "1e308", "-2.2250738585072014e-308", "3.141592653589793", "-0"});
        row("DATE", {"'2024-03-15'", "'0000-00-00'", "'2024-00-00'", "'1000-01-01'", "'9999-12-31'"});
        row("DATETIME", {"'2024-03-15 08:30:05'", "'0000-00-00 00:00:00'", "'9999-12-31 23:59:59'"});
        row("DATETIME(6)", {"'2024-03-15 08:30:05.123456'", "'2024-03-15 08:30:05.000999'"});
        row("TIMESTAMP NULL", {"'2024-03-15 08:30:05'", "'0000-00-00 00:00:00'"});
        row("TIME", {"'08:30:05'", "'-01:00:00'", "'838:59:59'", "'00:00:00'"});
        row("TIME(3)", {"'12:34:56.789'"});
        row("YEAR", {"2024", "0", "1901", "2155"});
        row("CHAR(5)", {"'ab'", "'中文'", "''"});
        row("VARCHAR(50)", {"'中文字符'", "''", "'a''b'", "'😀'", "'a\\0b'", "X'EFBBBF41'"});
        row("VARCHAR(20) COLLATE utf8mb4_bin", {"'Ab中'"});
        row("TEXT", {"REPEAT('长文', 3000)"});
        row("LONGTEXT", {"'x'"});
        row("BLOB", {"X'00FF'", "X''"});
        row("VARBINARY(10)", {"X'0001'"});
        row("BINARY(4)", {"X'41'"});
        row("BIT(10)", {"b'1010101010'", "0"});
        row("BIT(1)", {"1"});
        row("ENUM('甲','b')", {"'甲'", "'b'"});
        row("SET('a','b')", {"'a,b'"});
        row("JSON", {"'{\"a\": \"中\"}'"});
    }
    void streamedRowsAreTheDriversRows()
    {
        QFETCH(QString, declared);
        QFETCH(QStringList, stored);
        TAVRO_OPEN_MARIADB(db, c);
        c->ExecSQL(QStringLiteral("SET SESSION sql_mode = ''")); // zero dates and out-of-range parts stored
        c->ExecSQL(QStringLiteral("CREATE TABLE T_Types (iNo INT AUTO_INCREMENT PRIMARY KEY, x %1)").arg(declared));
        for (const QString &value : stored)
            c->ExecSQL(QStringLiteral("INSERT INTO T_Types (x) VALUES (%1)").arg(value));
        const QString sql = QStringLiteral("SELECT iNo, x, x AS x, x AS X, 1 AS one, 1.5 AS half, 'k' AS k, NULL AS nothing, "
                                           "CAST(NULL AS DATE) AS noDay, x IS NULL AS isNull FROM T_Types ORDER BY iNo");
        auto streamed = c->OpenReadOnlyCursor(sql);
        c->BeginTrans();
        auto driver = c->OpenReadOnlyCursor(sql);
        QCOMPARE(streamed->fields().size(), driver->fields().size());
        for (qsizetype f = 0; f < driver->fields().size(); ++f) {
            const FieldDef &want = driver->fields()[f];
            const FieldDef &got = streamed->fields()[f];
            QCOMPARE(got.name, want.name);
            QCOMPARE(int(got.type), int(want.type));
            QCOMPARE(got.size, want.size);
        }
        int rows = 0;
        for (; driver->next(); ++rows) {
            QVERIFY(streamed->next());
            for (int f = 0; f < driver->fields().size(); ++f) {
                const QVariant want = driver->value(f);
                const QVariant got = streamed->value(f);
                const QByteArray where = QStringLiteral("row %1, %2: %3 / %4")
                                             .arg(rows)
                                             .arg(driver->fields()[f].name, got.toString(), want.toString())
                                             .toUtf8();
                QVERIFY2(got.metaType() == want.metaType(), where + " " + got.typeName() + " / " + want.typeName());
                QVERIFY2(got.isNull() == want.isNull(), where);
                QVERIFY2(cellIsTheValue(*streamed, f, got), where);
                if (got != want && want.typeId() == QMetaType::Double && f >= 1 && f <= 3) {
                    // The driver cuts a double to its column's width; the stream gives the stored number.
                    QVERIFY2(qAbs(got.toDouble() - want.toDouble()) <= qAbs(want.toDouble()) * 1e-15, where);
                    QVERIFY2(got.toDouble() == stored[rows].toDouble(), where);
                    continue;
                }
                QVERIFY2(got == want, where);
            }
        }
        QCOMPARE(rows, stored.size());
        QVERIFY(!streamed->next());
        QVERIFY(!streamed->next());
        driver.reset();
        c->RollbackTrans();
    }

    // A statement the server stops after some rows have come fails the read with the server's reason:
    // the rows before are never taken for the whole result.
    void streamStoppedByTheServerFails_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("kill");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a subquery of many rows at a late row")
            << "SELECT m.seq, (SELECT k FROM T_Two WHERE k <= m.seq) AS late FROM seq_1_to_20000 m ORDER BY m.seq"
            << false << "Subquery returns more than 1 row";
        QTest::newRow("killed from another connection")
            << "SELECT seq, 'killed' AS why FROM seq_1_to_5000000" << true << "interrupted";
    }
    void streamStoppedByTheServerFails()
    {
        QFETCH(QString, sql);
        QFETCH(bool, kill);
        QFETCH(QString, reason);
        TAVRO_OPEN_MARIADB(db, c);
        c->ExecSQL(QStringLiteral("CREATE TABLE T_Two (k INT)"));
        c->ExecSQL(QStringLiteral("INSERT INTO T_Two VALUES (15000), (15000)"));
        auto cursor = c->OpenReadOnlyCursor(sql);
        int rows = 0;
        try {
            for (; cursor->next(); ++rows) {
                QCOMPARE(cursor->value(0).toInt(), rows + 1);
                if (kill && rows == 100) {
                    const QVariant id = test::scalar(*c, QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST "
                                                                        "WHERE INFO LIKE '%seq_1_to_5000000%' AND ID <> CONNECTION_ID()"));
                    QVERIFY(id.isValid() && !id.isNull());
                    c->ExecSQL(QStringLiteral("KILL QUERY %1").arg(id.toLongLong()));
                }
            }
            QFAIL(qPrintable(QStringLiteral("%1 rows and no failure").arg(rows)));
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
        QVERIFY2(rows > 100 && rows < 5000000, qPrintable(QString::number(rows)));
        QVERIFY(!cursor->next());
        cursor.reset();
        QCOMPARE(test::scalar(*c, QStringLiteral("SELECT COUNT(*) FROM T_Two")).toInt(), 2);
    }

    // A cursor left before its last row ends its connection without the rest of the rows, and the
    // connection it read for goes on.
    void streamLeftEarlyEndsItsConnection()
    {
        TAVRO_OPEN_MARIADB(db, c);
        const auto connections = [&] {
            return test::scalar(*c, QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE()")).toInt();
        };
        const int before = connections();
        auto cursor = c->OpenReadOnlyCursor(QStringLiteral("SELECT seq FROM seq_1_to_5000000"));
        for (int i = 0; i < 10; ++i)
            QVERIFY(cursor->next());
        QCOMPARE(connections(), before + 1);
        cursor.reset();
        QTRY_COMPARE(connections(), before);
        auto again = c->OpenReadOnlyCursor(QStringLiteral("SELECT seq FROM seq_1_to_3"));
        int rows = 0;
        while (again->next())
            ++rows;
        QCOMPARE(rows, 3);
    }

    void procedures_data() { test::addDataLayerBackendRows(); }
    void procedures()
    {
        TAVRO_OPEN_BACKEND(db, c);
        QVariantList seen;
        c->registerProcedure(QStringLiteral("SP_Echo"), [&](IConnection &conn, const QVariantList &args) {
            seen = args;
            return conn.OpenQuery(QStringLiteral("SELECT :n AS iCount"), {{QStringLiteral("n"), args.value(2)}});
        });
        const auto result = c->CallProcedure(QStringLiteral("sp_echo"), {QStringLiteral("text"), QStringLiteral("139,"), 1});
        QCOMPARE(seen.size(), 3);
        QCOMPARE(result->FieldByName(QStringLiteral("iCount")).AsInteger(), 1);
        QVERIFY_THROWS_EXCEPTION(DbError, c->CallProcedure(QStringLiteral("SP_Nothing"), {}));
        if (c->dialect().kind() == Dialect::Kind::MySQL) {
            // A real stored procedure with a result; the connection stays usable afterwards.
            c->ExecSQL(QStringLiteral("CREATE PROCEDURE SP_Add(IN a INT, IN t VARCHAR(50)) BEGIN SELECT a + 1 AS n, t AS vText; END"));
            for (int i = 0; i < 2; ++i) {
                const auto r = c->CallProcedure(QStringLiteral("SP_Add"), {41, nasty});
                QCOMPARE(r->FieldByName(QStringLiteral("n")).AsInteger(), 42);
                QCOMPARE(r->FieldByName(QStringLiteral("vText")).AsString(), nasty);
            }
            QCOMPARE(c->OpenQuery(QStringLiteral("SELECT 7 AS x"))->FieldAt(0).AsInteger(), 7);
        }
        QVERIFY_THROWS_EXCEPTION(DbError, c->registerProcedure(QStringLiteral("x;y"), {}));
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
