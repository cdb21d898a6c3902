/*
 * Runs a Word document report started from an app link: the link's parameters pick a receipt
 * template, which is downloaded, and a data set, either one registered under a numeric ID or the
 * result of a read-only SQL query. Execute then fills the template from that set together with the
 * sending form's file attachments, and each attachment reference opens a download link through the
 * client services. OwnsDataSet records whether Data came from the query, so the destructor deletes
 * only that set.
 */
#include "tavro/report/wordreport.h"

#include "tavro/report/reporterror.h"
#include "tavro/report/reportrunner.h"
#include "tavro/report/xlreportclient.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/errors.h"
#include "basalt/forms/weditorflowfm.h"
#include "basalt/messages.h"
#include "tavro/frame/applink.h"
#include "tavro/frame/gbk.h"

namespace tavro {

namespace {

// Returns an empty list unless the sender is a TWEditorFlowFm whose file set is non-empty and has
// iNo, vFileName and vKind fields.
QList<WordAttachment> attachmentsOf(IInterface *sender)
{
    QList<WordAttachment> out;
    auto *form = dynamic_cast<TWEditorFlowFm *>(sender);
    DataSet *files = form ? form->DataSetFTP : nullptr;
    if (!files || files->IsEmpty())
        return out;
    const Field *no = files->FindField(QStringLiteral("iNo"));
    const Field *name = files->FindField(QStringLiteral("vFileName"));
    const Field *kind = files->FindField(QStringLiteral("vKind"));
    if (!no || !name || !kind)
        return out;
    // Read by row, so the form's own cursor stays where the user left it.
    for (int row = 0; row < files->RecordCount(); ++row)
        out.append({files->Value(row, no->Index()).toLongLong(), files->Value(row, name->Index()).toString(),
                    files->Value(row, kind->Index()).toString()});
    return out;
}

} // namespace

TWordReport::~TWordReport()
{
    if (OwnsDataSet)
        delete Data;
}

HResult TWordReport::QueryInterface(const TGuid &iid, void **out)
{
    return queryRunnerInterface(this, iid, out);
}

void TWordReport::ApplinkInit(IInterface *sender, const char *params, bool *)
{
    // The raw parameters are GBK-encoded and null means none; the QString overload runs inside
    // guarded.
    const QString text = params ? gbk::decode(params) : QString();
    guarded([&] { ApplinkInit(sender, text); });
}

void TWordReport::ApplinkInit(IInterface *sender, const QString &params)
{
    Attachments = attachmentsOf(sender);
    const ApplinkParams values(params);
    ReceiptType = values.value(QStringLiteral("FReceiptType"));
    WordNo = values.value(QStringLiteral("WordNo"));
    if (WordNo.isEmpty())
        WordNo = QStringLiteral("1");
    const QString id = values.value(QStringLiteral("ID"));
    const QString sql = values.value(QStringLiteral("SQL"));
    // Without FReceiptType nothing happens; the connection check and template download come after
    // this test.
    if (ReceiptType.isEmpty())
        return;
    IConnection *connection = TXLReportClient::connection();
    if (!connection)
        throw ReportError(QStringLiteral("没有数据库连接"));
    m_job = std::make_unique<WordReportJob>(*connection, TXLReportClient::clientFolder());
    // A failed download ends the call before any data set is chosen.
    if (!m_job->downloadTemplate(ReceiptType, WordNo))
        return;
    // ID takes precedence over SQL; an ID that is not an integer is warned about like an unknown
    // one.
    if (!id.isEmpty()) {
        bool ok = false;
        const int number = id.toInt(&ok);
        Data = ok ? TXLReportClient::registeredDataset(number) : nullptr;
        if (!Data) {
            Messages::instance().warning(QStringLiteral("未找到编号为%1的数据集！").arg(id));
            return;
        }
    } else if (!sql.isEmpty()) {
        // A link is no place for statements that change data: one that only reads, or nothing runs.
        Data = connection->OpenReadOnlyQuery(sql).release();
        OwnsDataSet = true;
    } else {
        return;
    }
    // Execute itself returns without output when the chosen data set is empty.
    Execute();
}

void TWordReport::Execute()
{
    if (!m_job || !Data || Data->IsEmpty())
        return;
    // %1 becomes each attachment's iNo when the fill callback fires.
    const QString self = QStringLiteral("app://DocumentFTP?KeyField=%1&Action=Down&SaveAs=No");
    // The callback captures self by reference, so it is valid only while fill runs.
    ResultFile = m_job->fill(*Data, Attachments, [this, &self](qint64 no) {
        if (IServicesInterface *services = TXLReportClient::services())
            services->OpenApplink(static_cast<IApplinkTarget *>(this), gbk::encode(self.arg(no)).constData());
    });
}

} // namespace tavro
