#pragma once

#include "tavro/io/xlsfm.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tavro {

class DataSet;
struct ImportResult;

// The generic import: the first sheet of a workbook appended to a definition's table (or to a
// dataset that another form hands over by "DSID"), with the definition's scripts around it. The
// run itself is an ImportJob; the form checks the input, fills the request and shows the outcome.
class TXLSImportFm : public TXLSFm {
    Q_OBJECT
public:
    explicit TXLSImportFm(QWidget *parent = nullptr);
    ~TXLSImportFm() override;

    void LoadDefinitions() override;

    Q_INVOKABLE void EditFileNameButtonClick();
    void SpeedButtonImportClick();
    void BitBtnDownClick();

    int importedCount() const { return m_importedCount; }
    QString batchNo() const { return m_batchNo; }
    // Chooses the workbook without the file dialog.
    void setFileName(const QString &path);

    QLabel *RzLabel1 = nullptr;
    QLineEdit *EditFileName = nullptr;
    QCheckBox *CheckBoxClear = nullptr;
    QPushButton *SpeedButtonImport = nullptr;
    QPushButton *BitBtnDown = nullptr;
    QLabel *LabelLayout = nullptr; // the layout of the workbook the import reads

private:
    bool ValidateInput();
    // The dataset registered under the DSID, or null.
    DataSet *handedOverDataSet() const;
    void showFailures(DataSet &rows);
    // Ready for the next run: the file must be chosen again.
    void FinishRun();

    int m_importedCount = 0;
    QString m_batchNo;
};

} // namespace tavro
