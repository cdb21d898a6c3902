// The host services with the test module loaded for real: registration, link routing to forms,
// targets and report objects, the host's own target, session values, rights and unloading.

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/global.h"
#include "basalt/moduleloader.h"
#include "basalt/services.h"
#include "tavro/frame/gbk.h"
#include "tavro/frame/refcount.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavro;

namespace {

// The module is found under the build tree named by TAVRO_BUILD_DIR.
QString testModulePath()
{
    return qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/testmodules/libtavro_testmodule.so");
}

// A host-side class for entries the test registers itself.
struct Counted final : IInterface {
    // Shared by every makeCounted instantiation; applinkKeyAndNamesIgnoreCase resets it to zero
    // before counting.
    static inline int created = 0;
    // Reports no interface for every GUID, so the host cannot find a link interface on this
    // object.
    HResult QueryInterface(const TGuid &, void **out) override
    {
        *out = nullptr;
        return E_NoInterface;
    }
    // Counting is delegated to RefCount with DeleteAtZero, so the final Release deletes the
    // object.
    uint32_t AddRef() override { return m_refs.addRef(); }
    uint32_t Release() override { return m_refs.release(this); }
    RefCount<RefPolicy::DeleteAtZero> m_refs;
};

// Each N is a separate instantiation, which gives FirstClass and SecondClass different factory
// pointers.
template <int N>
IInterface *makeCounted()
{
    ++Counted::created;
    auto *c = new Counted;
    // Returned holding one reference, which the caller owns.
    c->AddRef();
    return c;
}

// Form-kind descriptors the test registers under its own menu paths, outside the test module's
// entries.
const ClassDescriptor FirstClass{"TFirst", ClassDescriptor::Form, &makeCounted<1>};
const ClassDescriptor SecondClass{"TSecond", ClassDescriptor::Form, &makeCounted<2>};

// The char-based service calls take GBK-encoded text, so paths and links are converted before
// being passed in.
QByteArray g(const QString &text)
{
    return gbk::encode(text);
}

} // namespace

// All slots share one HostServices with the test module loaded once in initTestCase. cleanup
// closes the windows and clears the recorded dialog lines after each slot. unregisterAndUnload is
// declared last because it leaves nothing loaded.
class HostServicesTest : public QObject {
    Q_OBJECT

private:
    // Messages are recorded as lines instead of being shown; setEcho(false) keeps them off the
    // console, and the slots read them through lines().
    BatchDialogs *m_dialogs = nullptr;
    HostServices m_services;
    // Declared after m_services, so it is destroyed first; the loader is built with a reference to
    // m_services.
    std::unique_ptr<ModuleLoader> m_loader;

    void closeWindows()
    {
        for (QWidget *w : m_services.openWindows())
            w->close();
        // Closed widgets are deleted through posted DeferredDelete events, and flushing them here
        // makes the windows really go before the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void initTestCase()
    {
        m_dialogs = new BatchDialogs;
        m_dialogs->setEcho(false);
        Dialogs::install(m_dialogs);
        m_loader = std::make_unique<ModuleLoader>(m_services);
        QVERIFY2(QFile::exists(testModulePath()), qPrintable(testModulePath()));
        QVERIFY(m_loader->load(testModulePath()));
    }

    void cleanup()
    {
        closeWindows();
        m_dialogs->clearLines();
    }

    void registersInTableOrder()
    {
        QStringList rows;
        for (const ServiceEntry &e : m_services.entries())
            rows.append(QStringLiteral("%1|%2|%3|%4").arg(e.menuPath, e.applink(), QString::fromUtf8(e.cls->className)).arg(int(e.kind)));
        QCOMPARE(rows, (QStringList{
                           QStringLiteral("测试.列表|TestList|TTestListFm|%1").arg(int(ClassDescriptor::ListForm)),
                           QStringLiteral("测试.编辑|TestEdit|TTestEditFm|%1").arg(int(ClassDescriptor::Form)),
                           QStringLiteral("测试.*目标|TestTarget|TTestTargetFm|%1").arg(int(ClassDescriptor::Form)),
                           QStringLiteral("测试.报表|TestReport|TTestReport|%1").arg(int(ClassDescriptor::Object)),
                       }));
        // front() is the single module loaded in initTestCase.
        const auto &module = *m_loader->modules().front();
        QCOMPARE(module.homePage, QStringLiteral("app://TestList"));
        // The description keeps its trailing space.
        QCOMPARE(module.description, QStringLiteral("测试模块 "));
        // The "*" in the menu path marks an entry that is not a menu item.
        QVERIFY(!m_services.findEntry(QStringLiteral("测试.*目标"))->isMenuItem());
        QVERIFY(m_services.findEntry(QStringLiteral("测试.编辑"))->isMenuItem());
    }

    void loadingTwiceOrANonModuleIsRefused()
    {
        // Loading the same path a second time is refused.
        QVERIFY(!m_loader->load(testModulePath()));
        QTemporaryDir dir;
        QFile bogus(dir.filePath(QStringLiteral("libnotamodule.so")));
        QVERIFY(bogus.open(QIODevice::WriteOnly));
        // A file with a library name that is not a library.
        bogus.write("not an ELF file");
        bogus.close();
        const int before = m_loader->warnings().size();
        m_loader->loadFolders({dir.path()});
        // A real library without the module exports.
        QVERIFY(!m_loader->load(qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/lib/libbasalt.so")));
        // Exactly two new warnings, one for the bogus file and one for libbasalt; the last one
        // names the missing CreateClient export.
        QCOMPARE(m_loader->warnings().size(), before + 2);
        QVERIFY(m_loader->warnings().constLast().contains(QLatin1String("CreateClient")));
        // Neither failure adds a module or an entry.
        QCOMPARE(m_loader->modules().size(), size_t(1));
        QCOMPARE(m_services.entries().size(), 4);
    }

    void applinkKeyAndNamesIgnoreCase()
    {
        // One module writes the key as "AppLink"; the link names themselves are matched without case.
        m_services.RegisterForm(g(QStringLiteral("别的.甲")), &FirstClass, nullptr);
        // The key is spelled "AppLink" here and "Applink" below, and both set the link name.
        m_services.SetEntryValue(g(QStringLiteral("别的.甲")), "AppLink", "SharedName");
        m_services.RegisterForm(g(QStringLiteral("别的.*乙")), &SecondClass, nullptr);
        m_services.SetEntryValue(g(QStringLiteral("别的.*乙")), "Applink", "sharedname");
        QCOMPARE(m_services.findEntry(QStringLiteral("别的.甲"))->applink(), QStringLiteral("SharedName"));
        // The first registration of a name wins when two entries share it.
        QCOMPARE(m_services.findByApplink(QStringLiteral("SHAREDNAME"))->cls, &FirstClass);
        QCOMPARE(m_services.findByApplink(QStringLiteral("testedit"))->menuPath, QStringLiteral("测试.编辑"));
        // A class without any link interface is refused, and the object is released.
        Counted::created = 0;
        // The link resolves to FirstClass, so makeCounted<1> creates one object. Counted answers
        // no interface, so openLink returns false and a warning is recorded.
        QVERIFY(!m_services.openLink(QStringLiteral("app://sharedName")));
        QCOMPARE(Counted::created, 1);
        QVERIFY(m_dialogs->lines().constLast().startsWith(QStringLiteral("warning: ")));
        // Removing both entries brings the count back to the test module's four for later slots.
        m_services.UnregisterEntry(g(QStringLiteral("别的.甲")));
        m_services.UnregisterEntry(g(QStringLiteral("别的.*乙")));
        QCOMPARE(m_services.entries().size(), 4);
    }

    void opensFormsWithTheirParameters_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("formName");
        QTest::addColumn<QString>("params");
        // The list link ends with a TTestEditFm window whose parameters are both empty.
        QTest::newRow("list form") << "app://TestList" << "TTestEditFm" << "Action=;KeyField=";
        QTest::newRow("editor with key") << "app://TestEdit?KeyField=12&Action=Edit" << "TTestEditFm"
                                         << "Action=Edit;KeyField=12";
        // A leading '&' is skipped and the link name matches regardless of case, while the value
        // keeps its own case.
        QTest::newRow("leading &") << "app://testedit?&Action=insert" << "TTestEditFm" << "Action=insert;KeyField=";
    }
    void opensFormsWithTheirParameters()
    {
        QFETCH(QString, link);
        QFETCH(QString, formName);
        QFETCH(QString, params);
        // Char-based entry point with a GBK link and no parent.
        QVERIFY(m_services.OpenApplink(nullptr, g(link)));
        QWidget *form = m_services.lastOpenedWindow();
        QVERIFY(form);
        QCOMPARE(form->objectName(), formName);
        QVERIFY(form->isVisible());
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("LabelParams"))->text(), params);
        // A successful open records no dialog lines.
        QVERIFY(m_dialogs->lines().isEmpty());
    }

    void eachLinkOpensItsOwnForm()
    {
        // The same link opened twice gives two separate windows.
        QVERIFY(m_services.openLink(QStringLiteral("app://TestEdit?KeyField=1")));
        QVERIFY(m_services.openLink(QStringLiteral("app://TestEdit?KeyField=2")));
        const QList<QWidget *> windows = m_services.openWindows();
        QCOMPARE(windows.size(), 2);
        QCOMPARE(m_services.lastOpenedWindow(), windows.last());
        windows.last()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Closing the newest form makes the previous one the current one again.
        QCOMPARE(m_services.lastOpenedWindow(), windows.first());
        // HasForm matches by class name and stays true while one such form is still open.
        QVERIFY(m_services.HasForm("TTestEditFm"));
    }

    void targetWithoutFormInterfaceIsShownByHost()
    {
        // A query with no '=' is taken as the window title.
        QVERIFY(m_services.openLink(QStringLiteral("app://TestTarget?标题")));
        QWidget *target = m_services.lastOpenedWindow();
        QVERIFY(target);
        QCOMPARE(target->objectName(), QStringLiteral("TTestTargetFm"));
        QCOMPARE(target->windowTitle(), QStringLiteral("标题"));
        QVERIFY(target->isVisible());
    }

    void reportObjectRunsAndIsNotAWindow()
    {
        // The report receives the whole query string, and no window is opened.
        QVERIFY(m_services.openLink(QStringLiteral("app://TestReport?ReportName=月报&Print=0")));
        QCOMPARE(m_dialogs->lines(), QStringList{QStringLiteral("info: 报表已执行: ReportName=月报&Print=0")});
        QVERIFY(m_services.openWindows().isEmpty());
    }

    void unknownAndInvalidLinksWarn_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("line");
        // The warning names the link without its query.
        QTest::newRow("unregistered") << "app://Nowhere?x=1" << "warning: 未注册的链接: app://Nowhere";
        QTest::newRow("not a link") << "http://example.com" << "warning: 无效的链接: http://example.com";
    }
    void unknownAndInvalidLinksWarn()
    {
        QFETCH(QString, link);
        QFETCH(QString, line);
        QVERIFY(!m_services.openLink(link));
        QCOMPARE(m_dialogs->lines(), QStringList{line});
        QVERIFY(m_services.openWindows().isEmpty());
    }

    void browserIsTheHostsOwnTarget()
    {
        QSignalSpy refresh(&m_services, &HostServices::browserRefreshRequested);
        QVERIFY(m_services.OpenApplink(nullptr, "app://Browser?Action=Refresh"));
        // Only Action=Refresh emits the signal; the lower-case link name still reaches the browser
        // target.
        QVERIFY(m_services.openLink(QStringLiteral("app://browser?Action=Other")));
        QCOMPARE(refresh.size(), 1);
        QVERIFY(!m_services.HasForm("FmBrowser"));
        QWidget browser;
        browser.setObjectName(QStringLiteral("FmBrowser"));
        m_services.setBrowserForm(&browser);
        QVERIFY(m_services.HasForm("FmBrowser"));
        // Reset so the services do not keep a pointer to the stack widget after this slot returns.
        m_services.setBrowserForm(nullptr);
        QVERIFY(m_dialogs->lines().isEmpty());
    }

    void releaseFormClosesIt()
    {
        QVERIFY(m_services.openLink(QStringLiteral("app://TestEdit")));
        QPointer<QWidget> form = m_services.lastOpenedWindow();
        // The opened form object is also an IInterface, reached through QObject.
        IInterface *intf = dynamic_cast<IInterface *>(static_cast<QObject *>(form.data()));
        QVERIFY(intf);
        // ReleaseForm closes the form, and the widget is gone once deferred deletes are flushed.
        m_services.ReleaseForm(intf);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form.isNull());
    }

    void sessionValuesAndRights()
    {
        SessionInfo s;
        s.userCode = QStringLiteral("zhang");
        s.userName = QStringLiteral("张三");
        s.departCode = QStringLiteral("01");
        s.department = QStringLiteral("总经办");
        m_services.setSession(s);
        m_services.setRights({QStringLiteral("测试.编辑")});

        char buffer[64];
        // Returns the GBK byte length, which is 2 bytes per character here: two characters give 4,
        // and three give 6. The key matches regardless of case.
        QCOMPARE(m_services.GetSessionValue("UserName", buffer, sizeof buffer), 4);
        QCOMPARE(gbk::decode(buffer), QStringLiteral("张三"));
        QCOMPARE(m_services.GetSessionValue("department", buffer, sizeof buffer), 6);
        QCOMPARE(gbk::decode(buffer), QStringLiteral("总经办"));
        // A short buffer gets whole characters only, and the full length is still reported.
        QCOMPARE(m_services.GetSessionValue("Department", buffer, 4), 6);
        QCOMPARE(gbk::decode(buffer), QStringLiteral("总"));
        // An unknown key returns 0 and leaves an empty string.
        QCOMPARE(m_services.GetSessionValue("Nothing", buffer, sizeof buffer), 0);
        QCOMPARE(buffer[0], '\0');

        // Rights are matched by menu path.
        QVERIFY(m_services.HasRight(g(QStringLiteral("测试.编辑"))));
        QVERIFY(!m_services.HasRight(g(QStringLiteral("测试.列表"))));
        s.admin = true;
        m_services.setSession(s);
        // With admin set, a path missing from the rights list is still allowed.
        QVERIFY(m_services.HasRight(g(QStringLiteral("测试.列表"))));
        // Reset so later slots start with no session and no rights.
        m_services.setSession(SessionInfo());
        m_services.setRights({});
    }

    void connectionsByKeyAndRegisteredDatasets()
    {
        QTemporaryDir dir;
        auto connection = SqlConnection::open(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("c.sqlite")));
        // Registered by raw pointer and unregistered with nullptr before the connection goes out
        // of scope.
        m_services.registerConnection(QStringLiteral("Default"), connection.get());
        QCOMPARE(m_services.GetConnectionByKey("Default"), connection.get());
        QCOMPARE(m_services.GetConnectionByKey("Other"), nullptr);
        m_services.registerConnection(QStringLiteral("Default"), nullptr);

        DataSet dataSet;
        // Datasets registered with TGlobal are visible through the services by their id, and
        // unregistering makes the lookup return null.
        const int id = TGlobal::GetInstance().RegisterDataset(&dataSet);
        QCOMPARE(m_services.GetRegisteredDataset(id), &dataSet);
        TGlobal::GetInstance().UnRegisterDataset(id);
        QCOMPARE(m_services.GetRegisteredDataset(id), nullptr);
    }

    void unregisterAndUnload()
    {
        QVERIFY(m_services.openLink(QStringLiteral("app://TestEdit")));
        QPointer<QWidget> form = m_services.lastOpenedWindow();
        IModuleClient *client = m_loader->modules().front()->client;
        // The module's Unregister removes only part of its entries; the two checked below are left
        // behind.
        client->Unregister(&m_services);
        QStringList left;
        for (const ServiceEntry &e : m_services.entries())
            left.append(e.menuPath);
        QCOMPARE(left, (QStringList{QStringLiteral("测试.编辑"), QStringLiteral("测试.*目标")}));
        // Unloading takes the module's forms and leftover entries with it: their code is gone.
        m_loader->unloadAll();
        // The form opened above is destroyed by unloading.
        QVERIFY(form.isNull());
        QVERIFY(m_services.entries().isEmpty());
        QVERIFY(m_loader->modules().empty());
    }
};

QTEST_MAIN(HostServicesTest)
#include "tst_hostservices.moc"
