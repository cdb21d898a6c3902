#include "tavro/hr/fmhrcontractlist.h"

namespace tavro {

TFmHRContractList::TFmHRContractList(QWidget *parent)
    : TModuleForm(parent)
{
    setObjectName(QStringLiteral("TFmHRContractList"));
    setWindowTitle(QStringLiteral("劳动合同列表"));
}

void TFmHRContractList::InitData()
{
    // The list's right is its own path, which differs from the path it is registered under.
    MenuPath = QStringLiteral("行政.劳动合同列表");
    DocKind = QStringLiteral("劳动合同");
    TModuleForm::InitData();
    EditorApplink = QStringLiteral("HRContract");
    ListTable = QStringLiteral("HR_Contract");
    ListKey = QStringLiteral("iNo");
}

} // namespace tavro
