// The documentation's picture of the import dialog: the demo's staff import chosen with a workbook,
// in a window of a 1366x768 screen, on the demo database:
//     import_dialog_screenshot OUTPUT_FOLDER
// rendered offscreen with the CJK font.

#include "screenshotprogram.h"
#include "signedinsession.h"

#include "tavro/hr/staffioschema.h"
#include "tavro/io/tabuloschema.h"
#include "tavro/io/xlsimportfm.h"

#include "basalt/dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>

#include <cstdio>

using namespace tavro;

int main(int argc, char **argv)
{
    test::preferOffscreen();
    QApplication app(argc, argv);
    const QString out = test::screenshotFolder(app, argc, argv, "import_dialog_screenshot");
    if (out.isEmpty())
        return 2;
    Dialogs::install(new BatchDialogs);

    QTemporaryDir dir;
    registerTabuloSchema();
    registerStaffioSchema(); // the demo's staff import fills the employees
    const auto connection = test::openDemoDatabase(dir.path());
    const test::SignedInSession session(connection.get(), dir.path(), test::SignedInSession::user(QStringLiteral("admin")));

    TXLSImportFm form;
    form.setConnection(connection.get());
    bool show = true;
    form.ApplinkInit(QString(), show);
    const int staff = form.ComboType->findText(QStringLiteral("员工档案导入"));
    if (staff < 0) {
        std::fprintf(stderr, "the demo's staff import is not offered\n");
        return 1;
    }
    form.ComboType->setCurrentIndex(staff);
    form.setFileName(dir.filePath(QStringLiteral("员工档案.xlsx")));
    return test::saveWindow(form, out, QStringLiteral("import-dialog.png")) ? 0 : 1;
}
