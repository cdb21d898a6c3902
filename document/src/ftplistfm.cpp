/*
 * Configures a module list form over the View_Doc_FTP view, keyed by iNo, with DocumentFTP as its
 * editor link. InitData sets the menu path and document kind before the base InitData runs, and
 * sets the link, table and key after it. A double click hands the current row's number and
 * vFileName to DocumentOpener::open.
 */
#include "tavro/document/ftplistfm.h"

#include "tavro/document/documentopener.h"

#include "basalt/dataset.h"

namespace tavro {

TFTPListfm::TFTPListfm(QWidget *parent)
    : TModuleForm(parent)
{
    setObjectName(QStringLiteral("FTPListfm"));
    setWindowTitle(QStringLiteral("文档列表"));
}

void TFTPListfm::InitData()
{
    MenuPath = QStringLiteral("文档管理.上传文档列表");
    DocKind = QStringLiteral("文档");
    TModuleForm::InitData();
    EditorApplink = QStringLiteral("DocumentFTP");
    ListTable = QStringLiteral("View_Doc_FTP");
    ListKey = QStringLiteral("iNo");
}

void TFTPListfm::KELDBGridListDblClick()
{
    // Nothing happens with no dataset, an empty list or no current key, so toLongLong never sees
    // an empty key.
    if (!DataSetList || DataSetList->RecordCount() == 0 || CurrentKey().isEmpty())
        return;
    DocumentOpener::open(GetService(), CurrentKey().toLongLong(),
                         DataSetList->FieldByName(QStringLiteral("vFileName")).AsString());
}

} // namespace tavro
