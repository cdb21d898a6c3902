// The one module client: what a module's description and table make of the host's calls, for a
// module that owns its entries and one that passes on the host's module reference.

#include "basalt/connection.h"
#include "basalt/moduleclient.h"
#include "basalt/services.h"
#include "tavro/frame/gbk.h"
#include "queries.h"

#include "signedinsession.h"
#include "sqlitedb.h"

#include <QtTest>

using namespace tavro;

namespace {

// The tests here compare descriptors and look them up by name but never call this factory, so it
// can return null.
IInterface *makeNothing()
{
    return nullptr;
}
// One descriptor of each kind the host registers (list form, form, object); registersTable expects
// the entries in that order.
const ClassDescriptor ListClass{"TDemoListFm", ClassDescriptor::ListForm, &makeNothing};
const ClassDescriptor FormClass{"TDemoFm", ClassDescriptor::Form, &makeNothing};
const ClassDescriptor ObjectClass{"TDemoObject", ClassDescriptor::Object, &makeNothing};

// Each entry pairs a menu path with its class and an app link value; registersTable compares entry
// i with the i-th path and kind, so the order matters.
const RegistrationEntry DemoEntries[] = {
    {"演示.列表", &ListClass, "DemoList"},
    {"演示.*单据", &FormClass, "DemoForm"},
    {"演示.执行", &ObjectClass, "DemoRun"},
};
// Names two of the three paths, so Unregister takes the entry count from 3 to 1 and leaves only
// "演示.*单据".
const char *const DemoUnregister[] = {"演示.列表", "演示.执行"};

// Two modules differing only in what their description says.
template <ModuleDescription::EntryOwner Owner, bool KeepsAll>
class TDemoClient : public TModuleClient<TDemoClient<Owner, KeepsAll>> {
public:
    // The description keeps its trailing space: GetDescription must hand back the string exactly
    // as written here.
    static const ModuleDescription &moduleDescription()
    {
        static const ModuleDescription d{"演示模块[Tavro插件] ", "Ver 1.2 演示", "app://DemoList", Owner, KeepsAll};
        return d;
    }
    static const RegistrationTable &registrationTable()
    {
        // "AppLink" is the value name each registered entry carries first; the entries' own link
        // texts go under it.
        static const RegistrationTable t{DemoEntries, "AppLink", DemoUnregister};
        return t;
    }
};
using OwnedClient = TDemoClient<ModuleDescription::EntryOwner::Client, true>;
using PassingClient = TDemoClient<ModuleDescription::EntryOwner::HostModule, false>;

// Notes, at each registration call, whether the module already holds the services.
template <class Client>
class WatchingServices : public HostServices {
public:
    // One flag per registration call; three trues mean the client stores the services before it
    // registers any entry.
    QList<bool> heldAtRegistration;
    // Each override records the flag and then delegates, so the entries still reach the host's
    // list.
    void RegisterForm(const char *p, const ClassDescriptor *c, ModuleRef m) override
    {
        heldAtRegistration << (Client::services() == this);
        HostServices::RegisterForm(p, c, m);
    }
    void RegisterListForm(const char *p, const ClassDescriptor *c, ModuleRef m) override
    {
        heldAtRegistration << (Client::services() == this);
        HostServices::RegisterListForm(p, c, m);
    }
    void RegisterObject(const char *p, const ClassDescriptor *c, ModuleRef m) override
    {
        heldAtRegistration << (Client::services() == this);
        HostServices::RegisterObject(p, c, m);
    }
};

QString text(void (IModuleClient::*get)(char *, int *), IModuleClient *client)
{
    return test::clientText(get, client);
}

} // namespace

class TestModuleClient : public QObject {
    Q_OBJECT

private:
    // Runs one client through AddRef, Register, Unregister and Release; ownsEntries chooses
    // whether each entry should name the client itself or the host module reference passed to
    // Register.
    template <class Client>
    void registersTable(bool ownsEntries)
    {
        WatchingServices<Client> services;
        Client *client = moduleClient<Client>();
        client->AddRef();
        int hostModule = 0;
        client->Register(&services, &hostModule);

        QCOMPARE(services.heldAtRegistration, QList<bool>({true, true, true}));
        QCOMPARE(services.entries().size(), 3);
        // The owned client names itself; the passing client names &hostModule, the address
        // Register was given.
        const ModuleRef expectedOwner = ownsEntries ? ModuleRef(static_cast<IModuleClient *>(client)) : ModuleRef(&hostModule);
        const QStringList paths{QStringLiteral("演示.列表"), QStringLiteral("演示.*单据"), QStringLiteral("演示.执行")};
        const QList<ClassDescriptor::Kind> kinds{ClassDescriptor::ListForm, ClassDescriptor::Form, ClassDescriptor::Object};
        for (int i = 0; i < 3; ++i) {
            const ServiceEntry &e = services.entries().at(i);
            QCOMPARE(e.menuPath, paths[i]);
            QCOMPARE(e.kind, kinds[i]);
            QCOMPARE(e.module, expectedOwner);
            QCOMPARE(e.values.first().first, QStringLiteral("AppLink"));
        }
        QCOMPARE(Client::classByName(QStringLiteral("TDemoFm")), &FormClass);
        QCOMPARE(Client::classByName(QStringLiteral("TNone")), nullptr);

        QCOMPARE(text(&IModuleClient::GetDescription, client), QStringLiteral("演示模块[Tavro插件] "));
        QCOMPARE(text(&IModuleClient::GetVersion, client), QStringLiteral("Ver 1.2 演示"));
        QCOMPARE(text(&IModuleClient::GetHomePage, client), QStringLiteral("app://DemoList"));

        client->Unregister(&services);
        QCOMPARE(services.entries().size(), 1);
        QCOMPARE(services.entries().first().menuPath, QStringLiteral("演示.*单据"));
        // Dropping the last reference clears the instance; the services kept in ModuleState are
        // released and reset too, so a later test on the same client type starts without them.
        client->Release();
        QCOMPARE(Client::instance(), nullptr);
        ModuleState<Client>::services->Release();
        ModuleState<Client>::services = nullptr;
    }

private slots:
    void ownedEntriesNameTheClient() { registersTable<OwnedClient>(true); }
    void passedEntriesNameTheHostModule() { registersTable<PassingClient>(false); }

    void loginContextAndConnection()
    {
        test::SqliteDb db;
        auto connection = SqlConnection::open(db.url());
        HostServices services;
        services.registerConnection(QStringLiteral("主库"), connection.get());

        OwnedClient *all = moduleClient<OwnedClient>();
        all->AddRef();
        // The connection key is GBK-encoded on the way in and must match the name registered
        // above; the four other texts land in LoginText2 to LoginText5.
        all->SetLoginContext(gbk::encode(QStringLiteral("主库")).constData(), "b", "c", "d", "e");
        QCOMPARE(QStringList({all->LoginText2, all->LoginText3, all->LoginText4, all->LoginText5}),
                 QStringList({"b", "c", "d", "e"}));
        // Without registration the client holds no services to resolve the key against.
        QCOMPARE(all->GetConnection(), nullptr); // not registered yet
        all->Register(&services, nullptr);
        QCOMPARE(all->GetConnection(), connection.get());
        QCOMPARE(OwnedClient::connection(), connection.get());

        // This client differs from OwnedClient only in its description: it keeps the key but not
        // the other login texts.
        PassingClient *first = moduleClient<PassingClient>();
        first->AddRef();
        first->SetLoginContext("key", "b", "c", "d", "e");
        QCOMPARE(first->ConnectionKey, QStringLiteral("key"));
        QVERIFY(first->LoginText2.isEmpty());
        // Unregistered, the module falls back to the framework's default connection.
        {
            // The framework's default connection exists only while this session lives, hence the
            // inner scope.
            const test::SignedInSession session(connection.get());
            QCOMPARE(PassingClient::connection(), connection.get());
        }

        all->Unregister(&services);
        all->Release();
        first->Release();
        // Only OwnedClient was registered, so only its services need releasing and resetting here.
        ModuleState<OwnedClient>::services->Release();
        ModuleState<OwnedClient>::services = nullptr;
    }
};

QTEST_GUILESS_MAIN(TestModuleClient)
#include "tst_moduleclient.moc"
