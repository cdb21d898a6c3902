#pragma once

#include "basalt/forms/wlistfm.h"
#include "tavro/report/xlreportclient.h"

namespace tavro {

// The stored Excel and Word templates. Upload and download go through the report editor; a
// double-click runs the report of the row.
class TXLReportListfm : public TModuleForm<TXLReportClient, TWListFm> {
    Q_OBJECT
public:
    explicit TXLReportListfm(QWidget *parent = nullptr);

    void InitData() override;
    // The editor shows a row for download when it is opened without an action.
    void BtnDetailClick() override;
    void KELDBGridListDblClick() override;
};

} // namespace tavro
