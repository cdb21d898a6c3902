#pragma once

#include "basalt/global.h"
#include "tavro/frame/gbk.h"
#include "tavro/frame/moduleexports.h"
#include "tavro/frame/registration.h"

#include <QString>

namespace tavro {

class IConnection;
class IniFile;
class DataSet;

// What a module says of itself to the host, written once next to its registration table.
struct ModuleDescription {
    // Whose reference goes into every registration call.
    enum class EntryOwner {
        Client,    // the module's client object
        HostModule // the module reference the host gave to Register
    };

    const char *description; // texts as UTF-8 source literals
    const char *version;
    const char *homePage;    // an Applink link
    EntryOwner owner;
    bool keepsAllLoginTexts; // false: only the first text (the connection key) is kept
};

// The one module client. A module derives its client from TModuleClient<ItsClient> and gives it
//   static const ModuleDescription &moduleDescription();
//   static const RegistrationTable &registrationTable();
// Everything else the host asks of a module is answered here, the same way for every module:
// description, version and home page; Register (the services reference is kept before the first
// registration call, since a registration may already open one of the module's forms) and
// Unregister; the login context; the module's connection and the signed-in session. Forms reach
// all of it through the static accessors (or the TModuleForm mixin), never through TGlobal.
template <typename Client>
class TModuleClient : public TModuleClientBase<Client> {
    using Base = TModuleClientBase<Client>;

public:
    // The texts of the login context; the first is the key of the module's connection.
    QString ConnectionKey;
    QString LoginText2;
    QString LoginText3;
    QString LoginText4;
    QString LoginText5;

    void GetHomePage(char *buffer, int *length) override { copyOut(Client::moduleDescription().homePage, buffer, length); }
    void GetDescription(char *buffer, int *length) override
    {
        copyOut(Client::moduleDescription().description, buffer, length);
    }
    void GetVersion(char *buffer, int *length) override { copyOut(Client::moduleDescription().version, buffer, length); }

    void Register(IServicesInterface *services, ModuleRef module) override
    {
        Base::keepServices(services);
        const bool byClient = Client::moduleDescription().owner == ModuleDescription::EntryOwner::Client;
        registerTable(services, byClient ? static_cast<IModuleClient *>(this) : module, Client::registrationTable());
    }

    void Unregister(IServicesInterface *services) override { unregisterTable(services, Client::registrationTable()); }

    void SetLoginContext(const char *connectionKey, const char *text2, const char *text3, const char *text4,
                         const char *text5) override
    {
        ConnectionKey = decoded(connectionKey);
        if (!Client::moduleDescription().keepsAllLoginTexts)
            return;
        LoginText2 = decoded(text2);
        LoginText3 = decoded(text3);
        LoginText4 = decoded(text4);
        LoginText5 = decoded(text5);
    }

    // The services' connection under ConnectionKey; null while the module is not registered.
    IConnection *GetConnection() const
    {
        IServicesInterface *s = Base::services();
        return s ? s->GetConnectionByKey(gbk::encode(ConnectionKey).constData()) : nullptr;
    }

    // The module connection, else the framework's default one (a form driven without a host).
    static IConnection *connection()
    {
        if (Client *client = Base::instance())
            if (IConnection *c = client->GetConnection())
                return c;
        return TGlobal::GetInstance().DefaultConnection;
    }

    // Descriptor of a registered class by its name (null when none).
    static const ClassDescriptor *classByName(const QString &name)
    {
        for (const RegistrationEntry &e : Client::registrationTable().entries)
            if (QString::fromUtf8(e.cls->className) == name)
                return e.cls;
        return nullptr;
    }

    // The signed-in session, as the modules may read it.
    static QString CurrentUserName() { return TGlobal::GetInstance().CurrentUserName; }
    static QString CurrentUserCode() { return TGlobal::GetInstance().CurrentUserCode; }
    static QStringList CurrentUserGroups() { return TGlobal::GetInstance().CurrentUserGroups; }
    // The client folder, ending with its separator.
    static QString clientFolder() { return TGlobal::GetInstance().sParDir; }
    // The application server's address; empty when the database is a file on this machine.
    static QString serverAddress() { return TGlobal::GetInstance().ServerAddress; }
    // A settings file of the client folder ("Dialora.ini", "setting.ini"), read once, never written.
    static IniFile *settings(const QString &fileName) { return TGlobal::GetInstance().GetMemini(fileName); }
    // Values shared between forms and modules for the session ("DBType", a call's state).
    static QVariant variable(const QString &name) { return TGlobal::GetInstance().GetVariables(name); }
    static void setVariable(const QString &name, const QVariant &value)
    {
        TGlobal::GetInstance().SetVariables(name, value);
    }
    // A dataset kept for the session under name, opened with sql on first use (refresh reopens it).
    static DataSet *dictDataset(const QString &name, const QString &sql, const QVariantMap &params = {},
                                bool refresh = false)
    {
        return TGlobal::GetInstance().GetDictDataset(name, sql, params, refresh);
    }
    // A dataset another form handed over by number: through the services, else the framework's
    // own registry (a form driven without a host).
    static DataSet *registeredDataset(int id)
    {
        if (IServicesInterface *s = Base::services())
            return s->GetRegisteredDataset(id);
        return TGlobal::GetInstance().GetDataset(id);
    }

    // Hands a dataset to another form by number (the caller keeps it) and withdraws it again.
    static int registerDataset(DataSet *dataSet) { return TGlobal::GetInstance().RegisterDataset(dataSet); }
    static void unregisterDataset(int id) { TGlobal::GetInstance().UnRegisterDataset(id); }

private:
    static void copyOut(const char *utf8, char *buffer, int *length)
    {
        gbk::copyOut(QString::fromUtf8(utf8), buffer, length);
    }
    static QString decoded(const char *text) { return text ? gbk::decode(text) : QString(); }
};

// Gives a module's form its module's connection and services: GetConnection and GetService of
// the framework's base forms (or of a plain form) answer from the module client, falling back to
// the framework's defaults for a form driven without a host.
template <typename Client, typename Form>
class TModuleForm : public Form {
public:
    using Form::Form;

    IConnection *GetConnection() { return Client::connection(); }
    IServicesInterface *GetService()
    {
        if (IServicesInterface *s = Client::services())
            return s;
        if constexpr (requires(Form &f) { f.Form::GetService(); })
            return Form::GetService();
        else
            return nullptr;
    }
};

} // namespace tavro
