// The documentation's pictures of the module's forms on the demo database:
//     staffio_screenshots OUTPUT_FOLDER
// rendered offscreen with the CJK font at the size of a 1366x768 screen.

#include "signedinsession.h"

#include "tavro/hr/fmemployee.h"
#include "tavro/hr/fmhrcontract.h"
#include "tavro/hr/fmhrcontractlist.h"
#include "tavro/hr/hraddresslistfm.h"
#include "tavro/hr/hrclient.h"
#include "tavro/hr/hrempcentrefm.h"
#include "tavro/hr/staffioschema.h"

#include "basalt/connection.h"
#include "basalt/dialogs.h"
#include "basalt/forms/keldbgrid.h"
#include "basalt/schema.h"
#include "basalt/services.h"
#include "basalt/style.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

using namespace tavro;

namespace {

bool save(QWidget &form, const QString &file)
{
    form.resize(1366, 768);
    form.show();
    QApplication::processEvents();
    const bool ok = form.grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "failed", qPrintable(file));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Style::apply(app);
    if (argc < 2) {
        std::fprintf(stderr, "usage: staffio_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    Dialogs::install(new BatchDialogs);

    QTemporaryDir dir;
    registerStaffioSchema();
    auto connection = SqlConnection::open(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("demo.sqlite")));
    Schema::install(*connection, true);
    const test::SignedInSession session(connection.get(), dir.path(), test::SignedInSession::user(QStringLiteral("wangfang")));
    QFile::copy(QStringLiteral(TAVRO_STAFFIO_DEMO_DIR "/ItemStaffio.ini"), dir.filePath(QStringLiteral("ItemStaffio.ini")));

    HostServices services;
    services.registerConnection(QStringLiteral("main"), connection.get());
    THRClient *client = moduleClient<THRClient>();
    client->AddRef();
    client->Register(&services, nullptr);
    client->SetLoginContext("main", "", "", "", "");

    bool ok = true;
    TFmEmployee employee;
    employee.LoadDocument(2);
    ok = save(employee, out + QStringLiteral("/hr-employee.png")) && ok;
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
    return ok ? 0 : 1;
}
