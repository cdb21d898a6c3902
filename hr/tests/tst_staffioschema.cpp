// The human-resources module's tables: the plug-in hands them to the schema while it is loaded,
// the installer makes them as the framework made them before (the same catalog on SQLite,
// MariaDB and in the SQL Server definitions), with their document kinds, numbering and captions,
// and a demo company whose every form has something to show.

#include "tavro/hr/staffioschema.h"

#include "basalt/clientutils.h"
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

namespace {

const QStringList kTables{"HR_Employee", "HR_Contract", "HR_NoticeSetup", "HR_Notice", "WF_Record", "HR_AddressList"};

int count(IConnection &c, const QString &from)
{
    return c.OpenQuery(QStringLiteral("SELECT COUNT(*) FROM ") + from)->FieldAt(0).AsInteger();
}

} // namespace

class TestStaffioSchema : public QObject {
    Q_OBJECT

private slots:
    // Runs first, while this program has not registered the module itself.
    void pluginAddsItsTablesWhileLoaded()
    {
        for (const QString &table : kTables)
            QVERIFY2(!Schema::tableNames().contains(table), qPrintable(table));
        HostServices services;
        ModuleLoader loader(services);
        QVERIFY(loader.load(qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/bin/modules/libStaffio.so")));
        for (const QString &table : kTables)
            QVERIFY2(Schema::tableNames().contains(table), qPrintable(table));
        loader.unloadAll();
        QCOMPARE(SchemaRegistry::names(), QStringList{QStringLiteral("Tavro")});
    }

    void registeringAgainAddsNothing()
    {
        registerStaffioSchema();
        registerStaffioSchema();
        QCOMPARE(SchemaRegistry::names().count(staffioSchemaName()), 1);
    }

    void installedAsBefore_data() { test::addBackendRows(); }
    void installedAsBefore()
    {
        TAVRO_OPEN_BACKEND(db, c);
        Schema::install(*c, false);
        const QString difference = test::Catalog::checkInstalled(*c, backend, test::Catalog::component(staffioSchemaName()));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        // Each kind names its table and key; the editors' numbering starts at 1.
        for (const auto &[kind, table, key] : {std::tuple{"员工", "HR_Employee", "iCustomerNo"},
                                               std::tuple{"劳动合同", "HR_Contract", "iNo"},
                                               std::tuple{"通讯录", "HR_AddressList", "iNo"}}) {
            const auto row = c->OpenQuery(QStringLiteral("SELECT vTable, vKeyField FROM Sys_DocKind WHERE vDocKind = :k"),
                                          {{QStringLiteral("k"), QString::fromUtf8(kind)}});
            QCOMPARE(row->FieldAt(0).AsString(), QString::fromLatin1(table));
            QCOMPARE(row->FieldAt(1).AsString(), QString::fromLatin1(key));
        }
        // The employee lists read a view of the columns they show.
        QCOMPARE(c->OpenQuery(QStringLiteral("SELECT vListTable FROM Sys_DocKind WHERE vDocKind = :k"),
                              {{QStringLiteral("k"), QStringLiteral("员工")}})
                     ->FieldAt(0)
                     .AsString(),
                 QStringLiteral("View_HR_Employee"));
        QCOMPARE(TClientUtils::GetReceiptNo(*c, QStringLiteral("员工")), QStringLiteral("YG0001"));
        QCOMPARE(TClientUtils::GetReceiptNo(*c, QStringLiteral("劳动合同")), QStringLiteral("HT0001"));
    }

    void sqlServerDefinitionsAsBefore()
    {
        const QString difference = test::Catalog::checkSqlServer(test::Catalog::component(staffioSchemaName()));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A list must never show a raw column name: every column of the module's tables has a caption.
    void everyColumnHasACaption()
    {
        test::TestDatabase db(QStringLiteral("sqlite"));
        auto c = db.open();
        QVERIFY(c);
        Schema::install(*c, false);
        for (const QString &table : kTables + QStringList{QStringLiteral("View_HR_Employee")}) {
            if (table == QLatin1String("HR_NoticeSetup"))
                continue; // no list shows the notice kinds
            const QStringList missing = test::Catalog::uncaptionedColumns(*c, table);
            QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
        }
    }

    void demoCompany_data() { test::addBackendRows(); }
    void demoCompany()
    {
        TAVRO_OPEN_BACKEND(db, c);
        Schema::install(*c, true);
        QVERIFY(count(*c, QStringLiteral("HR_Employee")) >= 30);
        // Every department below the company has staff, and every employee a department of the tree.
        QCOMPARE(count(*c, QStringLiteral("Dic_Department d WHERE d.vParentCode <> '' AND NOT EXISTS "
                                          "(SELECT 1 FROM HR_Employee e WHERE e.vDepartCode = d.vDepartCode)")),
                 0);
        QCOMPARE(count(*c, QStringLiteral("HR_Employee e WHERE NOT EXISTS (SELECT 1 FROM Dic_Department d "
                                          "WHERE d.vDepartCode = e.vDepartCode AND d.vDepartment = e.vDepartment)")),
                 0);
        // Contracts point at existing employees of the same name and department.
        const int contracts = count(*c, QStringLiteral("HR_Contract"));
        QVERIFY(contracts >= 20);
        QCOMPARE(count(*c, QStringLiteral("HR_Contract c JOIN HR_Employee e ON e.iCustomerNo = c.iCustomerNo "
                                          "AND e.vCustomerName = c.vCustomerName AND e.vDepartCode = c.vDepartCode")),
                 contracts);
        QVERIFY(count(*c, QStringLiteral("HR_AddressList")) >= 10);
        // Every pick list of the editors has items.
        for (const char *list : {"vMarried", "vPolity", "vKind", "vPosition", "vSource", "vLanguageLevel", "vSecure",
                                 "vDegree", "vComputerLevel", "vOperator", "vContractName", "vContractKind",
                                 "vContractEdition"})
            QVERIFY2(count(*c, QStringLiteral("Sys_Dictionary WHERE vDictName = '%1'").arg(QString::fromLatin1(list))) >= 2,
                     list);

        // Numbering goes on after the demo codes, and installing again adds nothing.
        const QString code = TClientUtils::GetReceiptNo(*c, QStringLiteral("员工"));
        QCOMPARE(code, QStringLiteral("YG%1").arg(count(*c, QStringLiteral("HR_Employee")) + 1, 4, 10, QLatin1Char('0')));
        QMap<QString, int> before;
        for (const QString &table : kTables)
            before.insert(table, count(*c, table));
        Schema::install(*c, true);
        for (const QString &table : kTables)
            QCOMPARE(count(*c, table), before.value(table));
    }
};

QTEST_MAIN(TestStaffioSchema)
#include "tst_staffioschema.moc"
