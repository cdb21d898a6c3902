#include "basalt/services.h"
#include "basalt/busycursor.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/global.h"
#include "tavro/frame/applink.h"
#include "tavro/frame/gbk.h"

#include <cstring>

namespace tavro {

namespace {

// Drops the counted reference the host holds while following a link. A form's widget may
// already be gone (a modal run, a form that closed itself), and then there is nothing to call.
class LinkReference {
public:
    LinkReference(IInterface *intf, QWidget *widget) : m_intf(intf), m_widget(widget), m_isWidget(widget) {}
    ~LinkReference()
    {
        if (m_intf && (!m_isWidget || m_widget))
            m_intf->Release();
    }
    LinkReference(const LinkReference &) = delete;
    LinkReference &operator=(const LinkReference &) = delete;

private:
    IInterface *m_intf;
    QPointer<QWidget> m_widget;
    bool m_isWidget;
};

// A form whose target finished its job without being shown would otherwise live on unseen.
void disposeUnshown(QWidget *widget)
{
    if (widget && !widget->isVisible() && !widget->parentWidget())
        widget->deleteLater();
}

template <class I>
I *queryInterface(IInterface *object, const TGuid &iid)
{
    void *out = nullptr;
    if (object->QueryInterface(iid, &out) != S_Ok)
        return nullptr;
    return static_cast<I *>(out);
}

} // namespace

QString ServiceEntry::value(const QString &key) const
{
    for (const auto &pair : values)
        if (pair.first.compare(key, Qt::CaseInsensitive) == 0)
            return pair.second;
    return QString();
}

QString ServiceEntry::group() const
{
    const qsizetype dot = menuPath.indexOf(QLatin1Char('.'));
    return dot < 0 ? menuPath : menuPath.left(dot);
}

QString ServiceEntry::item() const
{
    const qsizetype dot = menuPath.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : menuPath.mid(dot + 1);
}

bool ServiceEntry::isMenuItem() const
{
    const QString name = item();
    return !name.isEmpty() && !name.startsWith(QLatin1Char('*'));
}

HostServices::HostServices(QObject *parent) : QObject(parent)
{
}

HostServices::~HostServices() = default;

HResult HostServices::QueryInterface(const TGuid &iid, void **out)
{
    if (!out)
        return E_NoInterface;
    if (iid == IID_IServicesInterface || iid == IID_IInterface) {
        *out = static_cast<IServicesInterface *>(this);
        AddRef();
        return S_Ok;
    }
    *out = nullptr;
    return E_NoInterface;
}

uint32_t HostServices::AddRef()
{
    return m_refs.addRef();
}

uint32_t HostServices::Release()
{
    return m_refs.release(this);
}

void HostServices::addEntry(const char *menuPath, const ClassDescriptor *cls, ModuleRef module,
                            ClassDescriptor::Kind kind)
{
    ServiceEntry entry;
    entry.menuPath = gbk::decode(menuPath);
    entry.kind = kind;
    entry.cls = cls;
    entry.module = module;
    // Registering a path again replaces its entry where it stands.
    for (ServiceEntry &existing : m_entries) {
        if (existing.menuPath == entry.menuPath) {
            existing = entry;
            emit entriesChanged();
            return;
        }
    }
    m_entries.append(entry);
    emit entriesChanged();
}

void HostServices::RegisterForm(const char *menuPath, const ClassDescriptor *cls, ModuleRef module)
{
    addEntry(menuPath, cls, module, ClassDescriptor::Form);
}

void HostServices::RegisterListForm(const char *menuPath, const ClassDescriptor *cls, ModuleRef module)
{
    addEntry(menuPath, cls, module, ClassDescriptor::ListForm);
}

void HostServices::RegisterObject(const char *menuPath, const ClassDescriptor *cls, ModuleRef module)
{
    addEntry(menuPath, cls, module, ClassDescriptor::Object);
}

void HostServices::SetEntryValue(const char *menuPath, const char *key, const char *value)
{
    const QString path = gbk::decode(menuPath);
    const QString name = gbk::decode(key);
    for (ServiceEntry &entry : m_entries) {
        if (entry.menuPath != path)
            continue;
        for (auto &pair : entry.values) {
            if (pair.first.compare(name, Qt::CaseInsensitive) == 0) {
                pair.second = gbk::decode(value);
                return;
            }
        }
        entry.values.append({name, gbk::decode(value)});
        return;
    }
}

void HostServices::UnregisterEntry(const char *menuPath)
{
    const QString path = gbk::decode(menuPath);
    if (m_entries.removeIf([&](const ServiceEntry &e) { return e.menuPath == path; }) > 0)
        emit entriesChanged();
}

void HostServices::removeEntries(const QSet<const ClassDescriptor *> &classes)
{
    if (m_entries.removeIf([&](const ServiceEntry &e) { return classes.contains(e.cls); }) > 0)
        emit entriesChanged();
}

const ServiceEntry *HostServices::findEntry(const QString &menuPath) const
{
    for (const ServiceEntry &entry : m_entries)
        if (entry.menuPath == menuPath)
            return &entry;
    return nullptr;
}

const ServiceEntry *HostServices::findByApplink(const QString &applinkName) const
{
    for (const ServiceEntry &entry : m_entries)
        if (entry.applink().compare(applinkName, Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

bool HostServices::OpenApplink(IInterface *sender, const char *url)
{
    return openLink(gbk::decode(url), sender);
}

bool HostServices::openLink(const QString &url, IInterface *sender)
{
    const QString text = url.trimmed();
    // The default start page of a module that has none.
    if (text.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0)
        return true;
    const ApplinkUrl link = ApplinkUrl::parse(text);
    if (!link.valid) {
        Dialogs::instance().warning(QStringLiteral("无效的链接: ") + text);
        return false;
    }
    if (link.name.compare(QLatin1String(BrowserApplink), Qt::CaseInsensitive) == 0)
        return openHostTarget(link.params);
    const ServiceEntry *found = findByApplink(link.name);
    if (!found || !found->cls || !found->cls->create) {
        Dialogs::instance().warning(QStringLiteral("未注册的链接: app://") + link.name);
        return false;
    }
    // A copy: the target may register or unregister entries while it runs.
    const ServiceEntry entry = *found;
    const bool askedForByForm = sender && entry.kind == ClassDescriptor::Object;
    if (m_checkLinkRights && m_requestDepth == 0 && !askedForByForm && !mayOpen(link.name)) {
        Dialogs::instance().warning(QStringLiteral("您没有“%1”的权限，不能打开 app://%2").arg(entry.menuPath, link.name));
        return false;
    }
    bool opened = false;
    guarded([&] { opened = openEntry(entry, link.params, sender); });
    return opened;
}

bool HostServices::mayOpen(const QString &applinkName) const
{
    for (const ServiceEntry &entry : m_entries)
        if (entry.applink().compare(applinkName, Qt::CaseInsensitive) == 0 &&
            (entry.menuPath.isEmpty() || hasRight(entry.menuPath)))
            return true;
    return false;
}

QList<ServiceEntry> HostServices::menuEntries() const
{
    QList<ServiceEntry> shown;
    for (const ServiceEntry &entry : m_entries)
        if (entry.isMenuItem() && !entry.applink().isEmpty() && hasRight(entry.menuPath))
            shown.append(entry);
    return shown;
}

bool HostServices::openHostTarget(const QString &params)
{
    const ApplinkParams p(params);
    if (p.value(QStringLiteral("Action")).compare(QLatin1String("Refresh"), Qt::CaseInsensitive) == 0)
        emit browserRefreshRequested();
    return true;
}

namespace {

// The dynamic property that remembers which link opened a window.
constexpr const char *OpenedByLink = "tavroOpenedByLink";

// Links name the same window when name and parameter pairs agree; names compare without case,
// empty pairs ("?&Action=...") do not count.
QString linkIdentity(const ServiceEntry &entry, const QString &params)
{
    QStringList pairs = params.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (QString &pair : pairs)
        pair = pair.trimmed();
    return entry.applink().toLower() + QLatin1Char('?') + pairs.join(QLatin1Char('&'));
}

// A link that asks for a new record means a new form every time, however often it is followed.
bool asksForNewRecord(const QString &params)
{
    const QString action = ApplinkParams(params).value(QStringLiteral("Action")).trimmed();
    return action.compare(QLatin1String("insert"), Qt::CaseInsensitive) == 0
        || action.compare(QLatin1String("add"), Qt::CaseInsensitive) == 0
        || action.compare(QLatin1String("new"), Qt::CaseInsensitive) == 0;
}

} // namespace

QWidget *HostServices::openWindowFor(const QString &identity) const
{
    for (const QPointer<QWidget> &w : m_windows) {
        // Qt clears WA_DeleteOnClose when a closed window is handed to deleteLater: such a
        // window is on its way out even if it still exists.
        if (w && w->testAttribute(Qt::WA_DeleteOnClose) && w->property(OpenedByLink).toString() == identity)
            return w;
    }
    return nullptr;
}

template <class F>
void HostServices::initialise(F &&init)
{
    // What a target opens while it initialises (a report's attachments, a report it runs) belongs
    // to this one request.
    ++m_requestDepth;
    try {
        init();
    } catch (...) {
        --m_requestDepth;
        throw;
    }
    --m_requestDepth;
}

bool HostServices::openEntry(const ServiceEntry &entry, const QString &params, IInterface *sender)
{
    const bool reusable = entry.kind != ClassDescriptor::Object && !asksForNewRecord(params);
    const QString identity = linkIdentity(entry, params);
    if (reusable) {
        if (QWidget *open = openWindowFor(identity)) {
            // The same link again brings its window forward instead of a second copy.
            m_windows.removeAll(QPointer<QWidget>(open));
            m_windows.append(open);
            Dialogs::instance().showWindow(*open);
            return true;
        }
    }
    IInterface *object = entry.cls->create();
    if (!object)
        return false;
    QWidget *widget = dynamic_cast<QWidget *>(object);
    QPointer<QWidget> alive(widget);
    const LinkReference created(object, widget);
    const QByteArray gbkParams = gbk::encode(params);
    bool show = true;
    try {
        if (IModuleForm *form = queryInterface<IModuleForm>(object, IID_IModuleForm)) {
            const LinkReference held(form, widget);
            initialise([&] { form->ApplinkInit(sender, gbkParams.constData(), &show); });
            if (show && (alive || !widget)) {
                trackWindow(widget);
                form->ShowForm();
                announceShown(alive, reusable ? identity : QString());
            }
        } else if (IApplinkTarget *target = queryInterface<IApplinkTarget>(object, IID_IApplinkTarget)) {
            const LinkReference held(target, widget);
            initialise([&] { target->ApplinkInit(sender, gbkParams.constData(), &show); });
            if (show && alive) {
                trackWindow(alive);
                Dialogs::instance().showWindow(*alive);
                announceShown(alive, reusable ? identity : QString());
            }
        } else if (IReportExecutor *report = queryInterface<IReportExecutor>(object, IID_IReportExecutor)) {
            // A report runs inside ApplinkInit; dropping the references frees it afterwards.
            const LinkReference held(report, widget);
            const BusyCursor busy;
            initialise([&] { report->ApplinkInit(sender, gbkParams.constData(), &show); });
        } else {
            Dialogs::instance().warning(QStringLiteral("链接的类不能打开: ") + QString::fromUtf8(entry.cls->className));
            disposeUnshown(alive);
            return false;
        }
    } catch (...) {
        disposeUnshown(alive);
        throw;
    }
    if (!show)
        disposeUnshown(alive);
    return true;
}

void HostServices::trackWindow(QWidget *window)
{
    m_windows.removeIf([](const QPointer<QWidget> &w) { return w.isNull(); });
    if (!window)
        return;
    // Forms belong to the application and are freed when closed, whatever the module set.
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_windows.append(window);
}

void HostServices::announceShown(QWidget *window, const QString &identity)
{
    // A modal form has ended its run by now (and is hidden); only windows that stay open can be
    // brought forward again, and are announced. A form placed in a main window that is not on the
    // screen yet is not visible, but it is not hidden either.
    if (window && !window->isHidden())
        window->setProperty(OpenedByLink, identity);
    if (window && window->isVisible())
        emit windowOpened(window);
}

QList<QWidget *> HostServices::openWindows() const
{
    QList<QWidget *> result;
    for (const QPointer<QWidget> &w : m_windows)
        if (w)
            result.append(w);
    return result;
}

QWidget *HostServices::lastOpenedWindow() const
{
    for (auto it = m_windows.crbegin(); it != m_windows.crend(); ++it)
        if (*it && (*it)->isVisible())
            return *it;
    return nullptr;
}

void HostServices::registerConnection(const QString &key, IConnection *connection)
{
    m_connections.insert(key, connection);
}

IConnection *HostServices::GetConnectionByKey(const char *key)
{
    return m_connections.value(gbk::decode(key), nullptr);
}

bool HostServices::HasRight(const char *menuPath)
{
    return hasRight(gbk::decode(menuPath));
}

void HostServices::setSession(const SessionInfo &session)
{
    TGlobal::GetInstance().setSession(session);
}

const SessionInfo &HostServices::session() const
{
    return TGlobal::GetInstance().session();
}

bool HostServices::hasRight(const QString &menuPath) const
{
    return session().admin || m_rights.contains(menuPath);
}

QString HostServices::sessionValue(const QString &name) const
{
    const SessionInfo &signedIn = session();
    const std::pair<const char *, const QString *> values[] = {
        {"DepartCode", &signedIn.departCode},
        {"Department", &signedIn.department},
        {"UserCode", &signedIn.userCode},
        {"UserName", &signedIn.userName},
    };
    for (const auto &[key, value] : values)
        if (name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
            return *value;
    return QString();
}

int HostServices::GetSessionValue(const char *name, char *buffer, int size)
{
    const QString value = sessionValue(gbk::decode(name));
    const int full = gbk::byteLength(value);
    if (buffer && size > 0) {
        // Cut on a character boundary so the caller never gets half a GBK character.
        const QByteArray bytes = gbk::encode(gbk::truncateToBytes(value, size - 1));
        std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
        buffer[bytes.size()] = '\0';
    }
    return full;
}

void HostServices::ReleaseForm(IInterface *form)
{
    if (!form)
        return;
    if (IModuleForm *moduleForm = queryInterface<IModuleForm>(form, IID_IModuleForm)) {
        QWidget *widget = dynamic_cast<QWidget *>(form);
        const LinkReference held(moduleForm, widget);
        moduleForm->CloseForm();
    } else if (QWidget *widget = dynamic_cast<QWidget *>(form)) {
        widget->close();
    }
}

DataSet *HostServices::GetRegisteredDataset(int id)
{
    return TGlobal::GetInstance().GetDataset(id);
}

bool HostServices::HasForm(const char *formName)
{
    const QString name = gbk::decode(formName);
    if (m_browser && m_browser->objectName().compare(name, Qt::CaseInsensitive) == 0)
        return true;
    for (QWidget *w : openWindows())
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace tavro
