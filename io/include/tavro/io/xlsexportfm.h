#pragma once

#include "tavro/io/xlsfm.h"

class QPushButton;

namespace tavro {

class ExportWorkbook;

// The generic export: a definition's whole table, fetched in pages, or the result of an SQL text
// handed over in the link ("SQLExport"), written as a workbook the import can read back.
class TXLSExportFm : public TXLSFm {
    Q_OBJECT
public:
    explicit TXLSExportFm(QWidget *parent = nullptr);

    using TXLSFm::ApplinkInit;
    void ApplinkInit(const QString &params, bool &show) override;
    void LoadDefinitions() override;

    void SpeedButtonExportClick();

    static constexpr int PageSize = 1000;
    // The progress line after each page (for tests and the batch runner).
    const QStringList &progressTexts() const { return m_progress; }

    QPushButton *SpeedButtonExport = nullptr;
    QLabel *imgReading = nullptr;

private:
    // Counts the table and writes it page by page into the workbook.
    bool FetchData(ExportWorkbook &workbook);
    // Asks for the file and writes the export into it; logs the run.
    void WriteWorkbook(bool byDefinition);
    QStringList captionsFor(const QStringList &fields);

    QString m_exportSQL;
    int m_total = 0;
    int m_pages = 0;
    QStringList m_progress;
};

} // namespace tavro
