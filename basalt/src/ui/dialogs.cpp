#include "basalt/dialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QObject>

#include <memory>

namespace tavro {

namespace {

// Frame code cannot link the framework, so it reaches the installed dialogs through this
// object on the application (see showFrameMessage).
class DialogsBridge : public QObject {
    Q_OBJECT
public:
    explicit DialogsBridge(QObject *parent) : QObject(parent)
    {
        setObjectName(QStringLiteral("tavroDialogs"));
    }
    Q_INVOKABLE void information(const QString &text) { Dialogs::instance().information(text); }
};

std::unique_ptr<Dialogs> &installed()
{
    static std::unique_ptr<Dialogs> dialogs;
    return dialogs;
}

void publishBridge()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && !app->findChild<QObject *>(QStringLiteral("tavroDialogs"), Qt::FindDirectChildrenOnly))
        new DialogsBridge(app);
}

// Without a screen nobody could answer a message box, so default to the batch behaviour.
bool hasScreen()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

Messages &defaultMessages()
{
    return Dialogs::instance();
}

// Loading this library makes the dialogs the default messages of the core, so a message shown
// before any installation still reaches a person when there is a screen.
const bool g_dialogsAreDefaultMessages = (Messages::setDefaultFactory(&defaultMessages), true);

} // namespace

Dialogs::~Dialogs() = default;

Dialogs &Dialogs::instance()
{
    if (!installed()) {
        if (hasScreen())
            install(new DesktopDialogs);
        else
            install(new BatchDialogs);
    }
    return *installed();
}

void Dialogs::install(Dialogs *dialogs)
{
    installed().reset(dialogs);
    setCurrent(dialogs);
    publishBridge();
}

} // namespace tavro

#include "dialogs.moc"
