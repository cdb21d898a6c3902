// The documentation's pictures of the module's forms on the demo database:
//     staffio_screenshots OUTPUT_FOLDER
// rendered offscreen with the CJK font at the size of a 1366x768 screen.

#include "screenshotprogram.h"
#include "signedinsession.h"

#include "tavro/hr/fmemployee.h"
#include "tavro/hr/fmhrcontract.h"
#include "tavro/hr/fmhrcontractlist.h"
#include "tavro/hr/hraddresslistfm.h"
#include "tavro/hr/hrclient.h"
#include "tavro/hr/hrempcentrefm.h"
#include "tavro/hr/hrnoticefm.h"
#include "tavro/hr/hrnoticelistfm.h"
#include "tavro/hr/hrnoticesignfm.h"
#include "tavro/hr/hrsmsfm.h"
#include "tavro/hr/hrworkflowfm.h"
#include "tavro/hr/hrworkflowlistfm.h"
#include "tavro/hr/staffioschema.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/forms/keldbgrid.h"
#include "basalt/schema.h"
#include "basalt/services.h"
#include "basalt/style.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

using namespace tavro;

namespace {

// Forms fill the screen; dialogs keep their own size.
bool save(QWidget &form, const QString &file, bool fullScreen = true)
{
    // Dialogs are shot at the size they lay themselves out to; forms are stretched to the 1366x768
    // screen first.
    if (fullScreen)
        form.resize(1366, 768);
    form.show();
    // Events are processed so the shown widget is laid out and painted before grab() copies it;
    // without this the picture can come out blank or half drawn.
    QApplication::processEvents();
    const bool ok = form.grab().save(file);
    // Each file gets one "wrote" or "failed" line, so a run shows which pictures are missing.
    std::printf("%s %s\n", ok ? "wrote" : "failed", qPrintable(file));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    test::preferOffscreen();
    QApplication app(argc, argv);
    const QString out = test::screenshotFolder(app, argc, argv, "staffio_screenshots");
    // Exit code 2 when no output folder was given, set apart from 1 for a failed picture.
    if (out.isEmpty())
        return 2;
    Dialogs::install(new BatchDialogs);

    // The demo database and the client folder live in this temporary directory and are removed
    // when main returns.
    QTemporaryDir dir;
    registerStaffioSchema();
    auto connection = SqlConnection::open(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("demo.sqlite")));
    Schema::install(*connection, true);
    const test::SignedInSession session(connection.get(), dir.path(), test::SignedInSession::user(QStringLiteral("wangfang")));
    // The item file is copied into the client folder so the employee centre has the demo's entries
    // to show.
    QFile::copy(QStringLiteral(TAVRO_STAFFIO_DEMO_DIR "/ItemStaffio.ini"), dir.filePath(QStringLiteral("ItemStaffio.ini")));

    HostServices services;
    services.registerConnection(QStringLiteral("main"), connection.get());
    THRClient *client = moduleClient<THRClient>();
    client->AddRef();
    client->Register(&services, nullptr);
    // The connection name "main" passed here must match the name registered on the services object
    // two lines up.
    client->SetLoginContext("main", "", "", "", "");

    // Each step is written as save(...) && ok so the save still runs after an earlier failure.
    // Written as ok && save(...), one failed picture would skip all the later ones.
    bool ok = true;
    TFmEmployee employee;
    employee.LoadDocument(2);
    ok = save(employee, out + QStringLiteral("/hr-employee.png")) && ok;
    // The same employee is shot a second time with the work tab in front.
    employee.PageControl->setCurrentWidget(employee.TabSheetBusi);
    ok = save(employee, out + QStringLiteral("/hr-employee-work.png")) && ok;

    TFmHRContractList contracts;
    contracts.InitForm();
    ok = save(contracts, out + QStringLiteral("/hr-contract-list.png")) && ok;

    TFmHRContract contract;
    contract.LoadDocument(1);
    ok = save(contract, out + QStringLiteral("/hr-contract.png")) && ok;

    THR_AddresslistFM addresses;
    addresses.InitForm();
    ok = save(addresses, out + QStringLiteral("/hr-addresslist.png")) && ok;

    THR_EmpCentreFm centre;
    centre.InitForm();
    ok = save(centre, out + QStringLiteral("/hr-centre.png")) && ok;

    THR_NoticeListFm notices;
    notices.InitForm();
    ok = save(notices, out + QStringLiteral("/hr-notice-list.png")) && ok;

    // The notice is found by its topic, not by a fixed number, so the shot does not depend on the
    // order the demo notices were inserted.
    const qint64 waiting = connection
                               ->OpenQuery(QStringLiteral("SELECT iNo FROM HR_Notice WHERE vTopic = :t"),
                                           {{QStringLiteral("t"), QStringLiteral("关于办公用品领用的通知")}})
                               ->FieldAt(0)
                               .AsInteger();
    THR_NoticeFm notice;
    notice.LoadDocument(waiting);
    ok = save(notice, out + QStringLiteral("/hr-notice.png")) && ok;

    THR_NoticeSignFm sign;
    // The sign-off dialog is given the notice kind, its topic and the number found above. The
    // remaining arguments are left empty.
    sign.setup(QStringLiteral("通知"), QStringLiteral("关于办公用品领用的通知"), waiting, QString(), QString(),
               QString(), QString());
    sign.RichEditNotion->setPlainText(QStringLiteral("同意发布。"));
    ok = save(sign, out + QStringLiteral("/hr-notice-sign.png"), false) && ok;

    THR_WorkflowListFm workflows;
    workflows.InitForm();
    ok = save(workflows, out + QStringLiteral("/hr-workflow-list.png")) && ok;

    THR_WorkflowFm workflow;
    workflow.LoadDocument(1);
    ok = save(workflow, out + QStringLiteral("/hr-workflow.png")) && ok;

    THR_SMSFm smsForm;
    bool show = true;
    // The link text carries the mobile numbers, separated by newlines, in vMobile and the message
    // in vText, the same way a link would pass them.
    smsForm.ApplinkInit(QStringLiteral("vMobile=13811110001\n13811110002\n13811110004&vText=今天下午三点在三楼会议室开会，请准时参加。"), show);
    ok = save(smsForm, out + QStringLiteral("/hr-sms.png"), false) && ok;
    // Returns 0 only when every picture was written, otherwise 1.
    return ok ? 0 : 1;
}
