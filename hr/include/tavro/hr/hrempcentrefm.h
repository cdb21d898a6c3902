#pragma once

#include "tavro/hr/hrclient.h"

#include "basalt/forms/wcentrefm.h"

namespace tavro {

// The employee centre, the module's start page: the employees with the tiles of
// "ItemStaffio.ini" beside them.
class THR_EmpCentreFm : public TModuleForm<THRClient, TWCentreFm> {
    Q_OBJECT
public:
    explicit THR_EmpCentreFm(QWidget *parent = nullptr);
    void InitData() override;
    // The rights button serves as the export here.
    void BtnRightsClick() override;
};

} // namespace tavro
