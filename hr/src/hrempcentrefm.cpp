/*
 * Runs the employee-centre list form. It turns the rights button into an export button, hides the
 * transfer, assign and share menu items, and starts its splitter with the first pane collapsed.
 * InitData sets the path, kind and settings file before the base initialisation.
 */
#include "tavro/hr/hrempcentrefm.h"

#include "basalt/style.h"

#include <QAction>
#include <QMenu>
#include <QSplitter>

namespace tavro {

THR_EmpCentreFm::THR_EmpCentreFm(QWidget *parent)
    : TModuleForm(parent)
{
    setObjectName(QStringLiteral("THR_EmpCentreFm"));
    setWindowTitle(QStringLiteral("员工中心"));
    // Only the caption and icon change here; BtnRightsClick forwards the click to BtnExportClick.
    BtnRights->setText(QStringLiteral("导出"));
    BtnRights->setIcon(Style::icon(Style::Action::Export));
    for (QAction *item : {MITransTo, MIAssignTo, MIShareState})
        item->setVisible(false);
    // The tiles start folded away; the splitter's handle opens them.
    if (auto *splitter = findChild<QSplitter *>(QStringLiteral("SplitterCentre")))
        splitter->setSizes({0, 1});
}

void THR_EmpCentreFm::InitData()
{
    MenuPath = QStringLiteral("行政.员工中心");
    DocKind = QStringLiteral("员工");
    IniFileName = QStringLiteral("ItemStaffio.ini");
    IniSection = QStringLiteral("StaffioIni");
    TModuleForm::InitData();
}

void THR_EmpCentreFm::BtnRightsClick()
{
    BtnExportClick();
}

} // namespace tavro
