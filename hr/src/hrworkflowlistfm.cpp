/*
 * Configures the work-flow list: menu path and document kind come before the base InitData, then
 * the editor link, table WF_Record and key iNo are set.
 */
#include "tavro/hr/hrworkflowlistfm.h"

namespace tavro {

THR_WorkflowListFm::THR_WorkflowListFm(QWidget *parent)
    : TModuleForm(parent)
{
    setObjectName(QStringLiteral("THR_WorkflowListFm"));
    setWindowTitle(QStringLiteral("工作流列表"));
}

void THR_WorkflowListFm::InitData()
{
    MenuPath = QStringLiteral("行政.工作流列表");
    DocKind = QStringLiteral("工作流");
    TModuleForm::InitData();
    EditorApplink = QStringLiteral("HRWorkflow");
    ListTable = QStringLiteral("WF_Record");
    ListKey = QStringLiteral("iNo");
}

} // namespace tavro
