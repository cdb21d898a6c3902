// User picker, tree drop-down and lookup edit over a real SQLite file.

#include "basalt/comboboxitems.h"
#include "basalt/connection.h"
#include "basalt/dialogs.h"
#include "basalt/global.h"
#include "basalt/widgets/kelsuperedit.h"
#include "basalt/widgets/searchdlg.h"
#include "basalt/widgets/treecombobox.h"
#include "mariadbserver.h"
#include "signedinsession.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using namespace tavro;

namespace {

using User = TUtils_SearchDlg::User;
using Item = TKELSuperEdit::Item;

// Flattens users into "login|name|department" entries joined by ';' and appends '?' to any entry
// whose known flag is false, so a single string comparison checks order, every field and
// resolution at once. For example, an unresolved "ghost" with no name or department becomes
// "ghost||?".
QString describe(const QList<User> &users)
{
    QStringList out;
    for (const User &u : users)
        out << u.login + QLatin1Char('|') + u.name + QLatin1Char('|') + u.department + (u.known ? "" : "?");
    return out.join(QLatin1Char(';'));
}

// "code:parent,..." (parent may be empty)
QList<TTreeComboBox::Row> rowsFrom(const QString &spec)
{
    QList<TTreeComboBox::Row> rows;
    // SkipEmptyParts drops empty entries, such as the one after a trailing comma. An entry like
    // ":1" still yields a row, with an empty code.
    for (const QString &entry : spec.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        // Each row is {code, display name, parent}, and the name is a fixed prefix plus the code.
        // When ":parent" is missing, parts.value(1) returns an empty string, which means top
        // level: "11:1" gives parent "1", while "2:" and "2" both give an empty parent.
        rows.append({parts.value(0), QStringLiteral("名") + parts.value(0), parts.value(1)});
    }
    return rows;
}

} // namespace

// One SQLite database and one signed-in session are built in initTestCase and shared by every
// slot. A slot that changes rows, such as superEditListAndValue, has to put them back before it
// returns, or later slots see the change.
class TestWidgets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void parseUsers_data();
    void parseUsers();
    void loadUsersSkipsDisabledAndNamesDepartments();
    void resolvePreset_data();
    void resolvePreset();
    void getUsersInBatchConfirmsResolvedPreset_data();
    void getUsersInBatchConfirmsResolvedPreset();
    void pickerSearchAndChoice();

    void buildTree_data();
    void buildTree();
    void treeComboFromQueryKeepsText();
    void comboItemsFromQueryReplaceOldOnes();
    void treeComboPopupChoosesInnerNode();

    void filterItems_data();
    void filterItems();
    void superEditListAndValue();
    void superEditDropDownButtons();
    void superEditBadFieldReportsOnce();

    void sameReadsOnMariaDb();

private:
    // Declared first so it is destroyed last, after m_db has closed the file that lives inside it.
    QTemporaryDir m_dir;
    std::unique_ptr<SqlConnection> m_db;
    std::unique_ptr<test::SignedInSession> m_session;
    // Installed as the global Dialogs, so dialogs and errors the widgets raise are recorded here
    // instead of shown. Slots read its lines and error count.
    BatchDialogs *m_dialogs = nullptr;
};

namespace {

// The departments and users every test reads, in a fresh database behind url.
std::unique_ptr<SqlConnection> makeDatabase(const QString &url)
{
    // The same schema and rows go to SQLite and MariaDB. autoKeyColumn lets each dialect declare
    // its own auto-numbered iNo, and the tests rely on iNo following insert order (the fourth
    // department gets 4).
    auto db = SqlConnection::open(url);
    const Dialect &d = db->dialect();
    db->ExecSQL(QStringLiteral("CREATE TABLE Dic_Department (%1, vDepartCode VARCHAR(50), vDepartment VARCHAR(100), "
                               "vParentCode VARCHAR(50), iOrder INTEGER)").arg(d.autoKeyColumn(QStringLiteral("iNo"))));
    db->ExecSQL(QStringLiteral("CREATE TABLE Sys_User (%1, vLogin VARCHAR(50), vName VARCHAR(50), "
                               "vDepartCode VARCHAR(50), bDisabled BOOLEAN)").arg(d.autoKeyColumn(QStringLiteral("iNo"))));
    // Rows are code, name, parent code and sort order. Codes nest by prefix (01, 0101, 010101), an
    // empty parent marks a top-level department, and iOrder is what kDepartmentTreeSql sorts by.
    const QList<QVariantList> departments = {
        {"01", "总部", "", 1}, {"0101", "研发部", "01", 2}, {"010101", "测试组", "0101", 3}, {"0102", "财务部", "01", 4},
        {"02", "华东分公司", "", 5}};
    for (const QVariantList &r : departments) {
        db->ExecSQL(QStringLiteral("INSERT INTO Dic_Department (vDepartCode, vDepartment, vParentCode, iOrder) "
                                   "VALUES (:c, :n, :p, :o)"),
                    {{"c", r[0]}, {"n", r[1]}, {"p", r[2]}, {"o", r[3]}});
    }
    // "wang" points at department 99, which has no row, and has a NULL disabled flag. "old" is
    // disabled. "zhang" and "zhao" share one display name, which makes resolving that bare name
    // ambiguous.
    const QList<QVariantList> users = {{"zhang", "张三", "0101", 0}, {"li", "李四", "0102", 0},
                                       {"wang", "王五", "99", QVariant()}, {"old", "老员工", "01", 1},
                                       {"zhao", "张三", "02", 0}};
    for (const QVariantList &r : users) {
        db->ExecSQL(QStringLiteral("INSERT INTO Sys_User (vLogin, vName, vDepartCode, bDisabled) "
                                   "VALUES (:l, :n, :d, :b)"),
                    {{"l", r[0]}, {"n", r[1]}, {"d", r[2]}, {"b", r[3]}});
    }
    return db;
}

// Renders the model recursively as "text(children)" with siblings separated by spaces, reading
// only column 0; a childless node gets no parentheses. A root with one child that has one
// grandchild prints "A(B(C))".
QString describeTree(const QStandardItemModel *model, const QModelIndex &parent = {})
{
    QStringList out;
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex i = model->index(r, 0, parent);
        const QString kids = describeTree(model, i);
        out << i.data().toString() + (kids.isEmpty() ? QString() : QLatin1Char('(') + kids + QLatin1Char(')'));
    }
    return out.join(QLatin1Char(' '));
}

// Ordering by iOrder returns each parent before its children here. buildTree_data shows that the
// tree builder also copies with the reverse order.
const char kDepartmentTreeSql[] = "SELECT vDepartCode, vDepartment, vParentCode FROM Dic_Department ORDER BY iOrder";

} // namespace

void TestWidgets::initTestCase()
{
    // Stop before any database path is built in a directory that could not be created.
    QVERIFY(m_dir.isValid());
    // The URL names the dialect, in the same form createDatabase returns in sameReadsOnMariaDb.
    m_db = makeDatabase(QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("w.db")));
    m_session = std::make_unique<test::SignedInSession>(m_db.get());
    m_dialogs = new BatchDialogs;
    // Silences the console echo of recorded lines; the recorded lines themselves are still kept
    // for the slots to read.
    m_dialogs->setEcho(false);
    Dialogs::install(m_dialogs);
}

void TestWidgets::cleanupTestCase()
{
    // The session was built over m_db.get(), so it is torn down explicitly while the connection
    // still exists.
    m_session.reset();
}

// ---- user picker

void TestWidgets::parseUsers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parsed");
    QTest::addColumn<QString>("formatted");
    // Empty text parses to no users and formats back to empty.
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("two") << "zhang|张三;li|李四" << "zhang|张三|;li|李四|" << "zhang|张三;li|李四";
    // Blanks around fields are trimmed and empty or blank entries dropped. An entry without a bar
    // gets an empty name, and formatting then leaves out the bar, so "li||" prints as "li".
    QTest::newRow("blanks and empty entries") << " zhang | 张三 ;; ;li" << "zhang|张三|;li||" << "zhang|张三;li";
    // Only the first bar splits the login off, so "a|b|c" has login "a" and name "b|c".
    QTest::newRow("name keeps later bars") << "a|b|c" << "a|b|c|" << "a|b|c";
}

void TestWidgets::parseUsers()
{
    QFETCH(QString, text);
    QFETCH(QString, parsed);
    QFETCH(QString, formatted);
    // Parsing does not look anything up, yet none of the expected strings carries '?', so parsed
    // users count as known.
    const QList<User> users = TUtils_SearchDlg::parseUsers(text);
    QCOMPARE(describe(users), parsed);
    QCOMPARE(TUtils_SearchDlg::formatUsers(users), formatted);
}

// The expected users come back sorted by login (li, wang, zhang, zhao), not in insert order.
void TestWidgets::loadUsersSkipsDisabledAndNamesDepartments()
{
    // Disabled "old" is left out; a NULL flag counts as active; an unknown department shows its code.
    QCOMPARE(describe(TUtils_SearchDlg::loadUsers(*m_db)),
             QStringLiteral("li|李四|财务部;wang|王五|99;zhang|张三|研发部;zhao|张三|华东分公司"));
}

void TestWidgets::resolvePreset_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QString>("resolved");
    // Logins match regardless of case, and the stored name replaces the one written in the preset.
    QTest::newRow("login gets stored name") << "ZHANG|旧名字" << false << "zhang|张三|研发部";
    QTest::newRow("single keeps first") << "li;zhang" << false << "li|李四|财务部";
    // "LI" repeats "li" with different case and is dropped; the first occurrence fixes the
    // position.
    QTest::newRow("multi keeps order, drops repeats") << "li;zhang|张三;LI|李四" << true
                                                      << "li|李四|财务部;zhang|张三|研发部";
    QTest::newRow("bare unique name") << "李四" << true << "li|李四|财务部";
    // Two active users carry this name, so it is kept as given, unresolved.
    QTest::newRow("ambiguous name stays unknown") << "张三" << true << "张三||?";
    // loadUsers leaves disabled users out, so "old" cannot be found and keeps its preset name;
    // "ghost" has no user row at all.
    QTest::newRow("disabled user kept as unknown") << "old|老员工;ghost" << true << "old|老员工|?;ghost||?";
}

void TestWidgets::resolvePreset()
{
    QFETCH(QString, preset);
    QFETCH(bool, multi);
    QFETCH(QString, resolved);
    QCOMPARE(describe(TUtils_SearchDlg::resolvePreset(TUtils_SearchDlg::loadUsers(*m_db), preset, multi)), resolved);
}

void TestWidgets::getUsersInBatchConfirmsResolvedPreset_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QString>("result");
    // The result lists "login|name" without the department.
    QTest::newRow("single login") << "zhang" << false << "zhang|张三";
    QTest::newRow("empty") << "" << true << "";
    // Unknown entries come first so a person sees them; known ones follow in login order.
    QTest::newRow("multi with unknown") << "zhang|张三;ghost|幽灵;li" << true << "ghost|幽灵;li|李四;zhang|张三";
}

void TestWidgets::getUsersInBatchConfirmsResolvedPreset()
{
    QFETCH(QString, preset);
    QFETCH(bool, multi);
    QFETCH(QString, result);
    // Clears earlier lines so the comparison below sees only the dialog this call opens.
    m_dialogs->clearLines();
    QString text = preset;
    QVERIFY(TUtils_SearchDlg::GetUsers(nullptr, multi, text));
    QCOMPARE(text, result);
    // The picker dialog opens exactly once even for an empty preset, and with the batch dialogs
    // installed it returns true without a person.
    QCOMPARE(m_dialogs->lines(), QStringList{QStringLiteral("dialog: 选择用户")});
}

void TestWidgets::pickerSearchAndChoice()
{
    const QList<User> users = TUtils_SearchDlg::loadUsers(*m_db);
    {
        TUtils_SearchDlg single(users, false, QString());
        QVERIFY(single.selectedUsers().isEmpty());
        // The widgets are found by object name, so renaming EditSearch or ListUsers in the dialog
        // breaks these lookups.
        auto *search = single.findChild<QLineEdit *>(QStringLiteral("EditSearch"));
        search->insert(QStringLiteral("财务")); // typed: Chinese text cannot go through key clicks
        // The search text also matches department names: "财务" hits only li's department, and in
        // single mode the lone match becomes the result.
        QCOMPARE(single.resultText(), QStringLiteral("li|李四"));
        search->clear();
        QTest::keyClicks(search, QStringLiteral("nobody"));
        QCOMPARE(single.resultText(), QString());
    }
    {
        TUtils_SearchDlg multi(users, true, QStringLiteral("zhang|张三"));
        auto *list = multi.findChild<QTreeWidget *>(QStringLiteral("ListUsers"));
        // Four rows are the four active users; the disabled one never reaches the list.
        QCOMPARE(list->topLevelItemCount(), 4);
        multi.setSearchText(QStringLiteral("wang"));
        // Rows follow login order (li, wang, zhang, zhao), so index 1 is wang and index 2 is the
        // preset zhang.
        QCOMPARE(list->topLevelItem(1)->isHidden(), false);
        list->topLevelItem(1)->setCheckState(0, Qt::Checked);
        // A checked row hidden by the search stays chosen.
        QVERIFY(list->topLevelItem(2)->isHidden());
        // The result lists the chosen users in login order, including the hidden preset.
        QCOMPARE(multi.resultText(), QStringLiteral("wang|王五;zhang|张三"));
    }
}

// ---- tree drop-down

void TestWidgets::buildTree_data()
{
    QTest::addColumn<QString>("rows");
    // Depth counts from 0 at the top level.
    QTest::addColumn<QString>("tree"); // code@depth in display order
    QTest::newRow("plain") << "1:,11:1,12:1,2:" << "1@0 11@1 12@1 2@0";
    QTest::newRow("child before parent") << "11:1,1:" << "1@0 11@1";
    // Parent 9 has no row, so "11" becomes a root and keeps its input position ahead of "1".
    QTest::newRow("orphan becomes top") << "11:9,1:" << "11@0 1@0";
    QTest::newRow("own parent") << "1:1" << "1@0";
    // The chain a→b→c→a has no root. The first row, a, is cut loose as the root, then c (parent a)
    // gets depth 1, b (parent c) depth 2 and d (parent b) depth 3.
    QTest::newRow("cycle cut at first row") << "a:b,b:c,c:a,d:b" << "a@0 c@1 b@2 d@3";
    // The second "1" is dropped, ":1" is dropped for its empty code, and "2:1" hangs under "1".
    QTest::newRow("duplicates and empty codes dropped") << "1:,1:x,:1,2:1" << "1@0 2@1";
}

void TestWidgets::buildTree()
{
    QFETCH(QString, rows);
    QFETCH(QString, tree);
    const QList<TTreeComboBox::Node> nodes = TTreeComboBox::buildTree(rowsFrom(rows));
    QStringList out;
    for (const TTreeComboBox::Node &n : nodes) {
        out << n.row.code + QLatin1Char('@') + QString::number(n.depth);
        // Parents always come before their children.
        QVERIFY(n.parent < int(out.size()) - 1);
        if (n.parent >= 0)
            QCOMPARE(nodes[n.parent].depth, n.depth - 1);
    }
    QCOMPARE(out.join(QLatin1Char(' ')), tree);
}

void TestWidgets::treeComboFromQueryKeepsText()
{
    TTreeComboBox combo;
    // Text set before any items exist is kept by the combo.
    combo.SetText(QStringLiteral("0101|研发部"));
    // The spy starts after SetText, so it counts only what refilling emits.
    QSignalSpy changes(&combo, &QComboBox::currentTextChanged);
    combo.SetItemsBySQL(*m_db, QString::fromLatin1(kDepartmentTreeSql));
    QCOMPARE(describeTree(combo.treeModel()),
             QStringLiteral("01|总部(0101|研发部(010101|测试组) 0102|财务部) 02|华东分公司"));
    QCOMPARE(combo.Text(), QStringLiteral("0101|研发部")); // refilling keeps the text
    // Refilling emits no currentTextChanged.
    QCOMPARE(changes.count(), 0);
    // currentNode finds the node by the code before the bar, which is what lets the renamed case
    // below still match.
    QCOMPARE(combo.currentNode().data().toString(), QStringLiteral("0101|研发部"));
    QCOMPARE(combo.currentNode().parent().data().toString(), QStringLiteral("01|总部"));

    // A renamed department is still found by its code; the record's own text stays.
    combo.SetText(QStringLiteral("0102|旧财务部"));
    QCOMPARE(combo.currentNode().data().toString(), QStringLiteral("0102|财务部"));
    QCOMPARE(combo.Text(), QStringLiteral("0102|旧财务部"));
    // A department that left the tree keeps its value for the save.
    combo.SetText(QStringLiteral("77|撤销部门"));
    QVERIFY(!combo.currentNode().isValid());
    // Code and Name split the stored text at the bar even when no node matches.
    QCOMPARE(combo.Code(), QStringLiteral("77"));
    QCOMPARE(combo.Name(), QStringLiteral("撤销部门"));
    combo.SetText(QString());
    QCOMPARE(combo.Text(), QString());
}

void TestWidgets::comboItemsFromQueryReplaceOldOnes()
{
    QComboBox combo;
    combo.addItem(QStringLiteral("old"));
    SetComboboxItemsBySQL(&combo, *m_db, QStringLiteral("SELECT vDepartCode, vDepartment FROM Dic_Department WHERE vParentCode = :p ORDER BY iOrder"),
                          {{QStringLiteral("p"), QStringLiteral("01")}}, QStringLiteral("vDepartment"));
    // The earlier "old" entry is gone; only the two children of "01" remain. :p is bound from the
    // map, and item text comes from the column named last.
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.itemText(0), QStringLiteral("研发部"));
    QCOMPARE(combo.itemText(1), QStringLiteral("财务部"));
}

void TestWidgets::treeComboPopupChoosesInnerNode()
{
    QWidget window;
    auto *combo = new TTreeComboBox(&window);
    combo->SetItemsBySQL(*m_db, QString::fromLatin1(kDepartmentTreeSql));
    window.show();
    // Mouse clicks only land once the window is actually on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList changes;
    // Records every text change, so the final check proves exactly one signal per pick.
    connect(combo, &QComboBox::currentTextChanged, this, [&](const QString &t) { changes << t; });

    for (const QString &wanted : {QStringLiteral("0101|研发部"), QStringLiteral("010101|测试组")}) {
        QTest::mouseClick(combo->lineEdit(), Qt::LeftButton); // the line opens the tree
        QTreeView *tree = combo->treeView();
        QTRY_VERIFY(tree->isVisible());
        const QModelIndex node = combo->findNode(wanted);
        const QRect rect = tree->visualRect(node);
        // QTreeView gives an empty rect for a node it is not showing, so a valid rect means the
        // inner node's parents are expanded in the popup.
        QVERIFY(rect.isValid());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
        // Choosing a node closes the popup.
        QTRY_VERIFY(!tree->isVisible());
        QCOMPARE(combo->Text(), wanted);
    }
    QCOMPARE(changes, (QStringList{QStringLiteral("0101|研发部"), QStringLiteral("010101|测试组")}));

    // The arrow keys open the tree at the chosen node instead of stepping through the top level.
    QTest::keyClick(combo, Qt::Key_Down);
    QTRY_VERIFY(combo->treeView()->isVisible());
    // Opening with the arrow key lands on the chosen inner node and leaves the text unchanged.
    QCOMPARE(combo->treeView()->currentIndex().data().toString(), QStringLiteral("010101|测试组"));
    QCOMPARE(combo->Text(), QStringLiteral("010101|测试组"));
}

// ---- lookup edit

void TestWidgets::filterItems_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QList<int>>("rows");
    // Results are indexes into items; an empty search returns every row, including the one with a
    // null number.
    QTest::newRow("empty lists all") << "" << QList<int>{0, 1, 2, 3};
    QTest::newRow("part of value") << "部" << QList<int>{0, 1};
    // "it" matches "IT 组" regardless of case.
    QTest::newRow("latin ignores case") << "it" << QList<int>{2};
    // "12" matches the number of row 1 only; the numbers 1 and 3 do not contain it.
    QTest::newRow("number") << "12" << QList<int>{1};
    QTest::newRow("no match") << "无" << QList<int>{};
}

void TestWidgets::filterItems()
{
    QFETCH(QString, search);
    QFETCH(QList<int>, rows);
    const QList<Item> items = {{1, QStringLiteral("研发部")}, {12, QStringLiteral("财务部")},
                               {3, QStringLiteral("IT 组")}, {QVariant(), QStringLiteral("手工")}};
    QCOMPARE(TKELSuperEdit::filterItems(items, search), rows);
}

void TestWidgets::superEditListAndValue()
{
    TKELSuperEdit edit;
    edit.SetConnection(m_db.get());
    edit.SetListSQL(QStringLiteral("select iNo,vDepartment from Dic_Department order by iNo"));
    // The field is spelled "INO" while the query returns iNo, yet Number() still reads it below,
    // so field names match regardless of case.
    edit.SetNumberField(QStringLiteral("INO"));
    edit.SetValueField(QStringLiteral("vDepartment"));
    QCOMPARE(edit.Items().size(), 5);
    // Nothing is chosen until a value or number is selected.
    QCOMPARE(edit.ItemIndex(), -1);

    QVERIFY(edit.SelectByValue(QStringLiteral("财务部")));
    // ItemIndex counts positions in the list ordered by iNo; Number is the iNo itself, here 4.
    QCOMPARE(edit.ItemIndex(), 3);
    QCOMPARE(edit.Number().toInt(), 4);
    QVERIFY(edit.SelectByNumber(2));
    QCOMPARE(edit.Text(), QStringLiteral("研发部"));

    // A value outside the list stays as it was given.
    QVERIFY(!edit.SelectByValue(QStringLiteral("外包部")));
    QCOMPARE(edit.Text(), QStringLiteral("外包部"));
    QCOMPARE(edit.ItemIndex(), -1);
    QVERIFY(edit.Number().isNull());
    edit.clear();
    // Typing text equal to an item selects that item.
    edit.insert(QStringLiteral("总部"));
    QCOMPARE(edit.ItemIndex(), 0);

    // Refresh reads rows added since and keeps the chosen row.
    m_db->ExecSQL(QStringLiteral("INSERT INTO Dic_Department (vDepartCode, vDepartment) VALUES ('03', '新部门')"));
    edit.SelectByNumber(4);
    edit.Refresh();
    QCOMPARE(edit.Items().size(), 6);
    // Refresh re-reads the query and reselects by number, so the chosen row survives the reload.
    QCOMPARE(edit.Number().toInt(), 4);
    // Removes the row again so later slots see the original five departments.
    m_db->ExecSQL(QStringLiteral("DELETE FROM Dic_Department WHERE vDepartCode = '03'"));

    // An index outside the list leaves no text.
    edit.SetItemIndex(99);
    QCOMPARE(edit.Text(), QString());
}

void TestWidgets::superEditDropDownButtons()
{
    QWidget window;
    auto *edit = new TKELSuperEdit(&window);
    // Items are given directly, with no connection or query.
    edit->SetItemList({{1, QStringLiteral("总部")}, {2, QStringLiteral("研发部")}, {3, QStringLiteral("财务部")}});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int changes = 0;
    // Three changes are expected: the pick, the added entry and the clear.
    connect(edit, &TKELSuperEdit::Change, this, [&] { ++changes; });

    edit->showDropDown();
    QFrame *popup = edit->dropDown();
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(popup->size(), QSize(300, 200));
    auto *list = popup->findChild<QListWidget *>(QStringLiteral("ListItems"));
    // Only 财务部 contains this character, so one row remains.
    popup->findChild<QLineEdit *>(QStringLiteral("EditSearch"))->insert(QStringLiteral("务"));
    QCOMPARE(list->count(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QTRY_VERIFY(!popup->isVisible());
    QCOMPARE(edit->Text(), QStringLiteral("财务部"));
    QCOMPARE(edit->Number().toInt(), 3);

    edit->showDropDown();
    popup->findChild<QLineEdit *>(QStringLiteral("EditSearch"))->insert(QStringLiteral("外包部"));
    QCOMPARE(list->count(), 0);
    // BtnAdd appends the search text as a new item with a null number and selects it at the end,
    // index 3.
    popup->findChild<QToolButton *>(QStringLiteral("BtnAdd"))->click();
    QCOMPARE(edit->Text(), QStringLiteral("外包部"));
    QCOMPARE(edit->Items().size(), 4);
    QCOMPARE(edit->ItemIndex(), 3);
    QVERIFY(edit->Number().isNull());

    edit->showDropDown();
    // BtnClear empties the edit and closes the popup.
    popup->findChild<QToolButton *>(QStringLiteral("BtnClear"))->click();
    QVERIFY(!popup->isVisible());
    QCOMPARE(edit->Text(), QString());
    QCOMPARE(edit->ItemIndex(), -1);
    QCOMPARE(changes, 3);
}

void TestWidgets::superEditBadFieldReportsOnce()
{
    m_dialogs->clearLines();
    const int errorsBefore = m_dialogs->errorCount();
    TKELSuperEdit edit;
    edit.SetConnection(m_db.get());
    edit.SetListSQL(QStringLiteral("select iNo,vDepartment from Dic_Department"));
    // vName is not among the query's columns, so no item can be built.
    edit.SetValueField(QStringLiteral("vName"));
    QVERIFY(edit.Items().isEmpty());
    // The second call reads no further and raises no second error.
    QVERIFY(edit.Items().isEmpty());
    QCOMPARE(m_dialogs->errorCount(), errorsBefore + 1);
    // The one recorded line names the missing field.
    QVERIFY(m_dialogs->lines().value(0).contains(QStringLiteral("vName")));
}

// The statements of the picker, the tree and the lookup read the server dialect alike.
void TestWidgets::sameReadsOnMariaDb()
{
    // The macro provides server; createDatabase returns a URL that makeDatabase opens like the
    // SQLite one.
    TAVRO_REQUIRE_MARIADB(server);
    const auto db = makeDatabase(server->createDatabase(QStringLiteral("widgets")));
    // Compared against the SQLite result rather than a literal, so both dialects must agree row
    // for row.
    QCOMPARE(describe(TUtils_SearchDlg::loadUsers(*db)), describe(TUtils_SearchDlg::loadUsers(*m_db)));
    TTreeComboBox combo;
    combo.SetItemsBySQL(*db, QString::fromLatin1(kDepartmentTreeSql));
    QCOMPARE(describeTree(combo.treeModel()),
             QStringLiteral("01|总部(0101|研发部(010101|测试组) 0102|财务部) 02|华东分公司"));
    TKELSuperEdit edit;
    edit.SetConnection(db.get());
    edit.SetListSQL(QStringLiteral("select iNo,vDepartment from Dic_Department order by iNo"));
    edit.SetNumberField(QStringLiteral("iNo"));
    edit.SetValueField(QStringLiteral("vDepartment"));
    QVERIFY(edit.SelectByValue(QStringLiteral("财务部")));
    // 4 holds only if the MariaDB auto key also numbers rows from 1 in insert order.
    QCOMPARE(edit.Number().toInt(), 4);
}

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
