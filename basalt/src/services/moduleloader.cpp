/*
 * Finds and loads plug-in shared libraries, each exporting CreateClient, which yields an
 * IModuleClient. The schema components and service classes each module adds are recorded by
 * comparing before and after its schema and Register calls. unloadAll can then remove exactly
 * those, in reverse load order, after open windows are destroyed. Text crossing the module
 * boundary is GBK-encoded both ways. Warnings are kept in m_warnings and echoed to stderr.
 */
#include "basalt/moduleloader.h"
#include "basalt/schemaregistry.h"
#include "basalt/services.h"
#include "tavro/frame/gbk.h"
#include "tavro/frame/moduleexports.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QWidget>

#include <cstdio>

namespace tavro {

namespace {

// The getter is called through a member pointer into a zeroed buffer. The reported length is
// clamped to 0..1023, so a length of 5000 uses 1023 bytes and a negative length gives an empty
// text.
QString clientText(IModuleClient *client, void (IModuleClient::*get)(char *, int *))
{
    // Module texts are at most 30 bytes; the margin guards against a careless module.
    char buffer[1024] = {};
    int length = 0;
    (client->*get)(buffer, &length);
    return gbk::decode(QByteArray(buffer, qBound(0, length, int(sizeof buffer) - 1)));
}

// Duplicate descriptors collapse, so the set difference in load counts each class once.
QSet<const ClassDescriptor *> classesOf(const QList<ServiceEntry> &entries)
{
    QSet<const ClassDescriptor *> result;
    for (const ServiceEntry &e : entries)
        result.insert(e.cls);
    return result;
}

} // namespace

ModuleLoader::ModuleLoader(HostServices &services) : m_services(services)
{
}

ModuleLoader::~ModuleLoader()
{
    unloadAll();
}

QStringList ModuleLoader::defaultFolders()
{
    // For example, TAVRO_MODULE_PATH "/a::/b" adds /a and /b after the application's own modules
    // folder.
    QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/modules")};
    const QString extra = qEnvironmentVariable("TAVRO_MODULE_PATH");
    for (const QString &folder : extra.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders.append(folder);
    return folders;
}

void ModuleLoader::warn(const QString &text)
{
    m_warnings.append(text);
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

void ModuleLoader::loadFolders(const QStringList &folders)
{
    for (const QString &folder : folders) {
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        // Folders are taken in list order and files by name, which fixes the load order and so the
        // reverse unload order.
        const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo &file : files)
            if (QLibrary::isLibrary(file.fileName()))
                load(file.absoluteFilePath());
    }
}

bool ModuleLoader::load(const QString &path)
{
    // Paths are compared in canonical form, so a link to an already loaded library is skipped.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (const auto &m : m_modules) {
        if (m->path == canonical) {
            warn(QStringLiteral("模块已加载，跳过: ") + path);
            return false;
        }
    }
    auto library = std::make_unique<QLibrary>(canonical);
    if (!library->load()) {
        warn(QStringLiteral("无法加载模块 %1: %2").arg(path, library->errorString()));
        return false;
    }
    auto create = reinterpret_cast<TavroCreateClientFn>(library->resolve("CreateClient"));
    if (!create) {
        warn(QStringLiteral("不是模块（没有 CreateClient），跳过: ") + path);
        library->unload();
        return false;
    }
    IModuleClient *client = nullptr;
    // CreateClient is called with 0 and a null pointer as its last two arguments.
    create(&client, 0, nullptr);
    if (!client) {
        warn(QStringLiteral("模块没有返回客户端对象，跳过: ") + path);
        library->unload();
        return false;
    }
    auto module = std::make_unique<Module>();
    // The schema export is optional. Every registry name that appears during the call is recorded
    // as belonging to this module.
    if (auto schema = reinterpret_cast<TavroModuleSchemaFn>(library->resolve("TavroModuleSchema"))) {
        const QStringList before = SchemaRegistry::names();
        schema();
        for (const QString &name : SchemaRegistry::names())
            if (!before.contains(name))
                module->schemaComponents << name;
    }
    module->path = canonical;
    module->client = client;
    // Ownership is released to a raw pointer here; unloadAll unloads and deletes it.
    module->library = library.release();
    module->description = clientText(client, &IModuleClient::GetDescription);
    module->version = clientText(client, &IModuleClient::GetVersion);
    module->homePage = clientText(client, &IModuleClient::GetHomePage);
    // Classes registered during Register are attributed to this module by diffing the registry.
    const QSet<const ClassDescriptor *> before = classesOf(m_services.entries());
    client->Register(&m_services, module.get());
    module->classes = classesOf(m_services.entries()) - before;
    m_modules.push_back(std::move(module));
    return true;
}

void ModuleLoader::setLoginContext(const QString &connectionKey, const QString &login, const QString &userName,
                                   const QString &departCode)
{
    // The texts are encoded once, and the byte arrays outlive the loop, so the pointers passed
    // stay valid for every module's call; the fifth argument is always an empty string.
    const QByteArray key = gbk::encode(connectionKey);
    const QByteArray user = gbk::encode(login);
    const QByteArray name = gbk::encode(userName);
    const QByteArray depart = gbk::encode(departCode);
    for (const auto &m : m_modules)
        m->client->SetLoginContext(key.constData(), user.constData(), name.constData(), depart.constData(), "");
}

void ModuleLoader::unloadAll()
{
    // With no modules, open windows are left alone.
    if (m_modules.empty())
        return;
    // Windows are destroyed and pending deferred deletes are flushed before any library is
    // unloaded, so no widget built from module code is deleted after its code is gone.
    for (QWidget *window : m_services.openWindows())
        delete window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Modules are released in reverse load order, so later modules go before the ones loaded
    // earlier.
    for (auto it = m_modules.rbegin(); it != m_modules.rend(); ++it) {
        Module &m = **it;
        m.client->Unregister(&m_services);
        m.client->Release();
        m.client = nullptr;
        // The optional unload hook runs before the module's entries and schema components are
        // removed.
        if (auto unload = reinterpret_cast<TavroModuleUnloadFn>(m.library->resolve("TavroModuleUnload")))
            unload();
        // Entries a module leaves registered would point into the unloaded library.
        m_services.removeEntries(m.classes);
        for (const QString &component : std::as_const(m.schemaComponents))
            SchemaRegistry::remove(component);
        // The library is unloaded only after its client, entries and schema components are gone.
        m.library->unload();
        delete m.library;
        m.library = nullptr;
    }
    m_modules.clear();
}

} // namespace tavro
