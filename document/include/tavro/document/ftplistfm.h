#pragma once

#include "tavro/document/documentclient.h"

#include "basalt/forms/wlistfm.h"

namespace tavro {

// The documents of every owner; New, Edit and Detail open the document editor, a double-click
// opens the document's file (from the workstation's cache, fetched when missing).
class TFTPListfm : public TModuleForm<TDocumentClient, TWListFm> {
    Q_OBJECT
public:
    explicit TFTPListfm(QWidget *parent = nullptr);
    void InitData() override;
    void KELDBGridListDblClick() override;
};

} // namespace tavro
