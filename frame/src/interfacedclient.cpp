/*
 * Supplies the default behaviour of a module client. It answers interface queries for its two
 * client interfaces, and it writes fixed page, description and version strings out in GBK. It also
 * creates forms from a class descriptor and guards services that are not supported. Messages go
 * through showFrameMessage. That function first tries an object named "tavroDialogs" that is a
 * direct child of the application, and falls back to stderr.
 */
#include "tavro/frame/interfacedclient.h"
#include "tavro/frame/gbk.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>

namespace tavro {

void showFrameMessage(const QString &text)
{
    // The lookup covers only direct children of the application instance. Any such object with an
    // invokable information(QString) can receive the text, because the method is called by name.
    QObject *dialogs = QCoreApplication::instance()
        ? QCoreApplication::instance()->findChild<QObject *>(QStringLiteral("tavroDialogs"), Qt::FindDirectChildrenOnly)
        : nullptr;
    // If invokeMethod fails, for example because there is no such method, the text still goes to
    // stderr, so a message is never lost silently.
    if (dialogs && QMetaObject::invokeMethod(dialogs, "information", Qt::DirectConnection, Q_ARG(QString, text)))
        return;
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

TInterfacedClient::~TInterfacedClient() = default;

HResult TInterfacedClient::QueryInterface(const TGuid &iid, void **out)
{
    if (!out)
        return E_NoInterface;
    // IID_IInterface is answered with the IModuleClient base. Every successful answer adds a
    // reference that the caller must release.
    if (iid == IID_IModuleClient || iid == IID_IInterface)
        *out = static_cast<IModuleClient *>(this);
    else if (iid == IID_IModuleRegistration)
        *out = static_cast<IModuleRegistration *>(this);
    else {
        *out = nullptr;
        return E_NoInterface;
    }
    AddRef();
    return S_Ok;
}

void TInterfacedClient::GetHomePage(char *buffer, int *length)
{
    gbk::copyOut(QStringLiteral("about:blank"), buffer, length);
}

void TInterfacedClient::GetPage2(char *buffer, int *length)
{
    gbk::copyOut(QStringLiteral("about:blank"), buffer, length);
}

void TInterfacedClient::GetPage3(char *buffer, int *length)
{
    gbk::copyOut(QStringLiteral("about:blank"), buffer, length);
}

void TInterfacedClient::GetDescription(char *buffer, int *length)
{
    gbk::copyOut(QStringLiteral("MiniClient ,Only used for Test"), buffer, length);
}

void TInterfacedClient::GetVersion(char *buffer, int *length)
{
    gbk::copyOut(QString::fromUtf8(DefaultVersion), buffer, length);
}

IModuleForm *TInterfacedClient::CreateModuleForm(const ClassDescriptor *formClass)
{
    if (!formClass || !formClass->create)
        return nullptr;
    // The application object owns the form; the reference from create() is only borrowed here.
    IInterface *created = formClass->create();
    if (!created)
        return nullptr;
    void *form = nullptr;
    // The result of the query is ignored. If the object offers no IModuleForm, form stays null and
    // the method returns null, but the created object is not destroyed here.
    created->QueryInterface(IID_IModuleForm, &form);
    // This drops the reference that create() handed over; the reference added by a successful
    // QueryInterface passes to the caller.
    created->Release();
    return static_cast<IModuleForm *>(form);
}

bool TInterfacedClient::guarded(bool supported)
{
    // The message is shown before false is returned, so each refused call produces exactly one
    // message.
    if (!supported)
        showFrameMessage(QString::fromUtf8(UnsupportedServiceText));
    return supported;
}

} // namespace tavro
