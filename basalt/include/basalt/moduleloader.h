#pragma once

#include "basalt/uiexport.h"
#include "tavro/frame/interfaces.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QLibrary;

namespace tavro {

class HostServices;

// Loads the module libraries, registers them with the services and takes them down again in
// the order the modules rely on: CreateClient, Register, SetLoginContext ... Unregister,
// Release, TavroModuleUnload, unload. A library that exports TavroModuleSchema adds its tables
// to the schema registry when it is loaded (load modules before installing the database) and
// they leave the registry when it is unloaded.
class BASALT_EXPORT ModuleLoader {
public:
    struct Module {
        QString path;
        QString description;
        QString version;
        QString homePage;
        IModuleClient *client = nullptr; // the reference the host holds while loaded
        QLibrary *library = nullptr;
        QSet<const ClassDescriptor *> classes; // what its Register added
        QStringList schemaComponents;          // what its TavroModuleSchema added to the registry
    };

    explicit ModuleLoader(HostServices &services);
    ~ModuleLoader();
    ModuleLoader(const ModuleLoader &) = delete;
    ModuleLoader &operator=(const ModuleLoader &) = delete;

    // <program dir>/modules, then each folder of TAVRO_MODULE_PATH (':'-separated).
    static QStringList defaultFolders();

    // Loads every library of the folders, in name order within each folder. A file that is no
    // module (or a module already loaded from elsewhere) is skipped with a warning line.
    void loadFolders(const QStringList &folders);
    // Loads and registers one library; false (with a warning line) when it is no module.
    bool load(const QString &path);
    // Hands every loaded module the signed-in context (texts as GBK).
    void setLoginContext(const QString &connectionKey, const QString &login, const QString &userName,
                         const QString &departCode);
    // Takes every module down, newest first. Windows opened through links are destroyed first:
    // their code lives in the libraries about to go.
    void unloadAll();

    const std::vector<std::unique_ptr<Module>> &modules() const { return m_modules; }
    // Warning lines so far (also written to standard error).
    const QStringList &warnings() const { return m_warnings; }

private:
    void warn(const QString &text);

    HostServices &m_services;
    std::vector<std::unique_ptr<Module>> m_modules;
    QStringList m_warnings;
};

} // namespace tavro
