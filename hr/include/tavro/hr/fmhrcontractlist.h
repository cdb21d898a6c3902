#pragma once

#include "tavro/hr/hrclient.h"

#include "basalt/forms/wlistfm.h"

namespace tavro {

// The labour contracts; New, Edit and a double-click open the contract editor.
class TFmHRContractList : public TModuleForm<THRClient, TWListFm> {
    Q_OBJECT
public:
    explicit TFmHRContractList(QWidget *parent = nullptr);
    void InitData() override;
};

} // namespace tavro
