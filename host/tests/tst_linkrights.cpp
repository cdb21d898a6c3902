// Rights at every place a link is followed for a signed-in user, in-process with the test module:
// the services' routing, the home form's module start pages, and what a target opens while it
// initialises (it runs under the rights of the one that asked).

#include "browserform.h"
#include "signedinsession.h"

#include "basalt/dialogs.h"
#include "basalt/moduleloader.h"
#include "basalt/services.h"
#include "tavro/frame/gbk.h"
#include "tavro/frame/refcount.h"

#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace tavro;

namespace {

// Set in initTestCase to the test's own services. The Asker is created through a plain function
// pointer with no context, so this is how it reaches openLink from inside its initialisation.
HostServices *g_services = nullptr;
// Each test resets this to false before following the outer link, so a true left over from an
// earlier run cannot pass its check.
bool g_innerOpened = false;

// Opens another module's link while it initialises, as a Word report fetches an attachment.
class Asker final : public IApplinkTarget {
public:
    // Only IID_IApplinkTarget and IID_IInterface are answered, and each answer adds a reference
    // for the caller. Any other id gets a null pointer and E_NoInterface.
    HResult QueryInterface(const TGuid &iid, void **out) override
    {
        if (iid == IID_IApplinkTarget || iid == IID_IInterface) {
            *out = static_cast<IApplinkTarget *>(this);
            AddRef();
            return S_Ok;
        }
        *out = nullptr;
        return E_NoInterface;
    }
    uint32_t AddRef() override { return m_refs.addRef(); }
    // this is passed so the DeleteAtZero policy can delete the object when the last reference
    // goes.
    uint32_t Release() override { return m_refs.release(this); }
    void ApplinkInit(IInterface *, const char *params, bool *show) override
    {
        g_innerOpened = g_services->openLink(gbk::decode(params));
        *show = false;
    }

private:
    RefCount<RefPolicy::DeleteAtZero> m_refs;
};

// The factory registered through AskerClass. The object starts with the one reference taken here,
// which belongs to whoever receives the pointer.
IInterface *makeAsker()
{
    auto *a = new Asker;
    a->AddRef();
    return a;
}

// Registered under the path "别的.请求" in initTestCase, which is the right signIn grants in
// requestRunsUnderTheRightsOfWhatAsked.
const ClassDescriptor AskerClass{"TAsker", ClassDescriptor::Object, &makeAsker};

// Stands for an open module form that asks for a link.
struct Sender final : IInterface {
    HResult QueryInterface(const TGuid &, void **out) override
    {
        *out = nullptr;
        return E_NoInterface;
    }
    // The count is fixed and nothing is ever deleted, because each Sender lives on the test's
    // stack and is only passed as the asking object.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
};

} // namespace

// Each test function signs in with its own rights before following links, and cleanup closes
// windows and clears dialog lines in between, so rows do not see one another's windows or
// warnings.
class LinkRightsTest : public QObject {
    Q_OBJECT

private:
    BatchDialogs *m_dialogs = nullptr;
    HostServices m_services;
    std::unique_ptr<ModuleLoader> m_loader;

    // Each call replaces the session and the whole rights set; duplicate rights collapse in the
    // set. It also turns link checking on, which cleanupTestCase turns off again.
    void signIn(const QStringList &rights, bool admin = false)
    {
        SessionInfo s = test::SignedInSession::user(QStringLiteral("zhang"));
        s.admin = admin;
        m_services.setSession(s);
        m_services.setRights(QSet<QString>(rights.begin(), rights.end()));
        m_services.setLinkRightsChecked(true);
    }

private slots:
    void initTestCase()
    {
        m_dialogs = new BatchDialogs;
        m_dialogs->setEcho(false);
        // The dialogs are installed before any link is followed, so refusal warnings land in
        // m_dialogs where the tests count them.
        Dialogs::install(m_dialogs);
        // This must be set before a link to Asker is followed.
        g_services = &m_services;
        m_loader = std::make_unique<ModuleLoader>(m_services);
        // When TAVRO_BUILD_DIR is unset, the path starts at "/testmodules" and a failed load ends
        // the test case here.
        QVERIFY(m_loader->load(qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/testmodules/libtavro_testmodule.so")));
        // The path is GBK-encoded for the services, matching the gbk::decode the Asker uses on its
        // parameters.
        m_services.RegisterObject(gbk::encode(QStringLiteral("别的.请求")).constData(), &AskerClass, nullptr);
        m_services.SetEntryValue(gbk::encode(QStringLiteral("别的.请求")).constData(), "Applink", "Asker");
    }

    void cleanupTestCase()
    {
        // The settings made by signIn are undone before the test module is unloaded.
        m_services.setLinkRightsChecked(false);
        m_services.setSession(SessionInfo());
        m_loader->unloadAll();
    }

    void cleanup()
    {
        // Every window a row opened is closed, so the next row's openWindows count starts from
        // nothing.
        for (QWidget *w : m_services.openWindows())
            w->close();
        // Windows deleted on close wait for DeferredDelete events. Delivering them here destroys
        // those windows before the next row runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_dialogs->clearLines();
    }

    // When fromForm is set, the link is asked for by a Sender. A report link is refused when typed
    // but opens when a form asks, a form link from a form still needs its menu right, an
    // administrator needs no rights, and the host's own Browser target opens with none.
    void linksFollowRights_data()
    {
        QTest::addColumn<QStringList>("rights");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("fromForm");
        QTest::addColumn<bool>("opens");
        const QStringList edit{QStringLiteral("测试.编辑")};
        QTest::newRow("held menu path") << edit << false << "app://testedit?KeyField=1" << false << true;
        QTest::newRow("other menu path") << edit << false << "app://TestList" << false << false;
        // Holding the right "测试.*目标" opens TestTarget, while the edit right alone does not, as the
        // next row shows.
        QTest::newRow("'*' right held") << QStringList{QStringLiteral("测试.*目标")} << false << "app://TestTarget" << false << true;
        QTest::newRow("'*' right missing") << edit << false << "app://TestTarget" << false << false;
        QTest::newRow("administrator") << QStringList{} << true << "app://TestList" << false << true;
        QTest::newRow("report typed by the user") << edit << false << "app://TestReport?ReportName=日报" << false << false;
        QTest::newRow("report asked for by a form") << edit << false << "app://TestReport?ReportName=日报" << true << true;
        QTest::newRow("form asked for by a form") << edit << false << "app://TestList" << true << false;
        QTest::newRow("the host's own target") << QStringList{} << false << "app://Browser?Action=Refresh" << false << true;
    }
    void linksFollowRights()
    {
        QFETCH(QStringList, rights);
        QFETCH(bool, admin);
        QFETCH(QString, link);
        QFETCH(bool, fromForm);
        QFETCH(bool, opens);
        signIn(rights, admin);
        Sender sender;
        QCOMPARE(m_services.openLink(link, fromForm ? &sender : nullptr), opens);
        // A refused link must show exactly one warning and an opened link none, so a refusal both
        // warns once and returns false.
        const QStringList refusals = m_dialogs->lines().filter(QStringLiteral("warning: 您没有"));
        QCOMPARE(refusals.size(), opens ? 0 : 1);
        // A refused link must leave no window behind.
        if (!opens)
            QVERIFY(m_services.openWindows().isEmpty());
    }

    // The user holds only the asker's right, yet the inner TestTarget link opens, because it is
    // checked against the asker's right while the asker initialises.
    void requestRunsUnderTheRightsOfWhatAsked()
    {
        signIn({QStringLiteral("别的.请求")});
        g_innerOpened = false;
        QVERIFY(m_services.openLink(QStringLiteral("app://Asker?app://TestTarget")));
        QVERIFY(g_innerOpened);
        // The single window is the target's; the asker kept its own closed through show.
        QCOMPARE(m_services.openWindows().size(), 1);
        // The same link on its own is refused, and the request is over.
        QVERIFY(!m_services.openLink(QStringLiteral("app://TestTarget")));
        // Without the right of the asker nothing runs.
        signIn({});
        // With no rights the outer link is refused, so ApplinkInit never runs and the flag stays
        // false.
        g_innerOpened = false;
        QVERIFY(!m_services.openLink(QStringLiteral("app://Asker?app://TestTarget")));
        QVERIFY(!g_innerOpened);
    }

    // The test module's start page needs "测试.列表". With only "测试.编辑", nothing opens and one warning
    // names the missing right.
    void homeFormOpensStartPagesOnlyWithTheRight_data()
    {
        QTest::addColumn<QStringList>("rights");
        QTest::addColumn<int>("windows");
        QTest::newRow("without") << QStringList{QStringLiteral("测试.编辑")} << 0;
        QTest::newRow("with") << QStringList{QStringLiteral("测试.列表")} << 1;
    }
    void homeFormOpensStartPagesOnlyWithTheRight()
    {
        QFETCH(QStringList, rights);
        QFETCH(int, windows);
        signIn(rights);
        BrowserForm home(m_services, *m_loader);
        auto *list = home.findChild<QListWidget *>(QStringLiteral("ListModules"));
        // The test module gives exactly one entry in the list, and that row must be selected
        // before BtnOpenHome is clicked.
        QVERIFY(list && list->count() == 1);
        list->setCurrentRow(0);
        home.findChild<QPushButton *>(QStringLiteral("BtnOpenHome"))->click();
        QCOMPARE(m_services.openWindows().size(), windows);
        // The number of warnings mirrors the windows: one warning when nothing opened, none when
        // the start page opened.
        QCOMPARE(m_dialogs->lines().filter(QStringLiteral("您没有“测试.列表”的权限")).size(), windows == 0 ? 1 : 0);
    }
};

QTEST_MAIN(LinkRightsTest)
#include "tst_linkrights.moc"
