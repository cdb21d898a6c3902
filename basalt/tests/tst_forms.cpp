// The framework base forms against a real SQLite database, driven as the host drives them:
// through links opened by the real services object, with the batch dialogs answering.

#include "formsmodule/testforms.h"

#include "mariadbserver.h"
#include "signedinsession.h"
#include "sqlitedb.h"

#include "basalt/connection.h"
#include "basalt/dialogs.h"
#include "basalt/forms/columnbinding.h"
#include "basalt/forms/keldbgrid.h"
#include "basalt/forms/listmodel.h"
#include "basalt/forms/listpanel.h"
#include "basalt/global.h"
#include "basalt/schema.h"
#include "basalt/schemaregistry.h"
#include "basalt/services.h"
#include "tavro/frame/applink.h"
#include "tavro/frame/gbk.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <tuple>

using namespace tavro;
using namespace tavro::testforms;

namespace {

// Stands in for the export module: remembers the parameters it was opened with.
class TRecordingTarget : public TApplinkForm {
public:
    // Static so the test can read the parameters after the services have created and initialised
    // the form on their own.
    static inline QString lastParams;
    void ApplinkInit(const QString &params, bool &show) override
    {
        lastParams = params;
        // Clearing show keeps the recording form from appearing; only the parameters matter.
        show = false;
    }
};

// Registers a form class under a menu path with its link name. The path is passed as GBK bytes,
// and the link name is stored as that path's "Applink" entry.
void registerEntry(HostServices &services, const char *path, const ClassDescriptor *cls, const char *applink)
{
    const QByteArray gbkPath = gbk::encode(QString::fromUtf8(path));
    services.RegisterForm(gbkPath.constData(), cls, nullptr);
    services.SetEntryValue(gbkPath.constData(), "Applink", applink);
}

} // namespace

// Fixture tests share one SQLite database, connection, signed-in session, dialog recorder and
// services object, all made once in initTestCase. init empties Test_Order and resets numbering
// before each test, and cleanup closes the forms a test opened.
class TestForms : public QObject {
    Q_OBJECT

private:
    test::SqliteDb m_db;
    std::unique_ptr<SqlConnection> m_conn;
    std::unique_ptr<test::SignedInSession> m_session;
    HostServices *m_services = nullptr;
    BatchDialogs *m_dialogs = nullptr;

    // The where text is appended directly to the base statement, so it must begin with a space, as
    // in " WHERE bUrgent = 1".
    qint64 count(const QString &where = {}, const QVariantMap &params = {})
    {
        auto ds = m_conn->OpenQuery(QStringLiteral("SELECT COUNT(*) FROM Test_Order") + where, params);
        return ds->FieldAt(0).AsInteger();
    }
    // Returns a dataset of zero or one row for the key; callers check RecordCount or read the
    // single row.
    std::unique_ptr<DataSet> row(qint64 key)
    {
        return m_conn->OpenQuery(QStringLiteral("SELECT * FROM Test_Order WHERE iNo = :k"), {{QStringLiteral("k"), key}});
    }
    // All rows go in one transaction. Topics are zero-padded to four digits (主题0000, 主题0001, …),
    // so text order matches insertion order, which the sort and search checks rely on.
    void insertRows(int n, double amount = 10)
    {
        m_conn->BeginTrans();
        for (int i = 0; i < n; ++i)
            m_conn->ExecSQL(QStringLiteral("INSERT INTO Test_Order (vCode, vTopic, fAmount) VALUES (:c, :t, :a)"),
                            {{QStringLiteral("c"), QStringLiteral("C%1").arg(i)},
                             {QStringLiteral("t"), QStringLiteral("主题%1").arg(i, 4, 10, QLatin1Char('0'))},
                             {QStringLiteral("a"), amount}});
        m_conn->CommitTrans();
    }
    // BatchDialogs records each dialog as a line such as "warning: …" or "question: …"; saw needs
    // an exact match of the whole line.
    bool saw(const QString &line) const { return m_dialogs->lines().contains(line); }
    template <class W>
    static W *child(QWidget *form, const char *name)
    {
        return form->findChild<W *>(QString::fromLatin1(name));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.isValid());
        m_conn = SqlConnection::open(m_db.url());
        Schema::install(*m_conn, false);
        createTables(*m_conn);
        m_session = std::make_unique<test::SignedInSession>(m_conn.get(), m_db.folder());
        m_dialogs = new BatchDialogs;
        m_dialogs->setEcho(false);
        Dialogs::install(m_dialogs);
        m_services = new HostServices(this);
        registerEntry(*m_services, "测试单据.列表", formClass<TTestOrderListFm>("TTestOrderListFm", ClassDescriptor::ListForm), "TestOrderList");
        registerEntry(*m_services, "测试单据.*单据", formClass<TTestOrderFm>("TTestOrderFm", ClassDescriptor::Form), "TestOrder");
        // Forms created here with new use this services object, so their links open windows that
        // lastOpenedWindow can return.
        TWBaseFm::SetDefaultService(m_services);
    }

    void init()
    {
        m_conn->ExecSQL(QStringLiteral("DELETE FROM Test_Order"));
        // Numbering restarts at 1 for the test kind, so the first save in each test gets CS0001;
        // editorLifecycle expects CS0001 and then CS0002.
        m_conn->ExecSQL(QStringLiteral("UPDATE Sys_Numbering SET iNext = 1 WHERE vKind = :k"), {{QStringLiteral("k"), Kind}});
        // Clearing the recorded lines means saw() sees only this test's dialogs.
        m_dialogs->clearLines();
    }

    // Forms are created with new and never deleted in the tests; closeForms closes whatever each
    // test left open.
    void cleanup() { closeForms(); }

    // Control values reach the record converted by the column's type, and come back.
    void columnBinding_data()
    {
        // The type is passed as an int and cast back to FieldType in the test. Rows cover
        // thousands separators, empty text becoming null, a cleared radio group, and a multi-line
        // memo kept as typed.
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariant>("stored");
        const int S = int(FieldType::String), F = int(FieldType::Float), I = int(FieldType::Integer),
                  B = int(FieldType::Boolean), D = int(FieldType::Date);
        QTest::newRow("text") << "edit" << S << QVariant(QStringLiteral("张三")) << QVariant(QStringLiteral("张三"));
        QTest::newRow("amount with separators") << "edit" << F << QVariant(QStringLiteral("1,234.5")) << QVariant(1234.5);
        QTest::newRow("empty number is null") << "edit" << I << QVariant(QString()) << QVariant();
        QTest::newRow("check box") << "check" << B << QVariant(true) << QVariant(true);
        QTest::newRow("radio group") << "radio" << S << QVariant(QStringLiteral("重要")) << QVariant(QStringLiteral("重要"));
        QTest::newRow("radio group cleared") << "radio" << S << QVariant() << QVariant();
        QTest::newRow("date") << "date" << D << QVariant(QDate(2015, 3, 8)) << QVariant(QDate(2015, 3, 8));
        QTest::newRow("empty date is null") << "date" << D << QVariant() << QVariant();
        QTest::newRow("memo") << "memo" << int(FieldType::Memo) << QVariant(QStringLiteral("第一行\n第二行"))
                              << QVariant(QStringLiteral("第一行\n第二行"));
    }
    void columnBinding()
    {
        QFETCH(QString, control);
        QFETCH(int, type);
        QFETCH(QVariant, input);
        QFETCH(QVariant, stored);
        QWidget page;
        buildOrderControls(&page);
        const QHash<QString, const char *> names{{"edit", "EditTopic"}, {"check", "CheckUrgent"},
                                                 {"radio", "GroupLevel"}, {"date", "DateOrder"}, {"memo", "MemoText"}};
        // buildOrderControls names its controls; the table maps each short control name to the
        // object name it creates.
        QWidget *w = page.findChild<QWidget *>(QString::fromLatin1(names.value(control)));
        QVERIFY(w);
        // Start from another value so a control that ignores the write is caught.
        child<QRadioButton>(&page, "RadioLevel1")->setChecked(true);
        // Line edits get the text as a user would type it, so that parsing (such as "1,234.5")
        // happens in controlValue. Other controls are set through setControlValue.
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            edit->setText(input.toString()); // as typed
        else
            ColumnBinding::setControlValue(w, input, FieldType(type));
        // The value goes control → controlValue → toFieldValue. Nullness must match, and non-null
        // values are compared as text.
        const QVariant value = ColumnBinding::toFieldValue(ColumnBinding::controlValue(w), FieldType(type));
        QCOMPARE(value.isNull(), stored.isNull());
        if (!stored.isNull())
            QCOMPARE(value.toString(), stored.toString());
    }

    // A large list opens a page, counts everything, pages on, searches and sorts in the database.
    void listPagesSearchesAndSorts()
    {
        // 1050 rows exceed one page; the first load holds a single page while totalCount counts
        // every matching row.
        insertRows(1050);
        auto *list = new TTestOrderListFm;
        list->InitForm();
        TListModel *model = list->ListPanel->Model;
        QCOMPARE(model->rowCount(), model->pageSize());
        QCOMPARE(model->totalCount(), 1050);
        // Panel 0 of the status bar shows the total count.
        QCOMPARE(list->StatusText(0), QStringLiteral("共 1050 条记录"));
        const int topic = list->DataSetList->FieldIndex(QStringLiteral("vTopic"));
        const int memo = list->DataSetList->FieldIndex(QStringLiteral("vMemo"));
        const int kind = list->DataSetList->FieldIndex(QStringLiteral("vKind"));
        // vTopic has a caption, while vKind falls back to its field name; vMemo exists in the
        // dataset but is hidden in the grid.
        QCOMPARE(model->headerData(topic, Qt::Horizontal).toString(), QStringLiteral("主题"));
        QCOMPARE(model->headerData(kind, Qt::Horizontal).toString(), QStringLiteral("vKind"));
        QVERIFY(list->KELDBGridList->isColumnHidden(memo));
        QVERIFY(!list->KELDBGridList->isColumnHidden(topic));

        // fetchMore appends the next page. Reading row 399 assumes the two pages hold at least 400
        // rows, and row 399 is 主题0399 because rows come in insertion order.
        model->fetchMore();
        QCOMPARE(model->rowCount(), 2 * model->pageSize());
        QCOMPARE(model->data(model->index(399, topic)).toString(), QStringLiteral("主题0399"));

        list->KELDBGridList->setCurrentRow(5);
        // Grid rows are zero-based and RecNo is 1-based, so grid row 5 is record 6; the dataset
        // cursor follows the grid.
        QCOMPARE(list->DataSetList->RecNo(), 6);
        QCOMPARE(list->DataSetList->FieldByName(QStringLiteral("vTopic")).AsString(), QStringLiteral("主题0005"));

        list->ListPanel->EditSearch->setText(QStringLiteral("主题077"));
        list->ListPanel->BtnSearch->click();
        // "主题077" matches 主题0770 through 主题0779, which is 10 rows.
        QCOMPARE(model->totalCount(), 10);
        QCOMPARE(list->StatusText(0), QStringLiteral("共 10 条记录"));

        list->ListPanel->EditSearch->clear();
        list->ListPanel->search();
        // The sort runs in the database over all 1050 rows, not just the loaded page, so the first
        // row is 主题1049.
        model->sort(topic, Qt::DescendingOrder);
        QCOMPARE(model->totalCount(), 1050);
        QCOMPARE(model->data(model->index(0, topic)).toString(), QStringLiteral("主题1049"));
        model->fetchMore();
        // The second page continues the same order; with a page of 200, its first row would be
        // 主题0849.
        QCOMPARE(model->data(model->index(model->pageSize(), topic)).toString(),
                 QStringLiteral("主题%1").arg(1049 - model->pageSize(), 4, 10, QLatin1Char('0')));
        // A refresh keeps the order the user chose.
        list->BtnRefresh->trigger();
        QCOMPARE(model->sortColumn(), topic);
        QCOMPARE(model->data(model->index(0, topic)).toString(), QStringLiteral("主题1049"));
    }

    // An emptied search box shows every row again at once, and a refresh filters by what the box says.
    void clearingTheSearchShowsAllRows()
    {
        // The 30 rows have topics 主题0000–主题0029, so "主题001" matches 主题0010–0019, giving 10.
        insertRows(30);
        auto *list = new TTestOrderListFm;
        list->InitForm();
        TListModel *model = list->ListPanel->Model;
        QLineEdit *box = list->ListPanel->EditSearch;
        box->setText(QStringLiteral("主题001"));
        list->ListPanel->BtnSearch->click();
        QCOMPARE(model->totalCount(), 10);

        // Clearing the box reloads at once, with no click.
        box->clear(); // what the box's ✕ does
        QCOMPARE(model->totalCount(), 30);
        QCOMPARE(list->StatusText(0), QStringLiteral("共 30 条记录"));

        // Typing alone does not filter; the refresh applies the box text and gives 10.
        box->setText(QStringLiteral("主题002"));
        list->BtnRefresh->trigger();
        QCOMPARE(model->totalCount(), 10);
        // Text of only spaces counts as empty and shows all rows at once, again without a refresh.
        box->setText(QStringLiteral("  "));
        QCOMPARE(model->totalCount(), 30);
        box->setText(QStringLiteral("主题0"));
        // "主题0" is part of every topic, so the refresh finds all 30.
        list->BtnRefresh->trigger();
        QCOMPARE(model->totalCount(), 30);
    }

    // The rights menu writes the current row of the data table, or says it cannot.
    void rightsMenuWritesTheCurrentRow()
    {
        insertRows(2);
        auto *list = new TTestOrderListFm;
        list->InitForm();
        // ShareField names the column the menu writes; each trigger flips it for the current row.
        list->ShareField = QStringLiteral("bUrgent");
        list->KELDBGridList->setCurrentRow(1);
        const qint64 key = list->CurrentKey().toLongLong();
        list->MIShareState->trigger();
        QVERIFY(row(key)->FieldByName(QStringLiteral("bUrgent")).AsBoolean());
        // The write leaves the list on the same record.
        QCOMPARE(list->CurrentKey().toLongLong(), key);
        list->MIShareState->trigger();
        QVERIFY(!row(key)->FieldByName(QStringLiteral("bUrgent")).AsBoolean());
        // After the second flip, no row remains flagged.
        QCOMPARE(count(QStringLiteral(" WHERE bUrgent = 1")), 0);

        list->ShareField = QStringLiteral("bShare");
        // With bShare named, nothing is written; the form reports that the list does not support
        // the action.
        list->MIShareState->trigger();
        QVERIFY(saw(QStringLiteral("info: 当前列表不支持此操作。")));
    }

    // Paging, counting, searching, ordering and the handed-over statement speak each dialect.
    void listModelOnEveryBackend_data() { test::addBackendRows(); }
    // Runs on each backend row. Column definitions come from the dialect, so the same test creates
    // an auto-key table everywhere.
    void listModelOnEveryBackend()
    {
        TAVRO_OPEN_BACKEND(db, conn);
        const Dialect &d = conn->dialect();
        conn->ExecSQL(QStringLiteral("CREATE TABLE Page_Test (%1, vName %2, fAmount %3)")
                          .arg(d.autoKeyColumn(QStringLiteral("iNo")), d.columnType(FieldType::String, 50),
                               d.columnType(FieldType::Float)));
        conn->BeginTrans();
        for (int i = 0; i < 450; ++i)
            conn->ExecSQL(QStringLiteral("INSERT INTO Page_Test (vName, fAmount) VALUES (:n, :a)"),
                          {{QStringLiteral("n"), QStringLiteral("名称%1").arg(i, 3, 10, QLatin1Char('0'))},
                           {QStringLiteral("a"), i % 7}});
        conn->CommitTrans();
        TListModel model;
        model.setPageSize(100);
        // The filter keeps rows with amount under 6 and binds the limit as a parameter.
        model.setSource(conn.get(), QStringLiteral("Page_Test"), QStringLiteral("iNo"), QStringLiteral("fAmount < :most"),
                        {{QStringLiteral("most"), 6}});
        model.reload();
        // Amounts are i % 7. Indexes 0–447 form 64 full cycles with one 6 each, and 448 and 449
        // give 0 and 1. 450 % 7 is 2, not over 6, so the expected count is 450 − 64 = 386.
        const qint64 expected = 450 - 450 / 7 - (450 % 7 > 6 ? 1 : 0); // rows whose amount is not 6
        QTRY_COMPARE(model.totalCount(), expected); // counted on a worker meanwhile
        QCOMPARE(model.rowCount(), 100);
        // Pages of 100 give 100, 100, 100 and 86 rows before canFetchMore turns false.
        while (model.canFetchMore())
            model.fetchMore();
        QCOMPARE(model.rowCount(), int(expected));

        const int name = model.rows().FieldIndex(QStringLiteral("vName"));
        // Names are zero-padded to three digits, so 名称449 sorts first descending; its amount is
        // 449 % 7 = 1, so it passes the filter.
        model.sort(name, Qt::DescendingOrder);
        QCOMPARE(model.data(model.index(0, name)).toString(), QStringLiteral("名称449"));
        model.fetchMore();
        // Sorting reloads from the first page, so one fetchMore brings the count to exactly 200,
        // and row 100 continues the descending order.
        QCOMPARE(model.rowCount(), 200);
        QVERIFY(model.data(model.index(100, name)).toString() < model.data(model.index(99, name)).toString());

        // "名称12" matches 名称120–名称129, except 名称125, whose amount is 125 % 7 = 6, so nine rows
        // remain.
        model.setSearchText(QStringLiteral("名称12"));
        model.reload();
        // statementText reruns the same filter and search without paging, so its row count equals
        // totalCount. It also keeps the descending order, so its first row is 名称129.
        const auto same = conn->OpenQuery(model.statementText());
        QCOMPARE(qint64(same->RecordCount()), model.totalCount());
        QCOMPARE(same->FieldByName(QStringLiteral("vName")).AsString(), QStringLiteral("名称129"));
    }

    // Code columns registered by a component show their texts, whatever type the database reports for
    // a flag, and the search finds rows by the texts shown as well as by what is stored.
    void listShowsAndFindsCodeTexts_data() { test::addBackendRows(); }
    // Runs on each backend; the flag column uses the dialect's boolean type, whatever the database
    // reports for it when read back.
    void listShowsAndFindsCodeTexts()
    {
        TAVRO_OPEN_BACKEND(db, conn);
        const Dialect &d = conn->dialect();
        conn->ExecSQL(QStringLiteral("CREATE TABLE Code_Test (%1, vName %2, vType %2, bFlag %3)")
                          .arg(d.autoKeyColumn(QStringLiteral("iNo")), d.columnType(FieldType::String, 50),
                               d.columnType(FieldType::Boolean)));
        for (const auto &[name, type, flag] : {std::tuple{"甲", "4", 1}, {"乙", "5", 0}, {"丙", "9", 1}})
            conn->ExecSQL(QStringLiteral("INSERT INTO Code_Test (vName, vType, bFlag) VALUES (:n, :t, :f)"),
                          {{QStringLiteral("n"), QString::fromUtf8(name)}, {QStringLiteral("t"), QString::fromUtf8(type)},
                           {QStringLiteral("f"), flag}});
        SchemaComponent component;
        component.name = QStringLiteral("CodeTest");
        const QStringList table{QStringLiteral("Code_Test")};
        // Codes 4 and 5 get texts and 9 gets none; bFlag gets the yes/no texts.
        component.codeTexts = {CodeTexts{table, QStringLiteral("vType"), {{QStringLiteral("4"), QStringLiteral("座席")}, {QStringLiteral("5"), QStringLiteral("班长")}}},
                               CodeTexts::yesNo(table, QStringLiteral("bFlag"))};
        QVERIFY(SchemaRegistry::add(component));
        // The guard unregisters the component even when a comparison fails and returns early, so
        // later tests see no leftover code texts.
        const auto unregister = qScopeGuard([] { SchemaRegistry::remove(QStringLiteral("CodeTest")); });

        TListModel model;
        model.setSource(conn.get(), QStringLiteral("Code_Test"), QStringLiteral("iNo"));
        const auto shown = [&model](const QString &search) {
            model.setSearchText(search);
            model.reload();
            QStringList rows;
            for (int r = 0; r < model.rowCount(); ++r) {
                QStringList cells;
                // Column 0 is the iNo key and is skipped; cells are joined with "|" so each row
                // compares as one string.
                for (int c = 1; c < model.columnCount(); ++c)
                    cells << model.data(model.index(r, c)).toString();
                rows << cells.join(QLatin1Char('|'));
            }
            return rows;
        };
        const QStringList all{QStringLiteral("甲|座席|是"), QStringLiteral("乙|班长|否"), QStringLiteral("丙|9|是")};
        // Each case gives a search text and the rows it must show. A shown text ("班长", a prefix
        // "座", the flag text "是") finds its rows, as does a stored code with no text ("9") or a
        // plain name. "否认" finds nothing, because no shown text contains the whole search.
        const struct {
            const char *search;
            QStringList rows;
        } cases[] = {
            {"", all},
            {"班长", {all.at(1)}},
            {"座", {all.at(0)}},
            {"是", {all.at(0), all.at(2)}},
            {"9", {all.at(2)}},
            {"乙", {all.at(1)}},
            {"否认", {}},
        };
        for (const auto &c : cases) {
            const QString search = QString::fromUtf8(c.search);
            QCOMPARE(shown(search), c.rows);
            // The statement handed to other modules finds the same rows.
            QCOMPARE(conn->OpenQuery(model.statementText())->RecordCount(), c.rows.size());
        }
    }

    // The whole life of a document: list, editor by link, refused and accepted saves with a new
    // number, editing, a refused and an accepted delete.
    void editorLifecycle()
    {
        // A fresh list sees no rows, since init emptied Test_Order.
        auto *list = new TTestOrderListFm;
        list->InitForm();
        QCOMPARE(list->ListPanel->Model->totalCount(), 0);

        // New opens the editor through its link, so the window comes from the services object and
        // not from this test.
        list->BtnNew->trigger();
        auto *editor = dynamic_cast<TTestOrderFm *>(m_services->lastOpenedWindow());
        QVERIFY(editor);
        QVERIFY(editor->IsEditing());
        QVERIFY(!editor->DocExists);
        // The kind combo must already hold items when the editor opens.
        QVERIFY(child<QComboBox>(editor, "ComboKind")->count() > 0); // items from the dictionary

        // The first save has no topic, so it is refused with a warning. Nothing is written, and
        // the editor stays in edit mode.
        editor->BtnSave->trigger();
        QVERIFY(saw(QStringLiteral("warning: 主题不能为空！")));
        QCOMPARE(count(), 0);
        QVERIFY(editor->IsEditing());

        child<QLineEdit>(editor, "EditTopic")->setText(QStringLiteral("采购办公用品"));
        child<QLineEdit>(editor, "EditAmount")->setText(QStringLiteral("1,250.5"));
        child<QComboBox>(editor, "ComboKind")->setCurrentIndex(1);
        child<QCheckBox>(editor, "CheckUrgent")->setChecked(true);
        child<QRadioButton>(editor, "RadioLevel2")->setChecked(true);
        child<TDateTimeEdit>(editor, "DateOrder")->SetValue(QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
        child<QPlainTextEdit>(editor, "MemoText")->setPlainText(QStringLiteral("备注内容"));
        QVERIFY(editor->StatusBar->currentMessage().isEmpty()); // a refused save confirms nothing
        editor->BtnSave->trigger();
        QVERIFY(editor->DocExists);
        // The status text confirms a save only after it succeeds, giving the new document number.
        QCOMPARE(editor->StatusBar->currentMessage(), QStringLiteral("已保存，编号：%1").arg(editor->DocNo));
        QVERIFY(!editor->IsEditing());
        // Numbering was reset in init, so the first code is CS0001.
        QCOMPARE(editor->Code, QStringLiteral("CS0001"));
        auto stored = row(editor->DocNo);
        QCOMPARE(stored->RecordCount(), 1);
        QCOMPARE(stored->FieldByName(QStringLiteral("vCode")).AsString(), QStringLiteral("CS0001"));
        QCOMPARE(stored->FieldByName(QStringLiteral("fAmount")).AsFloat(), 1250.5);
        QCOMPARE(stored->FieldByName(QStringLiteral("vKind")).AsString(), child<QComboBox>(editor, "ComboKind")->currentText());
        QCOMPARE(stored->FieldByName(QStringLiteral("bUrgent")).AsBoolean(), true);
        QCOMPARE(stored->FieldByName(QStringLiteral("vLevel")).AsString(), QStringLiteral("重要"));
        QCOMPARE(stored->FieldByName(QStringLiteral("dDate")).AsDate(), QDate(2024, 5, 6));
        QCOMPARE(stored->FieldByName(QStringLiteral("vMemo")).AsString(), QStringLiteral("备注内容"));
        // vCreator comes from the signed-in session's user.
        QCOMPARE(stored->FieldByName(QStringLiteral("vCreator")).AsString(), QStringLiteral("tester"));
        // The list heard of the save.
        QCOMPARE(list->ListPanel->Model->totalCount(), 1);
        const qint64 key = editor->DocNo;

        // Edit from the list: a new editor window, in edit state, showing the stored values.
        list->BtnEdit->trigger();
        auto *second = dynamic_cast<TTestOrderFm *>(m_services->lastOpenedWindow());
        QVERIFY(second && second != editor);
        QVERIFY(second->IsEditing());
        QCOMPARE(child<QLineEdit>(second, "EditTopic")->text(), QStringLiteral("采购办公用品"));
        QVERIFY(child<QCheckBox>(second, "CheckUrgent")->isChecked());
        QVERIFY(child<QRadioButton>(second, "RadioLevel2")->isChecked());
        child<QLineEdit>(second, "EditTopic")->setText(QStringLiteral("采购打印纸"));
        second->BtnSave->trigger();
        stored = row(key);
        QCOMPARE(stored->FieldByName(QStringLiteral("vTopic")).AsString(), QStringLiteral("采购打印纸"));
        // Saving an edit keeps the existing code; only new documents take a number.
        QCOMPARE(stored->FieldByName(QStringLiteral("vCode")).AsString(), QStringLiteral("CS0001"));

        // Delete through the list: the editor's check refuses (amount over 1000) before asking.
        list->BtnDelete->trigger();
        QVERIFY(saw(QStringLiteral("warning: 金额超过1000的单据不能删除！")));
        QCOMPARE(count(), 1);

        // The amount is lowered so the editor's check lets the delete reach the question.
        m_conn->ExecSQL(QStringLiteral("UPDATE Test_Order SET fAmount = 10"));
        m_dialogs->clearLines();
        m_dialogs->addAnswer(BatchDialogs::No);
        list->BtnDelete->trigger();
        // The question must name the document number. The expected line carries the line break as
        // the two characters \n, as the recorder writes it.
        QVERIFY(saw(QStringLiteral("question: 确定要删除当前记录吗？\\n测试单据，编号：%1").arg(key)));
        QCOMPARE(count(), 1);
        // Answers queue in order, and each question takes the next one: No keeps the row, then Yes
        // deletes it.
        m_dialogs->addAnswer(BatchDialogs::Yes);
        list->BtnDelete->trigger();
        QCOMPARE(count(), 0);
        QCOMPARE(list->ListPanel->Model->totalCount(), 0);

        // Numbering goes on.
        bool show = true;
        auto *third = new TTestOrderFm;
        // Link parameters arrive as a query string; Action=insert starts a new document, and
        // vTopic presets the topic.
        third->ApplinkInit(QStringLiteral("Action=insert&vTopic=预置主题"), show);
        QCOMPARE(child<QLineEdit>(third, "EditTopic")->text(), QStringLiteral("预置主题"));
        third->BtnSave->trigger();
        // The number keeps counting after the deleted CS0001, so this document gets CS0002.
        QCOMPARE(third->Code, QStringLiteral("CS0002"));
    }

    // Closing with unsaved changes asks; Cancel keeps the window, No drops, Yes saves.
    void closeAsksAboutChanges()
    {
        auto *editor = new TTestOrderFm;
        bool show = true;
        editor->ApplinkInit(QStringLiteral("Action=insert"), show);
        child<QLineEdit>(editor, "EditTopic")->setText(QStringLiteral("未保存"));
        QVERIFY(editor->IsModified());
        m_dialogs->addAnswer(BatchDialogs::Cancel);
        // Cancel keeps the window open, so close() returns false.
        QVERIFY(!editor->close());
        QVERIFY(saw(QStringLiteral("question: 数据已修改，是否保存？")));
        m_dialogs->addAnswer(BatchDialogs::Yes);
        // Yes saves before closing, and the row with the typed topic is now stored.
        QVERIFY(editor->close()); // deletes itself
        QCOMPARE(count(QStringLiteral(" WHERE vTopic = :t"), {{QStringLiteral("t"), QStringLiteral("未保存")}}), 1);

        auto *other = new TTestOrderFm;
        other->ApplinkInit(QStringLiteral("Action=insert"), show);
        child<QLineEdit>(other, "EditTopic")->setText(QStringLiteral("放弃"));
        m_dialogs->addAnswer(BatchDialogs::No);
        // No closes without saving, so the count stays at the one row saved above.
        QVERIFY(other->close());
        QCOMPARE(count(), 1);
    }

    // Another user changed, then deleted, the record being edited: each save is refused with the typed
    // text kept in the editor; reading the record again shows the other user's version.
    void editorKeepsTypedTextWhenOthersChangedTheRecord()
    {
        insertRows(1);
        const qint64 key = m_conn->OpenQuery(QStringLiteral("SELECT MAX(iNo) FROM Test_Order"))->FieldAt(0).AsInteger();
        const QVariantMap keyParam{{QStringLiteral("k"), key}};
        auto *editor = new TTestOrderFm;
        bool show = true;
        // KeyField opens that record, and Action=EDIT (upper case here) opens it straight into
        // edit mode.
        editor->ApplinkInit(QStringLiteral("KeyField=%1&Action=EDIT").arg(key), show);
        QVERIFY(editor->IsEditing());
        auto *topic = child<QLineEdit>(editor, "EditTopic");
        // A direct update stands for another user changing the record after the editor read it.
        m_conn->ExecSQL(QStringLiteral("UPDATE Test_Order SET vTopic = '别人改的' WHERE iNo = :k"), keyParam);
        topic->setText(QStringLiteral("我改的"));
        m_dialogs->addAnswer(BatchDialogs::No);
        // With No, the save is refused. The editor stays in edit mode with the typed text, and the
        // stored row keeps the other user's value.
        editor->BtnSave->trigger();
        QVERIFY(saw(QStringLiteral("question: 该记录已被其他用户修改，是否重新读取？")));
        QVERIFY(editor->IsEditing());
        QCOMPARE(topic->text(), QStringLiteral("我改的"));
        QCOMPARE(row(key)->FieldByName(QStringLiteral("vTopic")).AsString(), QStringLiteral("别人改的"));

        m_dialogs->addAnswer(BatchDialogs::Yes);
        // Yes reads the record again. This ends editing and shows the other user's value, and a
        // new edit then saves against that version.
        editor->BtnSave->trigger();
        QVERIFY(!editor->IsEditing());
        QCOMPARE(topic->text(), QStringLiteral("别人改的"));
        editor->BtnEdit->trigger();
        topic->setText(QStringLiteral("我改的"));
        editor->BtnSave->trigger();
        QVERIFY(!editor->IsEditing());
        QCOMPARE(row(key)->FieldByName(QStringLiteral("vTopic")).AsString(), QStringLiteral("我改的"));

        editor->BtnEdit->trigger();
        topic->setText(QStringLiteral("再改"));
        // Deleting the row under an open edit makes the next save report the delete while keeping
        // the typed text and edit mode.
        m_conn->ExecSQL(QStringLiteral("DELETE FROM Test_Order WHERE iNo = :k"), keyParam);
        m_dialogs->clearLines();
        editor->BtnSave->trigger();
        QVERIFY(saw(QStringLiteral("warning: 该记录已被其他用户删除。")));
        QVERIFY(editor->IsEditing());
        QCOMPARE(topic->text(), QStringLiteral("再改"));
        QCOMPARE(count(), 0);
    }

    // In the list-edit form, reading the record again after someone else's change shows it in the grid too.
    void listEditShowsTheRecordReadAgain()
    {
        insertRows(2);
        auto *form = new TTestOrderListEditFm;
        bool show = true;
        // Empty parameters open the form on its list.
        form->ApplinkInit(QString(), show);
        form->KELDBGridList->setCurrentRow(1);
        const qint64 key = form->DocNo;
        form->BtnEdit->trigger();
        m_conn->ExecSQL(QStringLiteral("UPDATE Test_Order SET vTopic = '别人改的' WHERE iNo = :k"), {{QStringLiteral("k"), key}});
        child<QLineEdit>(form, "EditTopic")->setText(QStringLiteral("我改的"));
        // Yes to reading again must refresh the grid row as well as the panel, with the list still
        // on the same key.
        m_dialogs->addAnswer(BatchDialogs::Yes);
        form->BtnSave->trigger();
        QVERIFY(saw(QStringLiteral("question: 该记录已被其他用户修改，是否重新读取？")));
        QCOMPARE(child<QLineEdit>(form, "EditTopic")->text(), QStringLiteral("别人改的"));
        QCOMPARE(form->ListPanel->currentKey().toLongLong(), key);
        QCOMPARE(form->DataSetList->FieldByName(QStringLiteral("vTopic")).AsString(), QStringLiteral("别人改的"));
    }

    // Deleting a record someone else deleted says so and leaves the editor as after a delete.
    void editorDeletingARecordAlreadyDeleted()
    {
        insertRows(1);
        const qint64 key = m_conn->OpenQuery(QStringLiteral("SELECT MAX(iNo) FROM Test_Order"))->FieldAt(0).AsInteger();
        auto *editor = new TTestOrderFm;
        bool show = true;
        // Without Action, the record opens for viewing, and DocExists confirms it was found.
        editor->ApplinkInit(QStringLiteral("KeyField=%1").arg(key), show);
        QVERIFY(editor->DocExists);
        m_conn->ExecSQL(QStringLiteral("DELETE FROM Test_Order"));
        m_dialogs->addAnswer(BatchDialogs::Yes);
        editor->BtnDelete->trigger();
        QVERIFY(saw(QStringLiteral("warning: 该记录已被其他用户删除。")));
        // After the warning, the editor is left as after its own delete: no document and number 0.
        // New and Save then work as usual.
        QVERIFY(!editor->DocExists);
        QCOMPARE(editor->DocNo, 0);

        editor->BtnNew->trigger();
        child<QLineEdit>(editor, "EditTopic")->setText(QStringLiteral("新记录"));
        editor->BtnSave->trigger();
        QVERIFY(editor->DocExists);
        QCOMPARE(count(), 1);
    }

    // The panel follows the grid; saving and deleting keep list and panel together.
    void listEditFollowsGrid()
    {
        insertRows(3);
        auto *form = new TTestOrderListEditFm;
        bool show = true;
        // The form starts on the list, with New enabled and the panel read-only until Edit.
        form->ApplinkInit(QString(), show); // opens on the list, not on a new row
        QVERIFY(form->BtnNew->isEnabled());
        QCOMPARE(form->ListPanel->Model->totalCount(), 3);
        form->KELDBGridList->setCurrentRow(1);
        // Grid row 1 is the second inserted row, topic 主题0001; the panel follows the grid's
        // current row.
        QCOMPARE(child<QLineEdit>(form, "EditTopic")->text(), QStringLiteral("主题0001"));
        QVERIFY(child<QLineEdit>(form, "EditTopic")->isReadOnly());
        const qint64 key = form->DocNo;

        form->BtnEdit->trigger();
        child<QLineEdit>(form, "EditTopic")->setText(QStringLiteral("改过的主题"));
        form->BtnSave->trigger();
        QCOMPARE(row(key)->FieldByName(QStringLiteral("vTopic")).AsString(), QStringLiteral("改过的主题"));
        // After a save, the list stays on the saved key, and its dataset row shows the new topic.
        QCOMPARE(form->ListPanel->currentKey().toLongLong(), key);
        QCOMPARE(form->DataSetList->FieldByName(QStringLiteral("vTopic")).AsString(), QStringLiteral("改过的主题"));

        // Moving away from typed changes asks: Cancel stays on the row, No drops the changes.
        form->BtnEdit->trigger();
        child<QLineEdit>(form, "EditTopic")->setText(QStringLiteral("还没保存"));
        // Moving the grid with unsaved changes asks first; Cancel keeps both the row and the typed
        // text.
        m_dialogs->addAnswer(BatchDialogs::Cancel);
        form->KELDBGridList->setCurrentRow(0);
        QCOMPARE(form->ListPanel->currentKey().toLongLong(), key);
        QCOMPARE(child<QLineEdit>(form, "EditTopic")->text(), QStringLiteral("还没保存"));
        // No drops the typed text and moves to row 0; the stored topic keeps the earlier save.
        m_dialogs->addAnswer(BatchDialogs::No);
        form->KELDBGridList->setCurrentRow(0);
        QCOMPARE(child<QLineEdit>(form, "EditTopic")->text(), QStringLiteral("主题0000"));
        QCOMPARE(row(key)->FieldByName(QStringLiteral("vTopic")).AsString(), QStringLiteral("改过的主题"));

        form->BtnNew->trigger();
        QVERIFY(child<QLineEdit>(form, "EditTopic")->text().isEmpty());
        child<QLineEdit>(form, "EditTopic")->setText(QStringLiteral("新条目"));
        child<QLineEdit>(form, "EditAmount")->setText(QStringLiteral("5000"));
        form->BtnSave->trigger();
        QCOMPARE(count(), 4);
        // The list moves to the newly saved row, whose key is DocNo.
        QCOMPARE(form->ListPanel->currentKey().toLongLong(), form->DocNo);

        // An amount of 5000 is over the limit, so the delete is refused with a warning.
        form->BtnDelete->trigger();
        QVERIFY(saw(QStringLiteral("warning: 金额超过1000的单据不能删除！")));
        QCOMPARE(count(), 4);

        // Row 0 has amount 10, so after Yes the delete goes through and both the table and the
        // list drop to 3.
        form->KELDBGridList->setCurrentRow(0);
        m_dialogs->addAnswer(BatchDialogs::Yes);
        form->BtnDelete->trigger();
        QCOMPARE(count(), 3);
        QCOMPARE(form->ListPanel->Model->totalCount(), 3);
    }

    // Sign-off writes state, signer and date; a signed record is neither changed nor deleted.
    void flowSignsAndListsAttachments()
    {
        // The attachments come from the document module's table; this test stands in for the module
        // with the columns the page reads.
        m_conn->ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS Doc_FTP (") + m_conn->dialect().autoKeyColumn(QStringLiteral("iNo"))
                        + QStringLiteral(", vTableName VARCHAR(100), iCustomerNo INTEGER, vFileName VARCHAR(200))"));
        m_conn->ExecSQL(QStringLiteral("CREATE VIEW IF NOT EXISTS View_Doc_FTP AS SELECT iNo, vTableName, iCustomerNo, vFileName FROM Doc_FTP"));
        auto *form = new TTestOrderFlowFm;
        bool show = true;
        form->ApplinkInit(QStringLiteral("Action=insert"), show);
        // Signing is disabled until the document has been saved.
        QVERIFY(!form->BtnSign->isEnabled());
        child<QLineEdit>(form, "EditTopic")->setText(QStringLiteral("请假申请"));
        form->BtnSave->trigger();
        QVERIFY(form->DocExists);
        QVERIFY(form->BtnSign->isEnabled());

        // Yes confirms signing, which writes state, signer (the session user) and a date.
        m_dialogs->addAnswer(BatchDialogs::Yes);
        form->BtnSign->trigger();
        auto stored = row(form->DocNo);
        QCOMPARE(stored->FieldByName(QStringLiteral("vSignState")).AsString(), QStringLiteral("已审批"));
        QCOMPARE(stored->FieldByName(QStringLiteral("vSigner")).AsString(), QStringLiteral("tester"));
        QVERIFY(!stored->FieldByName(QStringLiteral("dSignDate")).IsNull());
        QVERIFY(form->IsSigned());

        // Edit and Delete are both refused with warnings on a signed document, and the row stays.
        form->BtnEdit->trigger();
        QVERIFY(saw(QStringLiteral("warning: 单据已审批，不能修改！")));
        QVERIFY(!form->IsEditing());
        form->BtnDelete->trigger();
        QVERIFY(saw(QStringLiteral("warning: 单据已审批，不能删除！")));
        QCOMPARE(count(), 1);

        // Signing again with Yes reverses it: the state goes back and the signer is cleared.
        m_dialogs->addAnswer(BatchDialogs::Yes);
        form->BtnSign->trigger();
        stored = row(form->DocNo);
        QCOMPARE(stored->FieldByName(QStringLiteral("vSignState")).AsString(), QStringLiteral("未审批"));
        QVERIFY(stored->FieldByName(QStringLiteral("vSigner")).IsNull());

        // Documents attached to this record, and only those, show on the attachments page.
        for (const QString &owner : {QString::number(form->DocNo), QStringLiteral("999")})
            m_conn->ExecSQL(QStringLiteral("INSERT INTO Doc_FTP (vTableName, iCustomerNo, vFileName) VALUES ('Test_Order', :o, 'a.doc')"),
                            {{QStringLiteral("o"), owner}});
        // Only the attachment whose owner is this document's number shows.
        form->RefreshFTPData();
        QCOMPARE(form->DataSetFTP->RecordCount(), 1);
        QCOMPARE(form->DataSetFTP->FieldByName(QStringLiteral("vFileName")).AsString(), QStringLiteral("a.doc"));
    }

    // The overview's tiles come from its ini file and open their links.
    void centreTilesOpenLinks()
    {
        // The ini file goes in the global parameter folder; ResetMemini makes the next read see
        // the new file.
        QFile ini(TGlobal::GetInstance().sParDir + QStringLiteral("TestCentre.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[TestItems]\n单据列表=app://TestOrderList,find\n新建单据=app://TestOrder?Action=insert\n说明=不是链接\n");
        ini.close();
        TGlobal::GetInstance().ResetMemini();
        insertRows(2);
        auto *centre = new TTestOrderCentreFm;
        centre->InitForm();
        QCOMPARE(centre->ItemButtons.size(), 2);
        QCOMPARE(centre->ItemButtons.at(0)->text(), QStringLiteral("单据列表"));
        QCOMPARE(centre->ListPanel->Model->totalCount(), 2);
        // The second tile's link carries Action=insert, so the editor it opens is already in edit
        // mode.
        centre->ItemButtons.at(1)->click();
        auto *editor = dynamic_cast<TTestOrderFm *>(m_services->lastOpenedWindow());
        QVERIFY(editor);
        QVERIFY(editor->IsEditing());
    }

    // Export hands the list's statement to the export link when it exists, else writes the visible
    // columns to a file. What the user typed to search stays a bound value: a list being searched is
    // exported here, so that "$" or "##" in the text cannot change the statement the export runs.
    void exportHandsOverOrWrites_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("rows");
        // Each row gives a search text and how many rows it finds. "主题001" finds 10 of the 30. The
        // texts with a quote, "$Table=x" or "##" each match only the one extra row inserted for
        // them.
        QTest::newRow("plain text") << QStringLiteral("主题001") << 10;
        QTest::newRow("note mark in quotes") << QStringLiteral("引号'$Table=x") << 1;
        QTest::newRow("line mark") << QStringLiteral("a##b") << 1;
    }

    void exportHandsOverOrWrites()
    {
        QFETCH(QString, search);
        QFETCH(int, rows);
        insertRows(30);
        // The quote, "$" and "##" in these topics are what the searched export must carry as plain
        // values.
        m_conn->ExecSQL(QStringLiteral("INSERT INTO Test_Order (vCode, vTopic, fAmount) VALUES ('D1', :t, 1)"),
                        {{QStringLiteral("t"), QStringLiteral("有引号'$Table=x")}});
        m_conn->ExecSQL(QStringLiteral("INSERT INTO Test_Order (vCode, vTopic, fAmount) VALUES ('D2', 'a##b', 1)"));
        auto *list = new TTestOrderListFm;
        list->InitForm();
        list->ListPanel->EditSearch->setText(search);
        list->ListPanel->search();
        QCOMPARE(list->ListPanel->Model->totalCount(), rows);

        const QString path = m_db.folder() + QStringLiteral("/export.csv");
        // Each export removes the old file, queues the path for the save dialog, and triggers
        // Export. It reads the file back as UTF-8 without the byte-order mark, split on CRLF
        // lines.
        const auto exportedLines = [&] {
            QFile::remove(path);
            m_dialogs->addFile(path);
            list->BtnExport->trigger();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return QStringList();
            return QString::fromUtf8(file.readAll()).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        };
        QStringList lines = exportedLines();
        // The file holds a header line plus one line per row found. The header starts with the
        // visible captions, and the hidden vMemo is left out.
        QCOMPARE(lines.size(), rows + 1);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("序号,编号,主题")));
        QVERIFY(!lines.at(0).contains(QStringLiteral("vMemo")));

        // Registering the export link stays in effect for later data rows. For those rows, the
        // first export already finds the link, and a searched list still does not hand its
        // statement to it.
        registerEntry(*m_services, "系统管理.通用导出", formClass<TRecordingTarget>("TRecordingTarget", ClassDescriptor::Form), "XLSExport");
        TRecordingTarget::lastParams.clear();
        lines = exportedLines();
        // While the list is searched, nothing reaches the link; the file is written as before.
        QVERIFY2(TRecordingTarget::lastParams.isEmpty(), qPrintable(TRecordingTarget::lastParams));
        QCOMPARE(lines.size(), rows + 1);

        list->ListPanel->EditSearch->clear();
        list->ListPanel->search();
        list->BtnExport->trigger();
        // With no search, the statement goes to the link in its SQLExport parameter, together with
        // a $Table mark for Test_Order.
        const QString sql = ApplinkParams(TRecordingTarget::lastParams).value(QStringLiteral("SQLExport"));
        QVERIFY(sql.contains(QStringLiteral("$Table=Test_Order")));
        // Turning "##" back into line breaks makes the statement runnable. It returns all 32 rows:
        // 30 inserted plus the two extra rows.
        auto all = m_conn->OpenQuery(QString(sql).replace(QStringLiteral("##"), QStringLiteral("\n")));
        QCOMPARE(all->RecordCount(), 32);
    }
};

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
