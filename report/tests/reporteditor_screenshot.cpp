// The documentation's picture of the report template editor: a demo report opened for editing in a
// window of a 1366x768 screen, on the demo database:
//     report_editor_screenshot OUTPUT_FOLDER
// rendered offscreen with the CJK font.

#include "screenshotprogram.h"
#include "signedinsession.h"

#include "tavro/hr/staffioschema.h"
#include "tavro/report/printschema.h"
#include "tavro/report/reporteditform.h"
#include "tavro/report/xlreportclient.h"

#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/services.h"
#include "tavro/frame/moduleexports.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace tavro;

int main(int argc, char **argv)
{
    test::preferOffscreen();
    QApplication app(argc, argv);
    const QString out = test::screenshotFolder(app, argc, argv, "report_editor_screenshot");
    if (out.isEmpty())
        return 2;
    Dialogs::install(new BatchDialogs);

    QTemporaryDir dir;
    registerPrintSchema();
    registerStaffioSchema(); // the demo's staff reports read the employees
    const auto connection = test::openDemoDatabase(dir.path());
    const test::SignedInSession session(connection.get(), dir.path(), test::SignedInSession::user(QStringLiteral("admin")));

    HostServices services;
    services.registerConnection(QStringLiteral("main"), connection.get());
    TXLReportClient *client = moduleClient<TXLReportClient>();
    client->AddRef();
    client->Register(&services, nullptr);
    client->SetLoginContext("main", "", "", "", "");

    const auto first = connection->OpenQuery(QStringLiteral("SELECT MIN(iNo) FROM sys_ExcelReports"));
    if (first->IsEmpty() || first->FieldAt(0).IsNull()) {
        std::fprintf(stderr, "the demo database holds no report\n");
        return 1;
    }
    TReportEditForm editor;
    bool show = true;
    editor.ApplinkInit(QStringLiteral("Action=EDIT&KeyField=") + first->FieldAt(0).AsString(), show);
    return test::saveWindow(editor, out, QStringLiteral("report-editor.png")) ? 0 : 1;
}
