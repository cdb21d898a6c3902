#pragma once

#include "tavro/io/xlsfm.h"
#include "tavro/office/rowprefetcher.h"
#include "tavro/office/sheetrowreader.h"

#include <QList>
#include <QStringList>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tavro::office {
class SheetReader;
}

namespace tavro {

// The generic import: the first sheet of a workbook appended to a definition's table (or to a
// dataset that another form hands over by "DSID"), with the definition's scripts around it.
class TXLSImportFm : public TXLSFm {
    Q_OBJECT
public:
    explicit TXLSImportFm(QWidget *parent = nullptr);
    ~TXLSImportFm() override;

    void LoadDefinitions() override;

    Q_INVOKABLE void EditFileNameButtonClick();
    void SpeedButtonImportClick();
    void BitBtnDownClick();

    static constexpr int BatchSize = 100;
    static constexpr int MaxRejectedInARow = 500;

    int importedCount() const { return m_importedCount; }
    QString batchNo() const { return m_batchNo; }
    // The progress line at each save point (for tests and the batch runner).
    const QStringList &progressTexts() const { return m_progress; }
    // Chooses the workbook without the file dialog.
    void setFileName(const QString &path);

    QLabel *RzLabel1 = nullptr;
    QLineEdit *EditFileName = nullptr;
    QCheckBox *CheckBoxClear = nullptr;
    QPushButton *SpeedButtonImport = nullptr;
    QPushButton *BitBtnDown = nullptr;

private:
    bool ValidateInput();
    bool PrepareTarget();
    bool ReadHeader();
    bool ImportRows();
    bool ReadRow(DataSet &target, const office::SheetRowReader::Row &row);
    bool nextRow(office::SheetRowReader::Row &row);
    void startConverting(const DataSet &target);
    bool RunCompletion();
    bool FinishRun();
    bool savePoint(DataSet &target, bool handover);
    void markRejectedRows(const QList<int> &rows);
    QString withPlaceholders(QString script) const;

    int m_headerCount = 0;
    int m_importedCount = 0;
    int m_savedCount = 0;
    QStringList m_headerNames;
    QList<int> m_fieldOfColumn; // target field index of each header column, -1 when not imported
    QString m_checkField;
    QString m_batchNo;
    QStringList m_progress;
    // A legacy .xls sheet is read whole (m_reader); an .xlsx sheet row by row: the header directly
    // (m_sheetRows), the rows below it ahead on a worker thread while the rows before are saved, their
    // cells converted there too (m_rowReader).
    std::unique_ptr<office::SheetReader> m_reader;
    std::unique_ptr<office::SheetRowReader> m_sheetRows;
    std::unique_ptr<office::RowPrefetcher> m_rowReader;
    office::RowPrefetcher::Prepare m_prepareRow;
    int m_nextXlsRow = 0;
    bool m_readFailed = false;
};

} // namespace tavro
