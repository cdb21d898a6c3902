#include "tavro/report/fastreport.h"

#include "tavro/report/printdesigner.h"
#include "tavro/report/printformjob.h"
#include "tavro/report/printpreviewdialog.h"
#include "tavro/report/printrenderer.h"
#include "tavro/report/reportrunner.h"
#include "tavro/report/reporterror.h"
#include "tavro/report/xlreportclient.h"

#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "tavro/frame/applink.h"
#include "tavro/frame/gbk.h"

namespace tavro {

namespace {

TFastReport::Designer &installedDesigner()
{
    static TFastReport::Designer designer;
    return designer;
}

QStringList fieldNames(const DataSet *set)
{
    QStringList names;
    if (set)
        for (const Field *field : set->Fields())
            names << field->Def().name;
    return names;
}

// Shows a form with the document's data as the preview window does.
void previewForm(const printform::PrintForm &form, const DataSet *master, const DataSet *detail, const QString &title)
{
    printform::PrintRenderer renderer(form, master, detail);
    renderer.prepare();
    for (const QString &warning : renderer.warnings())
        Dialogs::instance().warning(warning);
    PrintPreviewDialog dialog(renderer, title);
    Dialogs::instance().execModal(dialog);
    // Nobody presses a button in a batch run: a queued file answers the preview's export.
    if (Dialogs::instance().isBatch())
        dialog.exportPdf();
}

} // namespace

TFastReport::TFastReport() = default;
TFastReport::~TFastReport() = default;

void TFastReport::setDesigner(Designer designer)
{
    installedDesigner() = std::move(designer);
}

HResult TFastReport::QueryInterface(const TGuid &iid, void **out)
{
    return queryRunnerInterface(this, iid, out);
}

void TFastReport::ApplinkInit(IInterface *, const char *params, bool *)
{
    const QString text = params ? gbk::decode(params) : QString();
    guarded([&] { ApplinkInit(text); });
}

void TFastReport::ApplinkInit(const QString &params)
{
    IConnection *connection = TXLReportClient::connection();
    if (!connection)
        throw ReportError(QStringLiteral("没有数据库连接"));
    m_job = std::make_unique<PrintFormJob>(*connection);
    m_job->readParams(ApplinkParams(params));
    Execute();
}

void TFastReport::Execute()
{
    if (!m_job)
        return;
    // The empty form ships with the module and is put where the forms live when it is missing.
    PrintFormJob::installBlank(TXLReportClient::clientFolder());
    m_job->checkTemplate();
    if (m_job->designRequested())
        design();
    else
        preview();
}

void TFastReport::preview()
{
    if (m_job->TemplateMissing) {
        Dialogs::instance().information(QStringLiteral("尚未设置打印模板！"));
        return;
    }
    // Loading opens the document's data, so it comes before the data is handed on.
    const printform::PrintForm form = m_job->load(TXLReportClient::clientFolder());
    previewForm(form, m_job->master(), m_job->detail(), m_job->name());
}

void TFastReport::design()
{
    const printform::PrintForm form = m_job->load(TXLReportClient::clientFolder());
    if (installedDesigner()) {
        installedDesigner()(m_job->LocalFile, m_job->master(), m_job->detail());
    } else {
        DesignerRequest request;
        request.form = form;
        request.masterFields = fieldNames(m_job->master());
        request.detailFields = fieldNames(m_job->detail());
        request.title = QStringLiteral("打印模板设计 - %1").arg(m_job->name());
        request.preview = [this](const printform::PrintForm &edited) {
            previewForm(edited, m_job->master(), m_job->detail(), m_job->name());
        };
        QString error;
        if (runPrintDesigner(request) && !printform::writePrintFormFile(m_job->LocalFile, request.form, &error))
            Dialogs::instance().warning(error);
    }
    // Written back whether or not the designer saved, as the form was loaded.
    m_job->storeBack();
}

} // namespace tavro
