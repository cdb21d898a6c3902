#include "tavro/report/xlreportlistfm.h"

#include "tavro/report/xlreportclient.h"

#include "basalt/dataset.h"

#include <QAction>

namespace tavro {

TXLReportListfm::TXLReportListfm(QWidget *parent) : TModuleForm(parent)
{
    setObjectName(QStringLiteral("XLReportListfm"));
    setWindowTitle(QStringLiteral("Excel报表列表"));
    BtnEdit->setText(QStringLiteral("上传"));
    BtnDetail->setText(QStringLiteral("下载"));
}

void TXLReportListfm::InitData()
{
    MenuPath = QStringLiteral("打印管理.Excel报表列表");
    DocKind.clear();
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
