#pragma once

#include "tavro/hr/hrclient.h"

#include "basalt/forms/wlistfm.h"

namespace tavro {

// The notices; New, Edit and a double-click open the notice editor.
class THR_NoticeListFm : public TModuleForm<THRClient, TWListFm> {
    Q_OBJECT
public:
    explicit THR_NoticeListFm(QWidget *parent = nullptr);
    void InitData() override;
};

} // namespace tavro
