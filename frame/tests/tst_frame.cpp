// The module frame seen from the host's side: exports, defaults, guarded commands, form
// creation, registration tables and link parameters, against a real module library.

#include "tavro/frame/applink.h"
#include "tavro/frame/gbk.h"
#include "tavro/frame/moduleexports.h"
#include "tavro/frame/registration.h"

#include <QApplication>
#include <QLibrary>
#include <QtTest>

using namespace tavro;

namespace {

// Stands in for the framework's dialogs: frame code finds it on the application object.
class MessageCatcher : public QObject {
    Q_OBJECT
public:
    // showFrameMessage finds this object only by this name and only while it is a direct child of
    // the application. information is Q_INVOKABLE so it can be called by name.
    MessageCatcher() { setObjectName(QStringLiteral("tavroDialogs")); }
    Q_INVOKABLE void information(const QString &text) { messages << text; }
    QStringList messages;
};

// Records what a module asks of the host during registration.
class RecordingServices : public IServicesInterface {
public:
    // Holds one line per host call, in order, with the GBK arguments decoded back to text.
    QStringList calls;
    HResult QueryInterface(const TGuid &, void **out) override { *out = nullptr; return E_NoInterface; }
    // refs only counts and never deletes, because the object lives on the test's stack; the tests
    // read it to see whether the module still holds a reference.
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    void RegisterForm(const char *p, const ClassDescriptor *c, ModuleRef) override { record("form", p, c); }
    void RegisterListForm(const char *p, const ClassDescriptor *c, ModuleRef) override { record("list", p, c); }
    void RegisterObject(const char *p, const ClassDescriptor *c, ModuleRef) override { record("object", p, c); }
    void SetEntryValue(const char *p, const char *k, const char *v) override
    {
        calls << QStringLiteral("value %1 %2=%3").arg(gbk::decode(p), gbk::decode(k), gbk::decode(v));
    }
    void UnregisterEntry(const char *p) override { calls << QStringLiteral("unregister ") + gbk::decode(p); }
    bool OpenApplink(IInterface *, const char *) override { return false; }
    IConnection *GetConnectionByKey(const char *) override { return nullptr; }
    bool HasRight(const char *) override { return true; }
    int GetSessionValue(const char *, char *, int) override { return 0; }
    void ReleaseForm(IInterface *) override {}
    DataSet *GetRegisteredDataset(int) override { return nullptr; }
    bool HasForm(const char *) override { return false; }
    uint32_t refs = 0;

private:
    void record(const char *kind, const char *path, const ClassDescriptor *c)
    {
        calls << QStringLiteral("%1 %2 %3").arg(QLatin1String(kind), gbk::decode(path), QLatin1String(c->className));
    }
};

// Calls a string getter through a member pointer into a 64-byte buffer and decodes up to the first
// zero byte. The getter writes the byte count into length.
QString textOf(void (IModuleClient::*op)(char *, int *), IModuleClient *client, int *length)
{
    char buffer[64];
    (client->*op)(buffer, length);
    return gbk::decode(buffer);
}

} // namespace

class TestFrame : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void exportsShareOneObject();
    void defaultsOfTheBase();
    void guardedCommandReportsOncePerCall();
    void createModuleFormWithoutModuleFormInterface();
    void registrationFollowsTheTable();
    void applinkParams_data();
    void applinkParams();
    void applinkUrl();
    void gbkCopyOutCountsBytes();

private:
    // The library stays loaded for the whole run, and later tests resolve more symbols from it.
    QLibrary m_lib;
    TavroCreateClientFn m_createClient = nullptr;
    TavroCreateUniClientFn m_createUniClient = nullptr;
    IModuleClient *m_client = nullptr;
    MessageCatcher *m_catcher = nullptr;
};

void TestFrame::initTestCase()
{
    // The module path is built from TAVRO_BUILD_DIR; if the library cannot load, the whole test
    // case fails with the loader's error text.
    m_lib.setFileName(qEnvironmentVariable("TAVRO_BUILD_DIR") + QStringLiteral("/testmodules/libtavro_testmodule.so"));
    QVERIFY2(m_lib.load(), qPrintable(m_lib.errorString()));
    m_createClient = reinterpret_cast<TavroCreateClientFn>(m_lib.resolve("CreateClient"));
    m_createUniClient = reinterpret_cast<TavroCreateUniClientFn>(m_lib.resolve("CreateUniClient"));
    QVERIFY(m_createClient && m_createUniClient);
    // The test keeps this one reference until cleanupTestCase.
    m_createClient(&m_client, 0, nullptr);
    QVERIFY(m_client);
    m_catcher = new MessageCatcher;
    // Parented to qApp, the catcher becomes a direct child that showFrameMessage can find, and it
    // is destroyed along with the application.
    m_catcher->setParent(qApp);
}

void TestFrame::cleanupTestCase()
{
    if (m_client)
        m_client->Release();
}

void TestFrame::exportsShareOneObject()
{
    IModuleClient *second = nullptr;
    m_createClient(&second, 0, nullptr);
    // A second CreateClient returns the same object, with one more reference.
    QCOMPARE(second, m_client);

    IModuleRegistration *registration = nullptr;
    m_createUniClient(&registration, 0, nullptr);
    QVERIFY(registration);

    void *viaQuery = nullptr;
    QCOMPARE(m_client->QueryInterface(IID_IModuleRegistration, &viaQuery), S_Ok);
    QCOMPARE(viaQuery, static_cast<void *>(registration));
    void *back = nullptr;
    QCOMPARE(registration->QueryInterface(IID_IModuleClient, &back), S_Ok);
    QCOMPARE(back, static_cast<void *>(m_client));
    // Starting from a non-null value shows that a failed query writes null.
    void *none = reinterpret_cast<void *>(1);
    QCOMPARE(m_client->QueryInterface(IID_IApplinkTarget, &none), E_NoInterface);
    QCOMPARE(none, nullptr);

    // Same behaviour through either interface.
    char a[64], b[64];
    int la = 0, lb = 0;
    m_client->GetDescription(a, &la);
    registration->GetDescription(b, &lb);
    QCOMPARE(la, lb);
    QCOMPARE(QByteArray(a), QByteArray(b));

    // One reference held by the test stays; every extra one is given back without freeing the client.
    static_cast<IModuleRegistration *>(viaQuery)->Release();
    static_cast<IModuleClient *>(back)->Release();
    registration->Release();
    // The count is traced as follows. The test's own reference is 1, and second, registration,
    // viaQuery and back raise it to 5. The four releases bring it back to 1, which is the
    // reference held since initTestCase.
    QCOMPARE(second->Release(), 1u);
}

void TestFrame::defaultsOfTheBase()
{
    // These are the answers of the base class, which the test module leaves unchanged.
    QVERIFY(m_client->HasService1() && m_client->HasService6());
    QVERIFY(m_client->CheckRequest(1, 2, 3));
    QVERIFY(m_client->CheckState());
    QVERIFY(m_client->CheckValue(7));
    QCOMPARE(m_client->GetOptions(), 0);
    QCOMPARE(m_client->GetAuxInterface(), nullptr);
    QCOMPARE(m_client->GetObjectInterface(1), nullptr);
    QCOMPARE(m_client->QueryValue(1), intptr_t(0));

    int length = -1;
    QCOMPARE(textOf(&IModuleClient::GetPage2, m_client, &length), QStringLiteral("about:blank"));
    // "about:blank" is 11 ASCII bytes, and the length does not count the terminating zero.
    QCOMPARE(length, 11);
    QCOMPARE(textOf(&IModuleClient::GetPage3, m_client, &length), QStringLiteral("about:blank"));
    // The test module replaces these two, as every module does.
    QCOMPARE(textOf(&IModuleClient::GetHomePage, m_client, &length), QStringLiteral("app://TestList"));
    QCOMPARE(textOf(&IModuleClient::GetDescription, m_client, &length), QStringLiteral("测试模块 "));
    QCOMPARE(length, 9); // GBK: four characters of two bytes and one blank

    // The version comes from the base class's DefaultVersion; only a non-empty value is checked.
    QVERIFY(!textOf(&IModuleClient::GetVersion, m_client, &length).isEmpty());
    QVERIFY(length > 0);
}

void TestFrame::guardedCommandReportsOncePerCall()
{
    m_catcher->messages.clear();
    QVERIFY(m_client->RunService1());
    QVERIFY(m_client->RunService6());
    // Services 1 and 6 run without producing any message.
    QVERIFY(m_catcher->messages.isEmpty());

    // The module's own HasService7 answers false; every command it guards refuses and says so once.
    QVERIFY(!m_client->RunService7());
    QVERIFY(!m_client->RunService7B());
    QVERIFY(!m_client->RunService7C());
    // Three refused calls give three identical messages, one per call.
    QCOMPARE(m_catcher->messages, QStringList(3, QStringLiteral("该服务不支持此接口")));
}

void TestFrame::createModuleFormWithoutModuleFormInterface()
{
    auto classByName = reinterpret_cast<const ClassDescriptor *(*)(const char *)>(m_lib.resolve("TavroTestClassByName"));
    QVERIFY(classByName);

    IModuleForm *form = m_client->CreateModuleForm(classByName("TTestEditFm"));
    QVERIFY(form);
    bool show = true;
    // The params are encoded to GBK as a host would pass them. show stays true because TTestEditFm
    // never writes it.
    form->ApplinkInit(nullptr, gbk::encode(QStringLiteral("&Action=insert")).constData(), &show);
    QVERIFY(show);
    form->CloseForm();
    form->Release();

    // The number of top-level widgets beforehand shows that the target form was created and kept,
    // even though no pointer came back.
    const int before = int(QApplication::topLevelWidgets().size());
    IModuleForm *none = m_client->CreateModuleForm(classByName("TTestTargetFm"));
    QCOMPARE(none, nullptr);
    // The form stays created even though it offers no IModuleForm.
    bool found = false;
    for (QWidget *w : QApplication::topLevelWidgets())
        found = found || w->objectName() == QLatin1String("TTestTargetFm");
    QVERIFY(found);
    QVERIFY(QApplication::topLevelWidgets().size() > before);
}

void TestFrame::registrationFollowsTheTable()
{
    RecordingServices services;
    // The module handle is never dereferenced and is only passed through to the host calls, so any
    // value will do.
    m_client->Register(&services, reinterpret_cast<ModuleRef>(0x1234));
    // Each entry produces its registration call immediately followed by its value call.
    QCOMPARE(services.calls, QStringList({
        QStringLiteral("list 测试.列表 TTestListFm"), QStringLiteral("value 测试.列表 Applink=TestList"),
        QStringLiteral("form 测试.编辑 TTestEditFm"), QStringLiteral("value 测试.编辑 Applink=TestEdit"),
        QStringLiteral("form 测试.*目标 TTestTargetFm"), QStringLiteral("value 测试.*目标 Applink=TestTarget"),
        QStringLiteral("object 测试.报表 TTestReport"), QStringLiteral("value 测试.报表 Applink=TestReport"),
    }));
    // The module keeps the services until it is unloaded.
    QCOMPARE(services.refs, 1u);

    services.calls.clear();
    m_client->Unregister(&services);
    // Only the paths in UnregisterPaths are removed; the edit and target entries remain.
    QCOMPARE(services.calls, QStringList({QStringLiteral("unregister 测试.列表"), QStringLiteral("unregister 测试.报表")}));

    auto unload = reinterpret_cast<TavroModuleUnloadFn>(m_lib.resolve("TavroModuleUnload"));
    QVERIFY(unload);
    // Unloading gives back the services reference that Register kept.
    unload();
    QCOMPARE(services.refs, 0u);
}

void TestFrame::applinkParams_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("present");

    // The rows below cover these rules: a leading '&' is skipped, names ignore case, and only the
    // first '=' splits a pair. For duplicates the first one wins, and an absent name gives empty
    // text with contains() false.
    QTest::newRow("leading ampersand") << "&Action=insert" << "Action" << "insert" << true;
    QTest::newRow("case of names") << "KeyField=12&action=EDIT" << "ACTION" << "EDIT" << true;
    QTest::newRow("value with equals") << "SQLExport=select * from t where a=1" << "SQLExport"
                                       << "select * from t where a=1" << true;
    QTest::newRow("empty value") << "KeyField=&Action=Open" << "KeyField" << "" << true;
    QTest::newRow("first of two") << "A=1&A=2" << "a" << "1" << true;
    QTest::newRow("missing") << "A=1" << "B" << "" << false;
    QTest::newRow("empty text") << "" << "A" << "" << false;
    QTest::newRow("chinese value") << "ReportName=销售.日报&Print=1" << "ReportName" << "销售.日报" << true;
}

void TestFrame::applinkParams()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(bool, present);
    const ApplinkParams params(text);
    QCOMPARE(params.contains(name), present);
    QCOMPARE(params.value(name), expected);
}

void TestFrame::applinkUrl()
{
    // The '?' separates the name from the params, and the params keep their leading '&'.
    ApplinkUrl u = ApplinkUrl::parse(QStringLiteral("app://ClientUpdate?&Action=insert"));
    QVERIFY(u.valid);
    QCOMPARE(u.name, QStringLiteral("ClientUpdate"));
    QCOMPARE(u.params, QStringLiteral("&Action=insert"));

    u = ApplinkUrl::parse(QStringLiteral("app://CCUser"));
    QVERIFY(u.valid);
    QCOMPARE(u.name, QStringLiteral("CCUser"));
    QVERIFY(u.params.isEmpty());

    QVERIFY(!ApplinkUrl::parse(QStringLiteral("http://x?a=1")).valid);
    // A different scheme or an empty name makes the URL invalid.
    QVERIFY(!ApplinkUrl::parse(QStringLiteral("app://?a=1")).valid);
}

void TestFrame::gbkCopyOutCountsBytes()
{
    char buffer[32];
    int length = 0;
    // Eight Chinese characters of two bytes each give 16 bytes; "[", "Tavro", "]" and the blank
    // give 8 more, 24 in all. That fits the 32-byte buffer together with its terminating zero.
    gbk::copyOut(QStringLiteral("呼叫中心模块[Tavro插件] "), buffer, &length);
    QCOMPARE(length, 24);
    QCOMPARE(int(qstrlen(buffer)), 24);
    QCOMPARE(gbk::decode(buffer), QStringLiteral("呼叫中心模块[Tavro插件] "));
}

QTEST_MAIN(TestFrame)
#include "tst_frame.moc"
