#pragma once

#include "tavro/hr/hrclient.h"

#include "basalt/forms/wlistfm.h"

namespace tavro {

// The work-flow records; New, Edit and a double-click open the work-flow editor.
class THR_WorkflowListFm : public TModuleForm<THRClient, TWListFm> {
    Q_OBJECT
public:
    explicit THR_WorkflowListFm(QWidget *parent = nullptr);
    void InitData() override;
};

} // namespace tavro
