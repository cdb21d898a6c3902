// Which definitions a user sees, how the chosen one is found, and when a workbook counts as in use.

#include "tabulofixture.h"
#include "tabulosession.h"

#include "basalt/connection.h"
#include "basalt/global.h"
#include "mariadbserver.h"
#include "sqlitedb.h"
#include "tavro/io/fileinuse.h"
#include "tavro/io/xlsimportfm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tavro;

namespace {

// Returns the item texts in list order, so comparing with an expected list also checks the order
// in which the definitions are listed.
QStringList listed(QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

} // namespace

class TstTabuloDefinitions : public QObject {
    Q_OBJECT
private slots:
    void listsWhatTheUserMayUse_data();
    void listsWhatTheUserMayUse();
    void chosenDefinitionOnlyAmongListed();
    void handoverDisablesTheList();
    void workbookInUse();
};

// Each row gives the backend, the signed-in user, one group or none, the Code value of the link or
// none, and the definition types expected in the list, in order.
void TstTabuloDefinitions::listsWhatTheUserMayUse_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("groups");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("expected");
    // Definitions: A code "AB" users "user1,user2"; B code "ABC" users "user1, user2";
    // C code "XAB" group "测试组"; D code "AB" group "其他组,测试组"; an export definition E.
    // Every case on SQLite; the two that build SQL differently per database on MariaDB too.
    const QString sqlite = QStringLiteral("sqlite");
    const QString maria = QStringLiteral("mariadb");
    // user2 lists only A: B's entry is " user2" with a blank, C and D admit only groups, and E is
    // an export definition.
    QTest::newRow("user2 exact") << sqlite << "user2" << "" << "" << QStringList{"A"};
    // Names are matched with case, so User2 matches neither A nor B.
    QTest::newRow("other case of a name") << sqlite << "User2" << "" << "" << QStringList{};
    // A name must match a whole entry, and user is only the start of user1 and user2.
    QTest::newRow("prefix of a name") << sqlite << "user" << "" << "" << QStringList{};
    // With Code ABC only B qualifies, and its entry " user2" differs from user2, so nothing is
    // listed.
    QTest::newRow("blank after comma") << sqlite << "user2" << "" << "ABC" << QStringList{};
    // The group alone admits a user: C has it as its only group and D as its second entry. E has
    // it too but exports, so it stays out.
    QTest::newRow("group lets a user in") << sqlite << "nobody" << "测试组" << "" << QStringList{"C", "D"};
    // The code filters by its start, so AB and ABC pass and XAB is dropped although it contains
    // AB. user1 admits A and B, the group admits D, and E stays out as an export definition.
    QTest::newRow("code prefix") << sqlite << "user1" << "测试组" << "AB" << QStringList{"A", "B", "D"};
    // The percent sign is taken literally, not as a wildcard, so no code matches A% and the list
    // is empty.
    QTest::newRow("code with a pattern character") << sqlite << "user1" << "测试组" << "A%" << QStringList{};
    QTest::newRow("mariadb: code prefix") << maria << "user1" << "测试组" << "AB" << QStringList{"A", "B", "D"};
    QTest::newRow("mariadb: other case of a name") << maria << "User2" << "" << "" << QStringList{};
}

void TstTabuloDefinitions::listsWhatTheUserMayUse()
{
    QFETCH(QString, user);
    QFETCH(QString, groups);
    QFETCH(QString, code);
    QFETCH(QStringList, expected);
    TAVRO_OPEN_BACKEND(db, conn);
    test::createPersonTable(*conn);
    // Adds one definition. kind defaults to the import receipt type, so only E gets the export
    // type and must never appear in the import form's list.
    const auto def = [&](const char *type, const char *c, const char *users, const char *grp, const char *kind = "导入") {
        test::addDefinition(*conn, {{"vType", QString::fromUtf8(type)},
                                    {"vCode", QString::fromUtf8(c)},
                                    {"vAllowedUsers", QString::fromUtf8(users)},
                                    {"vAllowedGroups", QString::fromUtf8(grp)},
                                    {"vReceiptType", QString::fromUtf8(kind)}});
    };
    def("A", "AB", "user1,user2", "");
    def("B", "ABC", "user1, user2", "");
    def("C", "XAB", "", "测试组");
    def("D", "AB", "", "其他组,测试组");
    def("E", "AB", "user1,user2", "测试组", "导出");
    test::Session session(*conn);
    // The user and groups are set after the session is created and before ApplinkInit builds the
    // list.
    TGlobal::GetInstance().CurrentUserName = user;
    // An empty groups column gives no groups at all rather than one empty group name.
    TGlobal::GetInstance().CurrentUserGroups = groups.isEmpty() ? QStringList() : QStringList{groups};

    TXLSImportFm form;
    bool show = true;
    // An empty code passes a null parameter string, so no Code filter applies; otherwise the link
    // reads, for example, Code=AB.
    form.ApplinkInit(code.isEmpty() ? QString() : QStringLiteral("Code=") + code, show);
    QCOMPARE(listed(form.ComboType), expected);
    // Exactly one allowed definition is preselected; more leave the choice to the user.
    QCOMPARE(form.ComboType->currentText(), expected.size() == 1 ? expected.first() : QString());
}

void TstTabuloDefinitions::chosenDefinitionOnlyAmongListed()
{
    test::SqliteDb file;
    auto conn = SqlConnection::open(file.url());
    test::createPersonTable(*conn);
    // mine is given no restriction here, while secret admits only members of 财务部, which the
    // signed-in user is expected not to be.
    test::addDefinition(*conn, {{"vType", "mine"}});
    test::addDefinition(*conn, {{"vType", "secret"}, {"vAllowedGroups", "财务部"}});
    test::Session session(*conn);
    TXLSImportFm form;
    bool show = true;
    form.ApplinkInit(QString(), show);
    QVERIFY(show);
    // Typing the name of an unlisted definition does not find it, so the choice is limited to the
    // listed ones.
    form.ComboType->setEditText(QStringLiteral("secret"));
    QVERIFY(!form.findDefinition());
    // The lookup matches with case: Mine does not find mine.
    form.ComboType->setEditText(QStringLiteral("Mine"));
    QVERIFY(!form.findDefinition());
    form.ComboType->setEditText(QStringLiteral("mine"));
    QVERIFY(form.findDefinition());
    // The table was not given above, so T_Person comes from the fixture's default definition row.
    QCOMPARE(form.definitionValue(QStringLiteral("vTable")), QStringLiteral("T_Person"));
}

void TstTabuloDefinitions::handoverDisablesTheList()
{
    test::SqliteDb file;
    auto conn = SqlConnection::open(file.url());
    test::createPersonTable(*conn);
    test::addDefinition(*conn, {});
    // The clearing option is on, so the checkbox hidden in the first block is due to the hand-over
    // link alone.
    test::setOption(*conn, QStringLiteral("ImportClear"), QStringLiteral("是"));
    test::Session session(*conn);
    {
        // Each form lives in its own block and is destroyed before the next one is built.
        TXLSImportFm form;
        bool show = true;
        // A DSID link hands over a dataset: the type list is disabled and stays empty.
        form.ApplinkInit(QStringLiteral("DSID=3"), show);
        QVERIFY(!form.ComboType->isEnabled());
        QCOMPARE(form.ComboType->count(), 0);
        QVERIFY(form.CheckBoxClear->isHidden());
    }
    {
        TXLSImportFm form;
        bool show = true;
        form.ApplinkInit(QString(), show);
        QVERIFY(!form.CheckBoxClear->isHidden());
    }
    {
        TXLSImportFm form;
        bool show = true;
        // Condition=NoClear hides the clearing checkbox even though the option enables it.
        form.ApplinkInit(QStringLiteral("Condition=NoClear"), show);
        QVERIFY(form.CheckBoxClear->isHidden());
    }
}

void TstTabuloDefinitions::workbookInUse()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("人员.xlsx"));
    // A path that does not exist yet is not reported as in use.
    QVERIFY(!tavro::fileInUse(path));
    QVERIFY(test::writeSheet(path, {{QStringLiteral("vName")}}).isEmpty());
    // Writing the workbook and closing it leaves nothing holding it.
    QVERIFY(!tavro::fileInUse(path));

    // Another program holding the file open for writing.
    QProcess writer;
    // The shell opens the file for appending on descriptor 3, with the path passed as $0. It
    // prints ready and then replaces itself with sleep, which keeps the descriptor open.
    writer.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec 3>>\"$0\"; echo ready; exec sleep 30"), path});
    // Waiting for the ready line makes sure the file is open before the check.
    QVERIFY(writer.waitForReadyRead(5000));
    QVERIFY(tavro::fileInUse(path));
    writer.kill();
    // Waiting for the process to end releases the descriptor before the file is checked again.
    writer.waitForFinished();
    QVERIFY(!tavro::fileInUse(path));

    // Another program holding a lock on it while only reading.
    QProcess locker;
    // flock takes a shared lock on the path and then runs the shell, which prints ready once the
    // lock is held; -o closes the locking descriptor in the command.
    locker.start(QStringLiteral("/usr/bin/flock"), {QStringLiteral("-s"), QStringLiteral("-o"), path, QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                                    QStringLiteral("echo ready; exec sleep 30")});
    QVERIFY(locker.waitForReadyRead(5000));
    QVERIFY(tavro::fileInUse(path));
    locker.kill();
    locker.waitForFinished();

    // A spreadsheet program's lock file beside the workbook.
    QFile lock(dir.filePath(QStringLiteral(".~lock.人员.xlsx#")));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    QVERIFY(tavro::fileInUse(path));
}

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TstTabuloDefinitions)
#include "tst_tabulo_definitions.moc"
