#include "tavro/document/docclientupdatelistfm.h"

namespace tavro {

TDocClientUpdateListfm::TDocClientUpdateListfm(QWidget *parent)
    : TModuleForm(parent)
{
    setObjectName(QStringLiteral("DocClientUpdateListfm"));
    setWindowTitle(QStringLiteral("客户端升级列表"));
}

void TDocClientUpdateListfm::InitData()
{
    MenuPath = QStringLiteral("文档管理.客户端升级列表");
    DocKind = QStringLiteral("客户端升级");
    TModuleForm::InitData();
    EditorApplink = QStringLiteral("ClientUpdateList");
    ListTable = QStringLiteral("View_Sys_ClientUpdate");
    ListKey = QStringLiteral("iNo");
}

void TDocClientUpdateListfm::BtnDetailClick()
{
    // Detail does not check for a selection, unlike Edit and Delete.
    OpenApplink(QStringLiteral("app://ClientUpdate?KeyField=") + CurrentKey() + QStringLiteral("&Action=Open"));
}

void TDocClientUpdateListfm::BtnNewClick()
{
    OpenApplink(QStringLiteral("app://ClientUpdate?&Action=insert"));
    // New and Delete reload the list after their link returns; Detail and Edit do not.
    RefreshData();
}

void TDocClientUpdateListfm::BtnEditClick()
{
    // Without a selected row nothing is opened.
    if (CurrentKey().isEmpty())
        return;
    OpenApplink(QStringLiteral("app://ClientUpdate?KeyField=") + CurrentKey() + QStringLiteral("&Action=EDIT"));
}

void TDocClientUpdateListfm::BtnDeleteClick()
{
    if (CurrentKey().isEmpty())
        return;
    OpenApplink(QStringLiteral("app://ClientUpdate?KeyField=") + CurrentKey() + QStringLiteral("&Action=Delete"));
    RefreshData();
}

} // namespace tavro
