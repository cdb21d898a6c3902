// The documentation's pictures of the module's forms on the demo database:
//     document_screenshots OUTPUT_FOLDER
// rendered offscreen with the CJK font; the transfer window is taken while a file goes to an FTP
// server on loopback.

#include "screenshotprogram.h"
#include "ftptestserver.h"
#include "signedinsession.h"

#include "tavro/document/docclientupdatefm.h"
#include "tavro/document/documentclient.h"
#include "tavro/document/documentftpfm.h"
#include "tavro/document/documentschema.h"
#include "tavro/document/fmftp.h"
#include "tavro/document/ftplistfm.h"

#include "basalt/connection.h"
#include "basalt/dialogs.h"
#include "basalt/schema.h"
#include "basalt/services.h"
#include "basalt/style.h"
#include "tavro/frame/moduleexports.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace tavro;

namespace {

// Any invalid size keeps the form's own size. Pending events run after show() so layout and
// painting are done before grab() renders the widget. The function prints "wrote" or "failed" with
// the path and answers whether the image was saved.
bool save(QWidget &form, const QString &file, QSize size = QSize(1366, 768))
{
    if (size.isValid())
        form.resize(size);
    form.show();
    QApplication::processEvents();
    const bool ok = form.grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "failed", qPrintable(file));
    return ok;
}

// Updates one Sys_Options row by name through bound parameters. A name with no row changes
// nothing.
void setOption(IConnection &c, const char *name, const QString &value)
{
    c.ExecSQL(QStringLiteral("UPDATE Sys_Options SET vValue = :v WHERE vName = :n"),
              {{QStringLiteral("v"), value}, {QStringLiteral("n"), QString::fromLatin1(name)}});
}

} // namespace

int main(int argc, char **argv)
{
    test::preferOffscreen();
    QApplication app(argc, argv);
    const QString out = test::screenshotFolder(app, argc, argv, "document_screenshots");
    // An empty output folder ends the run with 2, apart from the 1 that a failed picture or server
    // gives.
    if (out.isEmpty())
        return 2;
    // Batch dialogs replace the interactive ones for the whole run.
    Dialogs::install(new BatchDialogs);

    QTemporaryDir dir;
    QTemporaryDir ftpRoot;
    net::test::FtpTestServer server;
    // The loopback server serves a temporary root with the account demo/demo-ftp. If it cannot
    // start, its error is printed and the run ends with 1.
    if (!server.start(ftpRoot.path(), QStringLiteral("demo"), QStringLiteral("demo-ftp"))) {
        std::fprintf(stderr, "FTP server: %s\n", qPrintable(server.error()));
        return 1;
    }
    registerDocumentSchema();
    auto connection = SqlConnection::open(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("demo.sqlite")));
    Schema::install(*connection, true);
    // The FTPPost option is set to the port this server actually got.
    setOption(*connection, "FTPPost", QString::number(server.port()));
    const test::SignedInSession session(connection.get(), dir.path(), test::SignedInSession::user(QStringLiteral("zhangwei")));

    HostServices services;
    services.registerConnection(QStringLiteral("main"), connection.get());
    TDocumentClient *client = moduleClient<TDocumentClient>();
    client->AddRef();
    client->Register(&services, nullptr);
    // The connection name "main" matches the one registered with the services above.
    client->SetLoginContext("main", "", "", "", "");

    bool ok = true;
    TDocument_FTPFm editor;
    bool show = true;
    editor.ApplinkInit(QStringLiteral("KeyField=1"), show);
    // save() is evaluated before "&& ok", so every picture is attempted even after an earlier one
    // failed.
    ok = save(editor, out + QStringLiteral("/document-editor.png")) && ok;

    TFTPListfm list;
    list.InitForm();
    ok = save(list, out + QStringLiteral("/document-list.png")) && ok;

    // The transfer window once about a third of a large file has gone.
    const QString big = dir.filePath(QStringLiteral("项目资料.zip"));
    {
        QFile f(big);
        f.open(QIODevice::WriteOnly);
        // 300 chunks of 1 << 20 bytes give 314,572,800 bytes, large enough for the transfer to be
        // caught partway through.
        const QByteArray chunk(1 << 20, 'x');
        for (int i = 0; i < 300; ++i)
            f.write(chunk);
    }
    TFmFTP transfer(&services);
    bool taken = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The picture is taken at most once, the first time the bar reads 35 or more; taken stops
        // later ticks from saving again.
        if (!taken && transfer.ProgressBar1->value() >= 35) {
            taken = true;
            ok = save(transfer, out + QStringLiteral("/document-transfer.png"), QSize(420, 130)) && ok;
        }
    });
    // With a zero interval the timer fires on each pass of the event loop, so it can only run
    // while UploadFile lets events through.
    poll.start(0);
    transfer.UploadFile(big, QStringLiteral("9_项目资料.zip"), QFileInfo(big).size());
    poll.stop();
    // If the bar never reached 35, no picture was taken and the run fails.
    ok = taken && ok;

    TDocClientUpdateFm update;
    update.ApplinkInit(QStringLiteral("KeyField=1&Action=Open"), show);
    ok = save(update, out + QStringLiteral("/document-client-update.png"), QSize(520, 260)) && ok;
    // The run answers 0 only when every picture was written.
    return ok ? 0 : 1;
}
