// The document module's tables: the installer makes them as the framework made them before
// (the same catalog on SQLite, MariaDB and in the SQL Server definitions), with their document
// kinds and captions, and a demo whose documents belong to demo customers and whose FTP account
// points at the demo's loopback server.

#include "tavro/document/documentschema.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/schema.h"
#include "basalt/schemaregistry.h"

#include "catalog.h"
#include "mariadbserver.h"
#include "sqlitedb.h"

#include <QtTest>

using namespace tavro;

namespace {

int count(IConnection &c, const QString &from, const QVariantMap &params = {})
{
    return c.OpenQuery(QStringLiteral("SELECT COUNT(*) FROM ") + from, params)->FieldAt(0).AsInteger();
}

QString option(IConnection &c, const char *name)
{
    return c.OpenQuery(QStringLiteral("SELECT vValue FROM Sys_Options WHERE vName = :n"),
                       {{QStringLiteral("n"), QString::fromLatin1(name)}})
        ->FieldAt(0)
        .AsString();
}

} // namespace

class TestDocumentSchema : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { registerDocumentSchema(); }

    void registeringAgainAddsNothing()
    {
        registerDocumentSchema();
        QCOMPARE(SchemaRegistry::names().count(documentSchemaName()), 1);
        // The framework no longer makes them itself.
        const SchemaComponent framework = SchemaRegistry::components().constFirst();
        for (const TableDef &table : framework.tables)
            QVERIFY2(!table.name().startsWith(QLatin1String("Doc_"), Qt::CaseInsensitive)
                         && table.name() != QLatin1String("Sys_ClientUpdate"),
                     qPrintable(table.name()));
    }

    // The lists never show a raw column name.
    void listsHaveCaptions()
    {
        test::TestDatabase db(QStringLiteral("sqlite"));
        auto c = db.open();
        QVERIFY(c);
        Schema::install(*c, false);
        for (const QString &list : {QStringLiteral("View_Doc_FTP"), QStringLiteral("View_Sys_ClientUpdate")}) {
            const QStringList missing = test::Catalog::uncaptionedColumns(*c, list);
            QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
        }
    }

    void installedAsBefore_data() { test::addBackendRows(); }
    void installedAsBefore()
    {
        TAVRO_OPEN_BACKEND(db, c);
        Schema::install(*c, false);
        const QString difference = test::Catalog::checkInstalled(*c, backend, test::Catalog::component(documentSchemaName()));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        for (const auto &[kind, table, list] : {std::tuple{"文档", "Doc_FTP", "View_Doc_FTP"},
                                                std::tuple{"客户端升级", "Sys_ClientUpdate", "View_Sys_ClientUpdate"}}) {
            const auto row = c->OpenQuery(QStringLiteral("SELECT vTable, vKeyField, vListTable FROM Sys_DocKind WHERE vDocKind = :k"),
                                          {{QStringLiteral("k"), QString::fromUtf8(kind)}});
            QCOMPARE(row->FieldAt(0).AsString(), QString::fromLatin1(table));
            QCOMPARE(row->FieldAt(1).AsString(), QStringLiteral("iNo"));
            QCOMPARE(row->FieldAt(2).AsString(), QString::fromLatin1(list));
        }
        // Without demo rows the FTP account stays a deployment setting.
        QCOMPARE(option(*c, "FTPPost"), QStringLiteral("21"));
        QVERIFY(option(*c, "FTPUserName").isEmpty());
        QVERIFY(option(*c, "FTPPassword").isEmpty());

        // The update list shows the stored file's size instead of the file.
        c->ExecSQL(QStringLiteral("INSERT INTO Sys_ClientUpdate (vFileName, imgFile) VALUES (:n, :f)"),
                   {{QStringLiteral("n"), QStringLiteral("客户端.exe")}, {QStringLiteral("f"), QByteArray("exe-bytes")}});
        QCOMPARE(c->OpenQuery(QStringLiteral("SELECT iFileSize FROM View_Sys_ClientUpdate WHERE vFileName = :n"),
                              {{QStringLiteral("n"), QStringLiteral("客户端.exe")}})
                     ->FieldAt(0)
                     .AsInteger(),
                 9);
    }

    void sqlServerDefinitionsAsBefore()
    {
        const QString difference = test::Catalog::checkSqlServer(test::Catalog::component(documentSchemaName()));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void demo_data() { test::addBackendRows(); }
    void demo()
    {
        TAVRO_OPEN_BACKEND(db, c);
        Schema::install(*c, true);
        QVERIFY(count(*c, QStringLiteral("Dic_documentkind WHERE vMainKind = :k"), {{QStringLiteral("k"), QStringLiteral("客户")}}) >= 3);
        // Every demo document belongs to a demo customer under that customer's name.
        const int documents = count(*c, QStringLiteral("Doc_FTP"));
        QVERIFY(documents >= 3);
        QCOMPARE(count(*c, QStringLiteral("Doc_FTP d JOIN Cust_Customer k ON k.iCustomerNo = d.iCustomerNo "
                                          "AND k.vCustomerName = d.vCustomerName WHERE d.vTableName = 'Cust_Customer' "
                                          "AND d.vFileName <> ''")),
                 documents);
        QVERIFY(count(*c, QStringLiteral("View_Sys_ClientUpdate WHERE iFileSize > 0")) >= 2);
        QCOMPARE(option(*c, "FTPHost"), QStringLiteral("127.0.0.1"));
        QCOMPARE(option(*c, "FTPPost"), QStringLiteral("2121"));
        QVERIFY(!option(*c, "FTPUserName").isEmpty());

        // Installing again adds nothing and keeps what an administrator changed.
        c->ExecSQL(QStringLiteral("UPDATE Sys_Options SET vValue = 'ftp.example' WHERE vName = 'FTPHost'"));
        Schema::install(*c, true);
        QCOMPARE(count(*c, QStringLiteral("Doc_FTP")), documents);
        QCOMPARE(option(*c, "FTPHost"), QStringLiteral("ftp.example"));
    }
};

QTEST_GUILESS_MAIN(TestDocumentSchema)
#include "tst_documentschema.moc"
