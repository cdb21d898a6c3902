// The call-centre module's tables: the plug-in hands them to the schema while it is loaded, and
// the installer makes them as older installations had them (the same catalog on SQLite, MariaDB
// and in the SQL Server definitions), with the seat users' document kind, captions and demo seat.
#include "tavro/telephony/dialoraschema.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/moduleloader.h"
#include "basalt/schema.h"
#include "basalt/services.h"

#include "catalog.h"
#include "mariadbserver.h"
#include "sqlitedb.h"

#include <QtTest>

using namespace tavro;

class TestDialoraSchema : public QObject {
    Q_OBJECT

private slots:
    // Runs first, while this program has not registered the module itself.
    void pluginAddsItsTablesWhileLoaded()
    {
        QVERIFY(!Schema::tableNames().contains(QStringLiteral("Sys_DialoraUser")));
        HostServices services;
        ModuleLoader loader(services);
        QVERIFY(loader.load(qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/bin/modules/libDialora.so")));
        QVERIFY(Schema::tableNames().contains(QStringLiteral("Sys_DialoraUser")));
        // Its texts and row functions live in the library, so they leave with it.
        loader.unloadAll();
        QCOMPARE(SchemaRegistry::names(), QStringList{QStringLiteral("Tavro")});
    }

    void registeringAgainAddsNothing()
    {
        registerDialoraSchema();
        registerDialoraSchema();
        QCOMPARE(SchemaRegistry::names().count(QStringLiteral("Dialora")), 1);
    }

    void installedAsBefore_data() { test::addBackendRows(); }
    void installedAsBefore()
    {
        TAVRO_OPEN_BACKEND(db, c);
        Schema::install(*c, true);
        const QString difference = test::Catalog::checkInstalled(*c, backend, test::Catalog::component(QStringLiteral("Dialora")));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY(Schema::tableNames().contains(QStringLiteral("Sys_DialoraUser")));

        const auto kind = c->OpenQuery(QStringLiteral("SELECT vTable, vKeyField FROM Sys_DocKind WHERE vDocKind = :k"),
                                       {{QStringLiteral("k"), QStringLiteral("呼叫中心用户管理")}});
        QCOMPARE(kind->FieldByName(QStringLiteral("vTable")).AsString(), QStringLiteral("Sys_DialoraUser"));
        QCOMPARE(c->OpenQuery(QStringLiteral("SELECT vCaption FROM Sys_FieldCaption WHERE vTable = 'Sys_DialoraUser' "
                                             "AND vField = 'CUserName'"))->FieldAt(0).AsString(),
                 QStringLiteral("座席名(英文)"));
        const auto seat = c->OpenQuery(QStringLiteral("SELECT vTelNo, bRecording FROM Sys_DialoraUser WHERE vUserName = 'zhangwei'"));
        QCOMPARE(seat->RecordCount(), 1);
        QCOMPARE(seat->FieldByName(QStringLiteral("vTelNo")).AsString(), QStringLiteral("057188886601"));
        QCOMPARE(seat->FieldByName(QStringLiteral("bRecording")).AsInteger(), 1);
    }

    void sqlServerDefinitionsAsBefore()
    {
        const QString difference = test::Catalog::checkSqlServer(test::Catalog::component(QStringLiteral("Dialora")));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
};

QTEST_MAIN(TestDialoraSchema)
#include "tst_dialoraschema.moc"
