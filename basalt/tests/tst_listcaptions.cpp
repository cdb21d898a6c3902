// Every list the built modules register and every export the demo database defines, opened by their
// links on the demo database as the host opens them, on each database: no column a user sees is
// headed by its raw column name, no file content (a blob column) is a list column, no code column
// shows a bare code, and every column an export writes carries its caption under its name.

#include "mariadbserver.h"
#include "signedinsession.h"
#include "sqlitedb.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/forms/keldbgrid.h"
#include "basalt/forms/listmodel.h"
#include "basalt/moduleloader.h"
#include "basalt/schema.h"
#include "basalt/schemaregistry.h"
#include "basalt/services.h"
#include "basalt/shell.h"

#include "tavro/office/sheetreader.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

using namespace tavro;

namespace {

// Columns that store codes by their nature: flags (b and a capital, 0/1) and the codes the modules
// define for their own columns.
bool isCodeColumn(const QString &field)
{
    static const QRegularExpression flag(QStringLiteral("^b[A-Z]"));
    static const QStringList codes{QStringLiteral("vUserType")};
    return flag.match(field).hasMatch() || codes.contains(field, Qt::CaseInsensitive);
}

} // namespace

class TestListCaptions : public QObject {
    Q_OBJECT

    struct Backend {
        std::unique_ptr<test::TestDatabase> db;
        std::unique_ptr<SqlConnection> conn;
        QString why; // when the database cannot run here
    };
    std::map<QString, Backend> m_backends; // by backend name, which is also the connection key
    QTemporaryDir m_client;
    std::unique_ptr<HostServices> m_services;
    std::unique_ptr<ModuleLoader> m_loader;
    BatchDialogs *m_dialogs = nullptr;
    QTemporaryDir m_files;

    // Signs admin in on the row's database and points the modules at it; null (after skipping or
    // failing the row) when that database cannot run here.
    std::unique_ptr<test::SignedInSession> signIn(const QString &backend)
    {
        Backend &b = m_backends[backend];
        if (!b.conn) {
            if (backend != QLatin1String("sqlite") && !test::MariaDbServer::required())
                QTest::qSkip(qPrintable(b.why), __FILE__, __LINE__);
            else
                QTest::qFail(qPrintable(b.why), __FILE__, __LINE__);
            return nullptr;
        }
        SessionInfo admin = test::SignedInSession::user(QStringLiteral("admin"));
        admin.displayName = QStringLiteral("系统管理员");
        admin.admin = true;
        auto session = std::make_unique<test::SignedInSession>(b.conn.get(), m_client.path(), admin);
        m_loader->setLoginContext(backend, QStringLiteral("admin"), QStringLiteral("系统管理员"), QString());
        return session;
    }

    // Lists, exports and databases crossed, one row each.
    template<typename Rows>
    void addRows(const Rows &rows)
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("item");
        for (const QString &backend : test::backendNames())
            for (const auto &[name, item] : rows)
                QTest::newRow(qPrintable(backend + QLatin1Char(' ') + name)) << backend << item;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_client.isValid());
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
        for (const QString &backend : test::backendNames()) {
            Backend &b = m_backends[backend];
            b.db = std::make_unique<test::TestDatabase>(backend);
            b.conn = b.db->open(&b.why);
            if (!b.conn)
                continue;
            Schema::install(*b.conn, true);
            m_services->registerConnection(backend, b.conn.get());
        }
    }

    void everyListCaptioned_data()
    {
        QList<QPair<QString, QString>> lists;
        for (const ServiceEntry &entry : m_services->entries())
            if (entry.kind == ClassDescriptor::ListForm && !entry.applink().isEmpty())
                lists.append({entry.menuPath, QStringLiteral("app://") + entry.applink()});
        QVERIFY(!lists.isEmpty());
        addRows(lists);
    }
    // A flag or code column shows the texts registered for its codes; a code without a text, or a
    // code column with no texts at all, is a bare code.
    void everyListCaptioned()
    {
        QFETCH(QString, backend);
        QFETCH(QString, item);
        const auto session = signIn(backend);
        if (!session)
            return;
        QVERIFY(m_services->openLink(item));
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
                const QList<QString> texts = SchemaRegistry::codeTexts(model->table()).value(field.FieldName().toLower()).values();
                if (texts.isEmpty() && isCodeColumn(field.FieldName()))
                    raw << field.FieldName() + QStringLiteral(" (code without texts)");
                for (int r = 0; r < model->rowCount() && !texts.isEmpty(); ++r) {
                    const QModelIndex cell = model->index(r, c);
                    const QString shown = model->data(cell).toString();
                    if (!model->data(cell, Qt::EditRole).isNull() && !texts.contains(shown))
                        raw << field.FieldName() + QStringLiteral(" = ") + shown;
                }
            }
        }
        delete window.data();
        QVERIFY2(raw.isEmpty(), qPrintable(raw.join(QStringLiteral(", "))));
    }

    void everyExportCaptioned_data()
    {
        QList<QPair<QString, QString>> types;
        const auto rows = m_backends[QStringLiteral("sqlite")].conn->OpenQuery(
            QStringLiteral("SELECT vType FROM Sys_IO WHERE vReceiptType = '导出' ORDER BY vType"));
        for (rows->First(); !rows->Eof(); rows->Next())
            types.append({rows->FieldAt(0).AsString(), rows->FieldAt(0).AsString()});
        QVERIFY(!types.isEmpty());
        addRows(types);
    }
    // Row 0 of an exported workbook names the fields, row 1 gives their captions. The data keep
    // the codes a list shows as texts: the import reads an exported workbook back.
    void everyExportCaptioned()
    {
        QFETCH(QString, backend);
        QFETCH(QString, item);
        const QString type = item;
        const auto session = signIn(backend);
        if (!session)
            return;
        const auto definition = m_backends[backend].conn->OpenQuery(
            QStringLiteral("SELECT vTable FROM Sys_IO WHERE vReceiptType = '导出' AND vType = :t"), {{QStringLiteral("t"), type}});
        QVERIFY(!definition->IsEmpty());
        const auto codeTexts = SchemaRegistry::codeTexts(definition->FieldAt(0).AsString());
        QVERIFY(m_services->openLink(QStringLiteral("app://XLSExport")));
        QPointer<QWidget> window = m_services->lastOpenedWindow();
        QVERIFY(window);
        auto *types = window->findChild<QComboBox *>(QStringLiteral("ComboType"));
        auto *run = window->findChild<QPushButton *>(QStringLiteral("SpeedButtonExport"));
        QVERIFY(types && run);
        types->setEditText(type);
        const QString file = m_files.filePath(backend + type + QStringLiteral(".xlsx"));
        m_dialogs->clearLines();
        m_dialogs->addFile(file);
        run->click();
        delete window.data();
        QCOMPARE(m_dialogs->lines(), QStringList());
        office::SheetReader sheet;
        QVERIFY2(sheet.open(file), qPrintable(sheet.errorString()));
        QStringList raw;
        int coded = 0;
        for (int c = 0; c < sheet.columnCount(); ++c) {
            if (sheet.text(1, c).compare(sheet.text(0, c), Qt::CaseInsensitive) == 0)
                raw << sheet.text(0, c);
            const QHash<QString, QString> codes = codeTexts.value(sheet.text(0, c).toLower());
            coded += codes.isEmpty() ? 0 : 1;
            for (int r = 2; r < sheet.rowCount() && !codes.isEmpty(); ++r) {
                // A flag the database reports as such is a logical cell: its code is its truth.
                const QVariant cell = sheet.value(r, c);
                const QString code = cell.typeId() == QMetaType::Bool ? QString::number(int(cell.toBool())) : sheet.text(r, c);
                if (!code.isEmpty() && !codes.contains(code))
                    raw << sheet.text(0, c) + QStringLiteral(" = ") + sheet.text(r, c);
            }
        }
        QVERIFY2(raw.isEmpty(), qPrintable(raw.join(QStringLiteral(", "))));
        QVERIFY(coded > 0); // the demo exports hold flags
    }

    void cleanupTestCase()
    {
        m_loader->unloadAll();
    }
};

QTEST_MAIN(TestListCaptions)
#include "tst_listcaptions.moc"
