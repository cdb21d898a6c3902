// The import/export module's tables as the installer makes them once the module registered them:
// the same catalog as older installations, on SQLite, MariaDB and in the SQL Server definitions,
// with the demo company's definitions.
#include "tavro/hr/staffioschema.h"
#include "tavro/io/tabuloschema.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/schema.h"

#include "catalog.h"
#include "mariadbserver.h"
#include "sqlitedb.h"

#include <QtTest>

using namespace tavro;

class TestTabuloSchema : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerTabuloSchema();
        registerStaffioSchema(); // the demo definitions import and export the staff records
    }

    void installedAsBefore_data() { test::addBackendRows(); }
    void installedAsBefore()
    {
        TAVRO_OPEN_BACKEND(db, c);
        Schema::install(*c, true);
        const QString difference = test::Catalog::checkInstalled(*c, backend, test::Catalog::component(QStringLiteral("Tabulo")));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        // Every demo definition names a table of the demo company and a key it holds.
        const auto definitions = c->OpenQuery(QStringLiteral("SELECT vType, vTable, vKeyField FROM Sys_IO"));
        QCOMPARE(definitions->RecordCount(), 4);
        for (definitions->First(); !definitions->Eof(); definitions->Next())
            QVERIFY2(c->tableColumns(definitions->FieldByName(QStringLiteral("vTable")).AsString())
                         .contains(definitions->FieldByName(QStringLiteral("vKeyField")).AsString()),
                     qPrintable(definitions->FieldByName(QStringLiteral("vType")).AsString()));
        Schema::install(*c, true);
        QCOMPARE(c->OpenQuery(QStringLiteral("SELECT COUNT(*) FROM Sys_IO"))->FieldAt(0).AsInteger(), 4);
        // The run log dates its rows by itself.
        c->ExecSQL(QStringLiteral("INSERT INTO Sys_RecordIO (vType, vReceiptType) VALUES ('客户资料导入', '导入')"));
        QVERIFY(c->OpenQuery(QStringLiteral("SELECT dDate, iCount FROM Sys_RecordIO"))->FieldAt(0).AsDateTime().isValid());
    }

    void sqlServerDefinitionsAsBefore()
    {
        const QString difference = test::Catalog::checkSqlServer(test::Catalog::component(QStringLiteral("Tabulo")));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
};

QTEST_GUILESS_MAIN(TestTabuloSchema)
#include "tst_tabulo_schema.moc"
