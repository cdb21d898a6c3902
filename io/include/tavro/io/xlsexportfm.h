#pragma once

#include "tavro/io/xlsfm.h"

class QPushButton;

namespace tavro {

struct ExportRequest;

// The generic export: a definition's whole table, fetched in pages, or the result of an SQL text
// handed over in the link ("SQLExport"), written as a workbook the import can read back. The
// writing is an ExportJob; the form asks for the file, fills the request and shows the progress.
class TXLSExportFm : public TXLSFm {
    Q_OBJECT
public:
    explicit TXLSExportFm(QWidget *parent = nullptr);

    using TXLSFm::ApplinkInit;
    void ApplinkInit(const QString &params, bool &show) override;
    void LoadDefinitions() override;

    void SpeedButtonExportClick();

    QPushButton *SpeedButtonExport = nullptr;
    QLabel *imgReading = nullptr;

protected:
    void stage(const QString &text) override;

private:
    // Asks for the file and runs the export into it.
    void WriteWorkbook(ExportRequest &request);

    QString m_exportSQL;
};

} // namespace tavro
