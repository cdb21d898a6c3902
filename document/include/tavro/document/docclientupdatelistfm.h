#pragma once

#include "tavro/document/documentclient.h"

#include "basalt/forms/wlistfm.h"

namespace tavro {

// The files published for the workstations; every button opens the update editor by link.
class TDocClientUpdateListfm : public TModuleForm<TDocumentClient, TWListFm> {
    Q_OBJECT
public:
    explicit TDocClientUpdateListfm(QWidget *parent = nullptr);
    void InitData() override;
    void BtnDetailClick() override;
    void BtnNewClick() override;
    void BtnEditClick() override;
    void BtnDeleteClick() override;
    void KELDBGridListDblClick() override { BtnDetailClick(); }
};

} // namespace tavro
