/*
 * Lists notices from HR_Notice keyed by iNo and names HRNotice as its editor link. Path and kind
 * are set before the base InitData, and the list fields after it.
 */
#include "tavro/hr/hrnoticelistfm.h"

namespace tavro {

THR_NoticeListFm::THR_NoticeListFm(QWidget *parent)
    : TModuleForm(parent)
{
    setObjectName(QStringLiteral("THR_NoticeListFm"));
    setWindowTitle(QStringLiteral("公告列表"));
}

void THR_NoticeListFm::InitData()
{
    MenuPath = QStringLiteral("行政.公告");
    DocKind = QStringLiteral("公告");
    TModuleForm::InitData();
    EditorApplink = QStringLiteral("HRNotice");
    ListTable = QStringLiteral("HR_Notice");
    ListKey = QStringLiteral("iNo");
}

} // namespace tavro
