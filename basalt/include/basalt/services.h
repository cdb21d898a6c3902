#pragma once

#include "basalt/global.h"
#include "basalt/uiexport.h"
#include "tavro/frame/interfaces.h"
#include "tavro/frame/refcount.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace tavro {

// One registered menu entry: what the host builds its menu, its rights and its link routing from.
struct BASALT_EXPORT ServiceEntry {
    QString menuPath;
    ClassDescriptor::Kind kind = ClassDescriptor::Form; // which registration call made it
    const ClassDescriptor *cls = nullptr;
    ModuleRef module = nullptr;
    QList<QPair<QString, QString>> values; // SetEntryValue pairs, in the order set

    // Keys compare without case ("Applink" and "AppLink" are one key).
    QString value(const QString &key) const;
    QString applink() const { return value(QStringLiteral("Applink")); }
    QString group() const;      // the text before the first "."
    QString item() const;       // the text after the first "."
    bool isMenuItem() const;    // items beginning with "*" are rights or link-only entries
};

// The host's IServicesInterface: the registry of every module's entries, link routing, the
// connections by key, rights and session values. Counted references never delete it: the
// host owns it and outlives every module.
class BASALT_EXPORT HostServices : public QObject, public IServicesInterface {
    Q_OBJECT
public:
    // The host's own link target "app://Browser" and the name of its home form.
    static constexpr const char *BrowserApplink = "Browser";
    static constexpr const char *BrowserFormName = "FmBrowser";

    explicit HostServices(QObject *parent = nullptr);
    ~HostServices() override;

    HResult QueryInterface(const TGuid &iid, void **out) override;
    // Out of line: the library exports them, and modules call them directly.
    uint32_t AddRef() override;
    uint32_t Release() override;

    void RegisterForm(const char *menuPath, const ClassDescriptor *cls, ModuleRef module) override;
    void RegisterListForm(const char *menuPath, const ClassDescriptor *cls, ModuleRef module) override;
    void RegisterObject(const char *menuPath, const ClassDescriptor *cls, ModuleRef module) override;
    void SetEntryValue(const char *menuPath, const char *key, const char *value) override;
    void UnregisterEntry(const char *menuPath) override;
    bool OpenApplink(IInterface *sender, const char *url) override;
    IConnection *GetConnectionByKey(const char *key) override;
    bool HasRight(const char *menuPath) override;
    int GetSessionValue(const char *name, char *buffer, int size) override;
    void ReleaseForm(IInterface *form) override;
    DataSet *GetRegisteredDataset(int id) override;
    bool HasForm(const char *formName) override;

    // The same operations on QString for the host's own use.
    bool openLink(const QString &url, IInterface *sender = nullptr);
    bool hasRight(const QString &menuPath) const;
    QString sessionValue(const QString &name) const;

    const QList<ServiceEntry> &entries() const { return m_entries; }
    const ServiceEntry *findEntry(const QString &menuPath) const;
    // The first entry registered under that Applink name (compared without case).
    const ServiceEntry *findByApplink(const QString &applinkName) const;

    // Drops the entries of these classes (a module being unloaded may leave some behind).
    void removeEntries(const QSet<const ClassDescriptor *> &classes);

    // The connection is not owned; the host keeps it open while the services live.
    void registerConnection(const QString &key, IConnection *connection);
    // The session is kept once, by TGlobal; these read and write it there.
    void setSession(const SessionInfo &session);
    const SessionInfo &session() const;
    // Menu paths granted to the user or its groups (Sys_Right); an admin holds every right.
    void setRights(const QSet<QString> &menuPaths) { m_rights = menuPaths; }
    // Once a person is signed in, a link opens only what the user holds the right of: an entry
    // registered under the link's Applink name whose menu path (or "*" right) the user holds,
    // or an entry without a menu path (open to every signed-in user). Links followed while
    // another link is being initialised, and report objects asked for by an open form, run
    // under the rights of what asked for them.
    void setLinkRightsChecked(bool checked) { m_checkLinkRights = checked; }
    // Whether the signed-in user may open a link to that Applink name.
    bool mayOpen(const QString &applinkName) const;
    // The entries the user's menu shows, in registration order: menu items (not "*") with an
    // Applink name whose right the user holds.
    QList<ServiceEntry> menuEntries() const;

    // The host's home form, answered by HasForm(BrowserFormName).
    void setBrowserForm(QWidget *form) { m_browser = form; }
    // Windows opened through links that are still alive, oldest first (a window brought forward
    // by its link again counts as opened last).
    QList<QWidget *> openWindows() const;
    // The window opened last that is still alive, or null.
    QWidget *lastOpenedWindow() const;

signals:
    // "app://Browser?Action=Refresh" was followed.
    void browserRefreshRequested();
    // A link opened a window that stays open (forms that show themselves included), so the
    // desktop can give it its place.
    void windowOpened(QWidget *window);
    void entriesChanged();

private:
    void addEntry(const char *menuPath, const ClassDescriptor *cls, ModuleRef module, ClassDescriptor::Kind kind);
    bool openEntry(const ServiceEntry &entry, const QString &params, IInterface *sender);
    bool openHostTarget(const QString &params);
    template <class F>
    void initialise(F &&init);
    void trackWindow(QWidget *window);
    void announceShown(QWidget *window, const QString &identity);
    QWidget *openWindowFor(const QString &identity) const;

    QList<ServiceEntry> m_entries;
    QHash<QString, IConnection *> m_connections;
    QSet<QString> m_rights;
    bool m_checkLinkRights = false;
    int m_requestDepth = 0; // links being initialised, the outermost one checked
    QPointer<QWidget> m_browser;
    QList<QPointer<QWidget>> m_windows;
    RefCount<RefPolicy::OwnerKeeps> m_refs;
};

} // namespace tavro
