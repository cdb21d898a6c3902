// The module as the host drives it: the client registered with the real services object, the
// staff forms opened by link (or made directly where a test fixes the day) over the demo company
// on SQLite and on the private MariaDB server, with the batch dialogs answering.

#include "signedinsession.h"
#include "sqlitedb.h"
#include "mariadbserver.h"

#include "tavro/hr/fmemployee.h"
#include "tavro/hr/fmhrcontract.h"
#include "tavro/hr/fmhrcontractlist.h"
#include "tavro/hr/hraddresslistfm.h"
#include "tavro/hr/hrclient.h"
#include "tavro/hr/hrempcentrefm.h"
#include "tavro/hr/staffioschema.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/forms/keldbgrid.h"
#include "basalt/schema.h"
#include "basalt/services.h"
#include "basalt/shell.h"
#include "basalt/widgets/datetimeedit.h"
#include "basalt/widgets/treecombobox.h"
#include "tavro/frame/gbk.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include "queries.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tavro;

namespace {

using test::scalar;

// Thin wrapper so the tests can read a client getter that fills a character buffer and length as a
// QString.
QString text(void (THRClient::*get)(char *, int *), THRClient *client)
{
    return test::clientText(get, client);
}

// Returns every item text in combo order, whatever the current selection is.
QStringList items(const QComboBox *combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

} // namespace

// initTestCase registers the module once for the whole class. init and cleanup frame every test so
// it starts with no messages and no open forms. Data-driven tests repeat per backend row.
class TestStaffioForms : public QObject {
    Q_OBJECT

private:
    // Owned by the test object through its parent, and the target of every openLink call.
    HostServices *m_services = nullptr;
    // Installed as the global dialogs object. addressListWarnsUnderItsTitle replaces it, so always
    // read messages through this pointer.
    BatchDialogs *m_dialogs = nullptr;
    THRClient *m_client = nullptr;
    // Client folder for the sessions; employeeCentre writes the module's ini file here.
    QTemporaryDir m_clientDir;

    // The demo company on the current row's backend, as the module's connection and session.
    struct DemoDb {
        // Installs the demo company on the row's connection and registers it as "main". The
        // destructor unregisters it, and because it is declared after the connection it runs
        // before the connection closes.
        DemoDb(TestStaffioForms &test, IConnection *connection)
            : session(connection, test.m_clientDir.path(), test::SignedInSession::user(QStringLiteral("wangfang")))
            , services(*test.m_services)
        {
            Schema::install(*connection, true);
            services.registerConnection(QStringLiteral("main"), connection);
        }
        ~DemoDb() { services.registerConnection(QStringLiteral("main"), nullptr); }
        test::SignedInSession session;
        HostServices &services;
    };

    // Returns nullptr when the link opens nothing or opens a window of another class.
    template <class F>
    F *open(const QString &link)
    {
        m_services->openLink(link);
        return dynamic_cast<F *>(m_services->lastOpenedWindow());
    }
    QStringList messages() const { return m_dialogs->lines(); }

private slots:
    // Dialogs and shell are installed with echo off, so messages are only collected as lines. The
    // login names the connection "main", the name DemoDb registers, with the display name
    // GBK-encoded.
    void initTestCase()
    {
        registerStaffioSchema();
        m_dialogs = new BatchDialogs;
        m_dialogs->setEcho(false);
        Dialogs::install(m_dialogs);
        auto *shell = new BatchShell;
        shell->setEcho(false);
        Shell::install(shell);
        m_services = new HostServices(this);
        m_client = moduleClient<THRClient>();
        m_client->AddRef();
        m_client->Register(m_services, reinterpret_cast<ModuleRef>(this));
        m_client->SetLoginContext("main", "wangfang", gbk::encode(QStringLiteral("王芳")).constData(), "0103", "");
    }

    // Each test sees only the messages it caused.
    void init() { m_dialogs->clearLines(); }

    void cleanup()
    {
        // Forms are collected as QPointers before any are deleted, because deleting one may
        // destroy another. A pointer that has gone null is then deleted as null, which does
        // nothing.
        QList<QPointer<QWidget>> forms;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!w->parentWidget() && dynamic_cast<TApplinkForm *>(w))
                forms << w;
        for (const QPointer<QWidget> &w : forms)
            delete w.data();
    }

    void clientRegistersItsEntries()
    {
        QCOMPARE(text(&THRClient::GetDescription, m_client), QStringLiteral("行政模块[Tavro插件] "));
        QCOMPARE(text(&THRClient::GetVersion, m_client), QStringLiteral("Ver 5.42 最后更新于2015-01-18"));
        QCOMPARE(text(&THRClient::GetHomePage, m_client), QStringLiteral("app://HREmployeeCentre"));
        // LoginText3 holds the display name decoded from the GBK bytes passed to SetLoginContext.
        QCOMPARE(m_client->LoginText3, QStringLiteral("王芳"));
        // Listed in registration order. The last field is 1 for list forms, and every entry whose
        // path has a star is registered as 0.
        const QStringList expected{
            "行政.员工中心|HREmployeeCentre|THR_EmpCentreFm|1", "行政.*员工|HREmployee|TFmEmployee|0",
            "行政.通讯录|HRAddresslist|THR_AddresslistFM|1",     "行政.公告|HRNoticeList|THR_NoticeListFm|1",
            "行政.*公告|HRNotice|THR_NoticeFm|0",                "行政.工作流列表|HRWorkflowList|THR_WorkflowListFm|1",
            "行政.*工作流|HRWorkflow|THR_WorkflowFm|0",          "业务.短信|HRSMS|THR_SMSFm|0",
            "行政.劳动合同|HRContractList|TFmHRContractList|1",  "行政.*合同|HRContract|TFmHRContract|0"};
        QStringList registered;
        for (const ServiceEntry &e : m_services->entries()) {
            // The module writes its key as "AppLink", and registers under the host's module value.
            QCOMPARE(e.values.size(), 1);
            QCOMPARE(e.values.first().first, QStringLiteral("AppLink"));
            QCOMPARE(e.module, reinterpret_cast<ModuleRef>(this));
            registered << QStringLiteral("%1|%2|%3|%4").arg(e.menuPath, e.applink(), QString::fromLatin1(e.cls->className))
                              .arg(e.kind == ClassDescriptor::ListForm ? 1 : 0);
        }
        QCOMPARE(registered, expected);

        // Unregister takes back the centre and the employee editor only.
        HostServices other;
        m_client->Register(&other, nullptr);
        m_client->Unregister(&other);
        QCOMPARE(other.entries().size(), 8);
        QVERIFY(!other.findEntry(QStringLiteral("行政.员工中心")));
        QVERIFY(!other.findEntry(QStringLiteral("行政.*员工")));
        QVERIFY(other.findEntry(QStringLiteral("行政.*合同")));
        // Registers back on the main services object so later tests can open links through it.
        m_client->Register(m_services, reinterpret_cast<ModuleRef>(this));
    }

    void employeeAge_data() { test::addBackendRows(); }
    void employeeAge()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(*this, c.get());
        const struct {
            QVariant birthday;
            QString age;
        } cases[] = {{QDate(1980, 6, 15), "35"}, {QDate(1980, 12, 31), "35"}, {QVariant(), ""}, {QDate(2015, 1, 1), "0"}};
        TFmEmployee form;
        form.setToday(QDate(2015, 1, 18));
        for (const auto &sample : cases) {
            c->ExecSQL(QStringLiteral("UPDATE HR_Employee SET dBirthday = :b WHERE iCustomerNo = 1"),
                       {{QStringLiteral("b"), sample.birthday}});
            // Seen after another employee's record, whose age must not stay behind.
            QVERIFY(form.LoadDocument(2));
            QVERIFY(form.LoadDocument(1));
            QCOMPARE(form.EditAge->text(), sample.age);
        }
    }

    void employeeCodeAtFirstSaveOnly_data() { test::addBackendRows(); }
    void employeeCodeAtFirstSaveOnly()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(*this, c.get());
        auto *form = open<TFmEmployee>(QStringLiteral("app://HREmployee"));
        QVERIFY(form);
        // With no record number in the link, the form starts a new record that can be saved at
        // once. rbSex1 is the default, which is why the first sex value is stored below.
        QVERIFY(form->BtnSave->isEnabled()); // a link without a record starts a new one
        QVERIFY(form->rbSex1->isChecked());
        QVERIFY(form->ComboMarried->count() >= 2 && form->ComboBoxvComputerLevel->count() >= 2);
        form->EditName->setText(QStringLiteral("新员工"));
        form->TreeComboDepart->SetText(QStringLiteral("0105|技术部"));
        form->ComboKind->setCurrentText(QStringLiteral("技术"));
        form->BtnSave->trigger();
        QCOMPARE(messages(), QStringList());
        const QString code = form->EmployeeCode();
        // The code is given at the first save. A later save must keep it, and the count of 1 shows
        // the second save updated the row instead of inserting one.
        QCOMPARE(code, QStringLiteral("YG0033"));
        const QVariantMap key{{QStringLiteral("n"), form->DocNo}};
        auto stored = [&](const char *column) {
            return scalar(*c, QStringLiteral("SELECT %1 FROM HR_Employee WHERE iCustomerNo = :n").arg(QLatin1String(column)), key);
        };
        QCOMPARE(stored("vCode").toString(), code);
        QCOMPARE(stored("vSex").toString(), QStringLiteral("男"));
        QCOMPARE(stored("vDepartCode").toString(), QStringLiteral("0105"));
        QCOMPARE(stored("vDepartment").toString(), QStringLiteral("技术部"));
        QCOMPARE(stored("vKind").toString(), QStringLiteral("技术"));

        form->BtnEdit->trigger();
        form->rbSex2->setChecked(true);
        form->EditName->setText(QStringLiteral("新员工二"));
        form->BtnSave->trigger();
        QCOMPARE(form->EmployeeCode(), code);
        QCOMPARE(stored("vCode").toString(), code);
        QCOMPARE(stored("vSex").toString(), QStringLiteral("女"));
        QCOMPARE(stored("vCustomerName").toString(), QStringLiteral("新员工二"));
        QCOMPARE(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM HR_Employee WHERE vCode = :c"), {{QStringLiteral("c"), code}}).toInt(), 1);

        // A new record starts without the department and age of the one shown before.
        form->BtnNew->trigger();
        QCOMPARE(form->TreeComboDepart->Text(), QString());
        QCOMPARE(form->EditName->text(), QString());
        QCOMPARE(form->EditAge->text(), QString());
    }

    // A save the database refuses leaves the typed record in the editor, and saving again once
    // the database takes it stores it once.
    void refusedSaveKeepsTheInput()
    {
        test::TestDatabase db(QStringLiteral("sqlite"));
        auto c = db.open();
        const DemoDb demo(*this, c.get());
        const int before = scalar(*c, QStringLiteral("SELECT COUNT(*) FROM HR_Employee")).toInt();
        c->ExecSQL(QStringLiteral("CREATE TRIGGER HR_Employee_Closed BEFORE INSERT ON HR_Employee "
                                  "BEGIN SELECT RAISE(ABORT, 'closed for the audit'); END"));
        auto *form = open<TFmEmployee>(QStringLiteral("app://HREmployee"));
        QVERIFY(form);
        form->EditName->setText(QStringLiteral("待保存"));
        form->TreeComboDepart->SetText(QStringLiteral("0104|财务部"));
        form->rbSex2->setChecked(true);
        form->BtnSave->trigger();
        // The refused save gives one "error: " message. The form stays in editing with the record
        // not yet existing, and every typed field is kept.
        QCOMPARE(messages().size(), 1);
        QVERIFY2(messages().first().startsWith(QStringLiteral("error: ")), qPrintable(messages().first()));
        QVERIFY(form->IsEditing());
        QVERIFY(!form->DocExists);
        QCOMPARE(form->EditName->text(), QStringLiteral("待保存"));
        QCOMPARE(form->TreeComboDepart->Text(), QStringLiteral("0104|财务部"));
        QVERIFY(form->rbSex2->isChecked());
        QCOMPARE(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM HR_Employee")).toInt(), before);

        // With the trigger gone, saving the same input again inserts it exactly once, and the
        // form's code matches the stored one.
        c->ExecSQL(QStringLiteral("DROP TRIGGER HR_Employee_Closed"));
        m_dialogs->clearLines();
        form->BtnSave->trigger();
        QCOMPARE(messages(), QStringList());
        QVERIFY(form->DocExists);
        QCOMPARE(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM HR_Employee WHERE vCustomerName = '待保存'")).toInt(), 1);
        QCOMPARE(scalar(*c, QStringLiteral("SELECT vCode FROM HR_Employee WHERE vCustomerName = '待保存'")).toString(),
                 form->EmployeeCode());
    }

    // The sex column keeps what the buttons cannot show unless the user chooses.
    void sexButtons_data() { test::addBackendRows(); }
    void sexButtons()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(*this, c.get());
        const struct {
            QVariant stored;
            bool male;
            bool female;
        } cases[] = {{QStringLiteral("男"), true, false}, {QStringLiteral("女"), false, true},
                     {QString(""), false, false},         {QVariant(), false, false},
                     {QStringLiteral("未知"), false, false}};
        TFmEmployee form;
        for (const auto &sample : cases) {
            c->ExecSQL(QStringLiteral("UPDATE HR_Employee SET vSex = :s WHERE iCustomerNo = 4"), {{QStringLiteral("s"), sample.stored}});
            QVERIFY(form.LoadDocument(4));
            QCOMPARE(form.rbSex1->isChecked(), sample.male);
            QCOMPARE(form.rbSex2->isChecked(), sample.female);
            // Edit and save without touching the buttons must write back exactly what was stored.
            // The IS NULL count tells NULL apart from an empty string, which toString() alone
            // cannot do.
            form.BtnEditClick();
            form.BtnSaveClick();
            QVERIFY(!form.IsEditing());
            QCOMPARE(scalar(*c, QStringLiteral("SELECT vSex FROM HR_Employee WHERE iCustomerNo = 4")).toString(),
                     sample.stored.toString());
            QCOMPARE(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM HR_Employee WHERE iCustomerNo = 4 AND vSex IS NULL")).toInt(),
                     sample.stored.isValid() ? 0 : 1);
            // Employee 4 is in department 0103 in the demo data, and the save must not disturb it.
            QCOMPARE(form.TreeComboDepart->Text(), QStringLiteral("0103|行政部"));
        }
        QCOMPARE(messages(), QStringList());
    }

    void contractPreselectsByLink_data() { test::addBackendRows(); }
    void contractPreselectsByLink()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(*this, c.get());
        auto *form = open<TFmHRContract>(QStringLiteral("app://HRContract?iCustomerNo=12"));
        QVERIFY(form);
        // The link number sets both the department and the employee, and the list offers only
        // employees of that department.
        QCOMPARE(form->EmployeeNo(), QStringLiteral("12"));
        QCOMPARE(form->TreeComboDepart->Text(), QStringLiteral("0103|行政部"));
        QCOMPARE(form->ComboCustomer->currentText(), QStringLiteral("12|孙丽"));
        for (const QString &item : items(form->ComboCustomer))
            QCOMPARE(scalar(*c, QStringLiteral("SELECT vDepartCode FROM HR_Employee WHERE iCustomerNo = :n"),
                            {{QStringLiteral("n"), item.section(QLatin1Char('|'), 0, 0).toInt()}})
                         .toString(),
                     QStringLiteral("0103"));

        // Another department: the choice is gone and only its employees are offered.
        form->TreeComboDepart->SetText(QStringLiteral("0105|技术部"));
        // Changing the department drops the choice to index -1 and reloads the list. An empty
        // department gives no items, just as employeesOfDepartment returns nothing without a bar.
        QCOMPARE(form->ComboCustomer->currentIndex(), -1);
        QCOMPARE(form->ComboCustomer->count(),
                 scalar(*c, QStringLiteral("SELECT COUNT(*) FROM HR_Employee WHERE vDepartCode = '0105'")).toInt());
        form->TreeComboDepart->SetText(QString());
        QCOMPARE(form->ComboCustomer->count(), 0);

        // Without a number nothing is chosen and nothing is said.
        auto *plain = open<TFmHRContract>(QStringLiteral("app://HRContract"));
        QVERIFY(plain);
        // Without a number EmployeeNo reads "0", and no warning is given.
        QCOMPARE(plain->EmployeeNo(), QStringLiteral("0"));
        QCOMPARE(plain->TreeComboDepart->Text(), QString());
        QCOMPARE(plain->ComboCustomer->count(), 0);
        QCOMPARE(messages(), QStringList());
    }

    // Links naming what is not there: a message, and the form as it would be without it.
    void contractBadLinks_data() { test::addBackendRows(); }
    void contractBadLinks()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(*this, c.get());
        const struct {
            const char *link;
            const char *message;
        } cases[] = {{"app://HRContract?KeyField=999999", "warning: 记录不存在或已被删除！"},
                     {"app://HRContract?iCustomerNo=999999", "warning: 员工不存在或已被删除：999999"},
                     {"app://HRContract?iCustomerNo=abc", "warning: 员工不存在或已被删除：abc"}};
        const int before = scalar(*c, QStringLiteral("SELECT COUNT(*) FROM HR_Contract")).toInt();
        for (const auto &sample : cases) {
            m_dialogs->clearLines();
            auto *form = open<TFmHRContract>(QString::fromUtf8(sample.link));
            QVERIFY2(form, sample.link);
            QCOMPARE(messages(), QStringList{QString::fromUtf8(sample.message)});
            QCOMPARE(form->TreeComboDepart->Text(), QString());
            QCOMPARE(form->ComboCustomer->currentText(), QString());
            delete form;
        }
        QCOMPARE(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM HR_Contract")).toInt(), before);
    }

    void contractSavesCutNames_data() { test::addBackendRows(); }
    void contractSavesCutNames()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(*this, c.get());
        // An odd byte in front, so that a plain cut at 50 bytes would halve a character.
        const QString longName = QStringLiteral("a") + QString(30, QChar(0x5F20));
        c->ExecSQL(QStringLiteral("INSERT INTO HR_Employee (vCode, vCustomerName, vDepartCode, vDepartment) "
                                  "VALUES ('YG9999', :n, '0106', '客服部')"),
                   {{QStringLiteral("n"), longName}});
        const int number = scalar(*c, QStringLiteral("SELECT iCustomerNo FROM HR_Employee WHERE vCode = 'YG9999'")).toInt();

        auto *form = open<TFmHRContract>(QStringLiteral("app://HRContract?iCustomerNo=%1").arg(number));
        QVERIFY(form);
        // The editor shows the full name because it reads the employee, while only the stored
        // contract name is cut.
        QCOMPARE(form->ComboCustomer->currentText(), QStringLiteral("%1|").arg(number) + longName);
        form->ComboBoxvContractName->setCurrentText(QStringLiteral("劳动合同"));
        form->EditfTimeLimit->setText(QStringLiteral("3"));
        form->BtnSave->trigger();
        QCOMPARE(messages(), QStringList());
        const QString code = form->ContractCode();
        QVERIFY(code.startsWith(QStringLiteral("HT")));
        const auto row = c->OpenQuery(QStringLiteral("SELECT vCode, iCustomerNo, vCustomerName, vDepartCode, vDepartment, fTimeLimit "
                                                     "FROM HR_Contract WHERE iNo = :n"),
                                      {{QStringLiteral("n"), form->DocNo}});
        QCOMPARE(row->FieldByName(QStringLiteral("vCode")).AsString(), code);
        QCOMPARE(row->FieldByName(QStringLiteral("iCustomerNo")).AsInteger(), number);
        const QString stored = row->FieldByName(QStringLiteral("vCustomerName")).AsString();
        QCOMPARE(stored, QStringLiteral("a") + QString(24, QChar(0x5F20)));
        QCOMPARE(gbk::byteLength(stored), 49);
        QCOMPARE(row->FieldByName(QStringLiteral("vDepartment")).AsString(), QStringLiteral("客服部"));
        QCOMPARE(row->FieldByName(QStringLiteral("fTimeLimit")).AsFloat(), 3.0);

        // Read again, the contract shows its employee (by number: the stored name is the cut one);
        // a later save keeps the code.
        QVERIFY(form->LoadDocument(form->DocNo));
        QCOMPARE(form->ComboCustomer->currentText(), QStringLiteral("%1|").arg(number) + longName);
        form->BtnEdit->trigger();
        form->EditvContractNo->setText(QStringLiteral("LD-2025-900"));
        form->BtnSave->trigger();
        QCOMPARE(form->ContractCode(), code);
        QCOMPARE(scalar(*c, QStringLiteral("SELECT vCode FROM HR_Contract WHERE iNo = :n"), {{QStringLiteral("n"), form->DocNo}})
                     .toString(),
                 code);
    }

    void contractList_data() { test::addBackendRows(); }
    void contractList()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(*this, c.get());
        auto *list = open<TFmHRContractList>(QStringLiteral("app://HRContractList"));
        QVERIFY(list);
        QCOMPARE(list->MenuPath, QStringLiteral("行政.劳动合同列表"));
        QCOMPARE(list->EditorApplink, QStringLiteral("HRContract"));
        // The list shows every contract, with no filter applied on opening.
        QCOMPARE(list->DataSetList->RecordCount(), scalar(*c, QStringLiteral("SELECT COUNT(*) FROM HR_Contract")).toInt());
        // Edit opens the contract of the current row with its employee chosen.
        list->BtnEdit->trigger();
        auto *editor = dynamic_cast<TFmHRContract *>(m_services->lastOpenedWindow());
        QVERIFY(editor);
        // Edit opens the editor on the current row's key, and the editor's chosen employee number
        // matches EmployeeNo.
        QCOMPARE(QString::number(editor->DocNo), list->CurrentKey());
        QVERIFY(editor->ComboCustomer->currentIndex() >= 0);
        QCOMPARE(editor->ComboCustomer->currentText().section(QLatin1Char('|'), 0, 0), editor->EmployeeNo());
    }

    void addressListRefusesBlanks_data() { test::addBackendRows(); }
    void addressListRefusesBlanks()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(*this, c.get());
        const struct {
            const char *name;
            const char *company;
            const char *mobile;
            const char *message; // empty: stored
        } cases[] = {{"no company", "", "13900000001", "warning: 公司未填写"},
                     {"company of spaces", "   ", "13900000001", "warning: 公司未填写"},
                     {"no mobile", "某公司", " ", "warning: 手机未填写"},
                     {"both missing: company first", "", "", "warning: 公司未填写"},
                     {"company and mobile only", "某公司", "13900000001", ""}};
        for (const auto &sample : cases) {
            const QString company = QString::fromUtf8(sample.company);
            const QString message = QString::fromUtf8(sample.message);
            m_dialogs->clearLines();
            const int before = scalar(*c, QStringLiteral("SELECT COUNT(*) FROM HR_AddressList")).toInt();
            auto *form = open<THR_AddresslistFM>(QStringLiteral("app://HRAddresslist"));
            QVERIFY2(form, sample.name);
            // A fresh form is opened for each case, and its list must match the table count taken
            // just before.
            QCOMPARE(form->DataSetList->RecordCount(), before);
            form->BtnNew->trigger();
            form->EditCompany->setText(company);
            form->EditMobile->setText(QString::fromUtf8(sample.mobile));
            form->BtnSave->trigger();
            QVERIFY2(messages() == (message.isEmpty() ? QStringList() : QStringList{message}), sample.name);
            QVERIFY2(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM HR_AddressList")).toInt()
                         == before + (message.isEmpty() ? 1 : 0),
                     sample.name);
            // A refused entry stays in the panel as typed, still being edited.
            QVERIFY2(form->IsEditing() == !message.isEmpty(), sample.name);
            QCOMPARE(form->EditCompany->text(), company);
            // A refused entry is cancelled before the form is deleted, so it is not left half
            // edited.
            if (form->IsEditing())
                form->BtnCancel->trigger();
            delete form;
        }
    }

    // On a desktop the address list's refusal is a warning under its own title.
    void addressListWarnsUnderItsTitle()
    {
        test::TestDatabase db(QStringLiteral("sqlite"));
        auto c = db.open();
        const DemoDb demo(*this, c.get());
        auto *form = open<THR_AddresslistFM>(QStringLiteral("app://HRAddresslist"));
        QVERIFY(form);
        form->BtnNew->trigger();
        // A desktop dialogs object is installed so that a real QMessageBox opens. The zero-time
        // timer runs inside that box's event loop, records its title and icon, and accepts it so
        // trigger() can return.
        Dialogs::install(new DesktopDialogs);
        QString title;
        int icon = -1;
        QTimer::singleShot(0, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                icon = box->icon();
                box->accept();
            }
        });
        form->BtnSave->trigger();
        // A new batch dialogs object is reinstalled, and m_dialogs is pointed at it so later tests
        // read the active one.
        m_dialogs = new BatchDialogs;
        m_dialogs->setEcho(false);
        Dialogs::install(m_dialogs);
        QCOMPARE(title, QStringLiteral("错误提示"));
        QCOMPARE(icon, int(QMessageBox::Warning));
    }

    // Someone else's work on the employee being edited: a deleted record or a lock held by another
    // program refuses the save with a message, writes nothing and keeps what was typed.
    void employeeMeetsAnotherUser_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("deleted"); // else locked
        // Each backend gets two rows: the record deleted, or the record locked by another
        // connection.
        for (const QString &b : test::backendNames()) {
            QTest::addRow("%s: deleted", qPrintable(b)) << b << true;
            QTest::addRow("%s: locked", qPrintable(b)) << b << false;
        }
    }
    void employeeMeetsAnotherUser()
    {
        QFETCH(bool, deleted);
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(*this, c.get());
        auto *form = open<TFmEmployee>(QStringLiteral("app://HREmployee?KeyField=5"));
        QVERIFY(form);
        QCOMPARE(form->DocNo, qint64(5));
        form->BtnEdit->trigger();
        form->EditName->setText(QStringLiteral("改过的名字"));
        // The second connection acts as another user. In the locked case it keeps a write
        // transaction open on row 5, and setLockWait limits how long the form's connection waits
        // for that lock.
        auto other = db.openAgain();
        if (deleted) {
            other->ExecSQL(QStringLiteral("DELETE FROM HR_Employee WHERE iCustomerNo = 5"));
        } else {
            c->setLockWait(200);
            other->BeginWriteTrans();
            other->ExecSQL(QStringLiteral("UPDATE HR_Employee SET vMemo = 'x' WHERE iCustomerNo = 5"));
        }
        form->BtnSave->trigger();
        QCOMPARE(messages().size(), 1);
        // A deleted record gives a warning and a lock gives a database error. In both cases the
        // form stays in editing with the typed name kept and nothing written.
        const QString expected = deleted ? QStringLiteral("warning: 该记录已被其他用户删除。")
                                         : QStringLiteral("error: 数据库错误：数据库被其他程序锁定");
        QVERIFY2(messages().first().startsWith(expected), qPrintable(messages().first()));
        QVERIFY(form->IsEditing());
        QCOMPARE(form->EditName->text(), QStringLiteral("改过的名字"));
        const QString named = QStringLiteral("SELECT COUNT(*) FROM HR_Employee WHERE vCustomerName = '改过的名字'");
        if (deleted) {
            QCOMPARE(scalar(*c, named).toInt(), 0);
            return;
        }
        // Once the other transaction rolls back, nothing has been written yet. Saving again stores
        // the name exactly once.
        other->RollbackTrans();
        QCOMPARE(scalar(*c, named).toInt(), 0);
        m_dialogs->clearLines();
        form->BtnSave->trigger();
        QCOMPARE(messages(), QStringList());
        QCOMPARE(scalar(*c, named).toInt(), 1);
    }

    void employeeCentre_data() { test::addBackendRows(); }
    void employeeCentre()
    {
        TAVRO_OPEN_BACKEND(db, c);
        const DemoDb demo(*this, c.get());
        QFile ini(m_clientDir.filePath(QStringLiteral("ItemStaffio.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Two items for the centre, one of them with ",find" after the link. The global ini state
        // is reset after the file is written and before the centre opens.
        ini.write("[StaffioIni]\n新建员工=app://HREmployee?Action=insert,new\n通讯录=app://HRAddresslist,find\n");
        ini.close();
        TGlobal::GetInstance().ResetMemini();
        auto *centre = open<THR_EmpCentreFm>(QStringLiteral("app://HREmployeeCentre"));
        QVERIFY(centre);
        QCOMPARE(centre->MenuPath, QStringLiteral("行政.员工中心"));
        QCOMPARE(centre->BtnRights->text(), QStringLiteral("导出"));
        for (QAction *hidden : {centre->MITransTo, centre->MIAssignTo, centre->MIShareState})
            QVERIFY(!hidden->isVisible());
        QCOMPARE(centre->Items().size(), 2);
        // The text after the comma is not part of the item's link.
        QCOMPARE(centre->Items().at(1).applink, QStringLiteral("app://HRAddresslist"));
        QCOMPARE(centre->DataSetList->RecordCount(), scalar(*c, QStringLiteral("SELECT COUNT(*) FROM HR_Employee")).toInt());
        // Every column the list shows has a Chinese caption.
        const QAbstractItemModel *model = centre->KELDBGridList->model();
        for (int column = 0; column < model->columnCount(); ++column) {
            if (centre->KELDBGridList->isColumnHidden(column))
                continue;
            const QString header = model->headerData(column, Qt::Horizontal).toString();
            // Every visible header must begin at or above U+2E80, where the CJK blocks of Unicode
            // begin.
            QVERIFY2(!header.isEmpty() && header.at(0).unicode() >= 0x2E80, qPrintable(header));
        }
    }
};

QTEST_MAIN(TestStaffioForms)
#include "tst_staffioforms.moc"
