/*
 * List form over the rows of Sys_EXCELReports, keyed by iNo. The edit and detail buttons are
 * relabelled as upload and download. Detail opens the report editor link for the current key, and
 * a double-click runs the row's report through the ExecuteReport link.
 */
#include "tavro/report/xlreportlistfm.h"

#include "tavro/report/xlreportclient.h"

#include "basalt/dataset.h"
#include "basalt/style.h"

#include <QAction>

namespace tavro {

TXLReportListfm::TXLReportListfm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("XLReportListfm"));
    setWindowTitle(QStringLiteral("Excel报表列表"));
    // The two commands carry files to and from the database, not an edit or a search.
    BtnEdit->setText(QStringLiteral("上传"));
    BtnEdit->setIcon(Style::icon(QStringLiteral("upload")));
    BtnDetail->setText(QStringLiteral("下载"));
    BtnDetail->setIcon(Style::icon(QStringLiteral("download")));
}

void TXLReportListfm::InitData()
{
    MenuPath = QStringLiteral("打印管理.Excel报表列表");
    DocKind.clear();
    // The list settings below come after the base InitData, so they replace whatever that call
    // sets.
    TWListFm::InitData();
    EditorApplink = QStringLiteral("EXReportEdit");
    ListTable = QStringLiteral("Sys_EXCELReports");
    ListKey = QStringLiteral("iNo");
    ListCondition.clear();
    ListParams.clear();
}

void TXLReportListfm::BtnDetailClick()
{
    const QString key = CurrentKey();
    if (!key.isEmpty())
        OpenApplink(QStringLiteral("app://") + EditorApplink + QStringLiteral("?KeyField=") + key);
}

void TXLReportListfm::KELDBGridListDblClick()
{
    if (CurrentKey().isEmpty() || !DataSetList)
        return;
    OpenApplink(QStringLiteral("app://ExecuteReport?ReportName=")
                + DataSetList->FieldByName(QStringLiteral("vReportType")).AsString() + QLatin1Char('.')
                + DataSetList->FieldByName(QStringLiteral("vReportName")).AsString());
}

} // namespace tavro
