// The documentation's picture of the user administration on the demo database, with the rights
// tree of every module built beside the program:
//     host_admin_screenshots OUTPUT_FOLDER
// rendered offscreen with the CJK font.

#include "screenshotprogram.h"
#include "hostforms.h"
#include "signedinsession.h"
#include "useradminform.h"

#include "basalt/dialogs.h"
#include "basalt/moduleloader.h"
#include "basalt/services.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>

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
    const auto connection = test::openDemoDatabase(dir.path());
    SessionInfo admin = test::SignedInSession::user(QStringLiteral("admin"));
    admin.admin = true;
    const test::SignedInSession session(connection.get(), dir.path(), admin);

    bool ok = false;
    {
        UserAdminForm form;
        auto *user = form.findChild<QComboBox *>(QStringLiteral("ComboUser"));
        user->setCurrentIndex(user->findText(QStringLiteral("wangfang|"), Qt::MatchStartsWith));
        ok = test::saveWindow(form, out, QStringLiteral("host-user-admin.png"));
    }
    modules.unloadAll();
    return ok ? 0 : 1;
}
