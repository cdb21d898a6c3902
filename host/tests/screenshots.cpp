// The documentation's pictures of the client shell with the real modules on the demo database:
//     host_screenshots OUTPUT_FOLDER
// rendered offscreen with the CJK font at the size of a 1366x768 screen. Offscreen windows have
// no window manager, so the message box is put in a frame that Qt draws itself (an MDI
// sub-window over the picture of the main window) to show its title.

#include "hostdatabase.h"
#include "mainwindow.h"
#include "qttranslations.h"
#include "screenshotprogram.h"
#include "signin.h"

#include "basalt/connection.h"
#include "basalt/dialogs.h"
#include "basalt/moduleloader.h"
#include "basalt/schema.h"
#include "basalt/services.h"
#include "basalt/style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <cstdio>

using namespace tavro;

namespace {

bool save(const QPixmap &picture, const QString &file)
{
    const bool ok = picture.save(file);
    std::printf("%s %s\n", ok ? "wrote" : "failed", qPrintable(file));
    return ok;
}

QPixmap grabWindow(QWidget &window)
{
    QApplication::processEvents();
    return window.grab();
}

// The box as it stands over the window, its title bar drawn by Qt.
QPixmap boxOverWindow(const QPixmap &background, QMessageBox &box)
{
    QMdiArea area;
    area.resize(background.size());
    area.setBackground(background);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QMdiSubWindow *frame = area.addSubWindow(&box, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    frame->setWindowTitle(box.windowTitle());
    frame->setWindowIcon(QApplication::windowIcon());
    area.show();
    frame->show();
    QApplication::processEvents();
    frame->adjustSize();
    frame->move((area.width() - frame->width()) / 2, (area.height() - frame->height()) / 3);
    QApplication::processEvents();
    QPixmap picture = area.grab();
    area.removeSubWindow(&box);
    return picture;
}

} // namespace

int main(int argc, char **argv)
{
    test::preferOffscreen();
    QApplication app(argc, argv);
    const QString out = test::screenshotFolder(app, argc, argv, "host_screenshots");
    if (out.isEmpty())
        return 2;
    installQtTranslations(app);
    app.setWindowIcon(QIcon(QStringLiteral(":/tavro/tavro.svg")));
    auto *dialogs = new DesktopDialogs;
    Dialogs::install(dialogs);

    HostServices services;
    ModuleLoader modules(services);
    modules.loadFolders(ModuleLoader::defaultFolders());
    QTemporaryDir dir;
    const QString url = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("demo.sqlite"));
    auto connection = HostDatabase::open(url, false, true);
    Schema::install(*connection, true);
    const QDir demo(QCoreApplication::applicationDirPath() + QStringLiteral("/" TAVRO_BIN_TO_DEMO));
    for (const QString &name : demo.entryList(QDir::Files))
        QFile::copy(demo.filePath(name), dir.filePath(name));
    SignIn::User user;
    if (!SignIn::check(*connection, QStringLiteral("admin"), QStringLiteral("admin"), user)) {
        std::fprintf(stderr, "demo sign-in failed\n");
        return 1;
    }
    SignIn::apply(user, *connection, dir.path(), services);
    services.registerConnection(QStringLiteral("Default"), connection.get());
    const SessionInfo &session = services.session();
    modules.setLoginContext(QStringLiteral("Default"), session.userCode, session.displayName, session.departCode);

    bool ok = true;
    {
        MainWindow window(services, modules, HostDatabase::displayUrl(url));
        dialogs->setWindowHost([&window](QWidget &form) { window.addForm(form); });
        window.resize(1366, 768);
        window.show();
        services.openLink(QStringLiteral("app://HRAddresslist"));
        services.openLink(QStringLiteral("app://CCUser"));
        const QPixmap twoTabs = grabWindow(window);
        ok = save(twoTabs, out + QStringLiteral("/host-tabs.png")) && ok;

        // The seat-user form refuses a new row without a system user.
        QWidget *form = window.findChild<QTabWidget *>(QStringLiteral("TabForms"))->currentWidget();
        QPixmap withBox;
        QTimer::singleShot(0, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                withBox = boxOverWindow(grabWindow(window), *box);
                box->accept();
            }
        });
        if (auto *add = form->findChild<QAction *>(QStringLiteral("BtnNew")))
            add->trigger();
        if (auto *saveAction = form->findChild<QAction *>(QStringLiteral("BtnSave")))
            saveAction->trigger();
        ok = !withBox.isNull() && save(withBox, out + QStringLiteral("/host-message.png")) && ok;
        // The seat form still holds the refused new row and asks whether to save it when it
        // closes: no person is there to answer, so the row is dropped ("否").
        QTimer dropUnsaved;
        QObject::connect(&dropUnsaved, &QTimer::timeout, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                if (QAbstractButton *no = box->button(QMessageBox::No))
                    no->click();
        });
        dropUnsaved.start(10);
        ok = window.closeForms() && ok;
        QApplication::processEvents();
        dialogs->setWindowHost({});
    }
    modules.unloadAll();
    return ok ? 0 : 1;
}
