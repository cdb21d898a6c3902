// Every list the built modules register and every export the demo database defines, opened by their
// links on the demo database as the host opens them: no column a user sees is headed by its raw
// column name, no file content (a blob column) is a list column, and every column an export writes
// carries its caption under its name.

#include "signedinsession.h"
#include "sqlitedb.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/forms/keldbgrid.h"
#include "basalt/forms/listmodel.h"
#include "basalt/moduleloader.h"
#include "basalt/schema.h"
#include "basalt/services.h"
#include "basalt/shell.h"

#include "tavro/office/sheetreader.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavro;

class TestListCaptions : public QObject {
    Q_OBJECT

    test::SqliteDb m_db;
    std::unique_ptr<SqlConnection> m_conn;
    std::unique_ptr<test::SignedInSession> m_session;
    std::unique_ptr<HostServices> m_services;
    std::unique_ptr<ModuleLoader> m_loader;
    BatchDialogs *m_dialogs = nullptr;
    QTemporaryDir m_files;

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.isValid());
        m_dialogs = new BatchDialogs;
        m_dialogs->setEcho(false);
        Dialogs::install(m_dialogs);
        auto *shell = new BatchShell;
        shell->setEcho(false);
        Shell::install(shell);
        m_services = std::make_unique<HostServices>();
        m_loader = std::make_unique<ModuleLoader>(*m_services);
        // Modules first: their tables and demo rows join the installation.
        m_loader->loadFolders({qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/bin/modules")});
        QVERIFY(m_loader->modules().size() >= 5);
        m_conn = SqlConnection::open(m_db.url());
        Schema::install(*m_conn, true);
        SessionInfo admin = test::SignedInSession::user(QStringLiteral("admin"));
        admin.displayName = QStringLiteral("系统管理员");
        admin.admin = true;
        m_session = std::make_unique<test::SignedInSession>(m_conn.get(), m_db.folder(), admin);
        m_services->registerConnection(QStringLiteral("main"), m_conn.get());
        m_loader->setLoginContext(QStringLiteral("main"), QStringLiteral("admin"), QStringLiteral("系统管理员"), QString());
    }

    void everyListCaptioned_data()
    {
        QTest::addColumn<QString>("link");
        int lists = 0;
        for (const ServiceEntry &entry : m_services->entries()) {
            if (entry.kind != ClassDescriptor::ListForm || entry.applink().isEmpty())
                continue;
            ++lists;
            QTest::newRow(qPrintable(entry.menuPath)) << QStringLiteral("app://") + entry.applink();
        }
        QVERIFY(lists > 0);
    }
    void everyListCaptioned()
    {
        QFETCH(QString, link);
        QVERIFY(m_services->openLink(link));
        QPointer<QWidget> window = m_services->lastOpenedWindow();
        QVERIFY(window);
        // List forms, list-and-editor forms and centres all show their rows in the framework grid.
        const QList<TKELDBGrid *> grids = window->findChildren<TKELDBGrid *>();
        QVERIFY(!grids.isEmpty());
        QStringList raw;
        for (TKELDBGrid *grid : grids) {
            auto *model = qobject_cast<TListModel *>(grid->model());
            if (!model || !model->rows().Active())
                continue;
            for (int c = 0; c < model->columnCount(); ++c) {
                if (grid->isColumnHidden(c))
                    continue;
                const Field &field = model->rows().FieldAt(c);
                const QString header = model->headerData(c, Qt::Horizontal).toString();
                if (field.DataType() == FieldType::Blob)
                    raw << field.FieldName() + QStringLiteral(" (file content)");
                else if (header.compare(field.FieldName(), Qt::CaseInsensitive) == 0)
                    raw << field.FieldName();
            }
        }
        delete window.data();
        QVERIFY2(raw.isEmpty(), qPrintable(raw.join(QStringLiteral(", "))));
    }

    void everyExportCaptioned_data()
    {
        QTest::addColumn<QString>("type");
        const auto rows = m_conn->OpenQuery(QStringLiteral("SELECT vType FROM Sys_IO WHERE vReceiptType = '导出' ORDER BY vType"));
        for (rows->First(); !rows->Eof(); rows->Next())
            QTest::newRow(qPrintable(rows->FieldAt(0).AsString())) << rows->FieldAt(0).AsString();
        QVERIFY(rows->RecordCount() > 0);
    }
    // Row 0 of an exported workbook names the fields, row 1 gives their captions.
    void everyExportCaptioned()
    {
        QFETCH(QString, type);
        QVERIFY(m_services->openLink(QStringLiteral("app://XLSExport")));
        QPointer<QWidget> window = m_services->lastOpenedWindow();
        QVERIFY(window);
        auto *types = window->findChild<QComboBox *>(QStringLiteral("ComboType"));
        auto *run = window->findChild<QPushButton *>(QStringLiteral("SpeedButtonExport"));
        QVERIFY(types && run);
        types->setEditText(type);
        const QString file = m_files.filePath(type + QStringLiteral(".xlsx"));
        m_dialogs->clearLines();
        m_dialogs->addFile(file);
        run->click();
        delete window.data();
        QCOMPARE(m_dialogs->lines(), QStringList());
        office::SheetReader sheet;
        QVERIFY2(sheet.open(file), qPrintable(sheet.errorString()));
        QStringList raw;
        for (int c = 0; c < sheet.columnCount(); ++c)
            if (sheet.text(1, c).compare(sheet.text(0, c), Qt::CaseInsensitive) == 0)
                raw << sheet.text(0, c);
        QVERIFY2(raw.isEmpty(), qPrintable(raw.join(QStringLiteral(", "))));
    }

    void cleanupTestCase()
    {
        m_loader->unloadAll();
    }
};

QTEST_MAIN(TestListCaptions)
#include "tst_listcaptions.moc"
