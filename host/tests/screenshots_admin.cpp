// The documentation's picture of the user administration on the demo database, with the rights
// tree of every module built beside the program:
//     host_admin_screenshots OUTPUT_FOLDER
// rendered offscreen with the CJK font.

#include "screenshotprogram.h"
#include "hostforms.h"
#include "signedinsession.h"
#include "useradminform.h"

#include "basalt/connection.h"
#include "basalt/dialogs.h"
#include "basalt/moduleloader.h"
#include "basalt/schema.h"
#include "basalt/services.h"
#include "basalt/style.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

using namespace tavro;

int main(int argc, char **argv)
{
    test::preferOffscreen();
    QApplication app(argc, argv);
    const QString out = test::screenshotFolder(app, argc, argv, "host_admin_screenshots");
    if (out.isEmpty())
        return 2;
    Dialogs::install(new BatchDialogs);

    HostServices services;
    HostForms::registerAll(services);
    ModuleLoader modules(services);
    modules.loadFolders(ModuleLoader::defaultFolders());
    QTemporaryDir dir;
    auto connection = SqlConnection::open(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("demo.sqlite")));
    Schema::install(*connection, true);
    SessionInfo admin = test::SignedInSession::user(QStringLiteral("admin"));
    admin.admin = true;
    const test::SignedInSession session(connection.get(), dir.path(), admin);

    int failed = 0;
    {
        UserAdminForm form;
        auto *user = form.findChild<QComboBox *>(QStringLiteral("ComboUser"));
        user->setCurrentIndex(user->findText(QStringLiteral("wangfang|"), Qt::MatchStartsWith));
        form.resize(1366, 768);
        form.show();
        QApplication::processEvents();
        const QString file = QDir(out).filePath(QStringLiteral("host-user-admin.png"));
        const bool ok = form.grab().save(file);
        std::printf("%s %s\n", ok ? "wrote" : "failed", qPrintable(file));
        failed += ok ? 0 : 1;
    }
    modules.unloadAll();
    return failed;
}
