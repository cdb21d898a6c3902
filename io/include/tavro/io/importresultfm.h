#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tavro {

class DataSetModel;
class TKELDBGrid;

// Lists the rows that a completion script reports as not imported.
class TImportResultFm : public QDialog {
    Q_OBJECT
public:
    explicit TImportResultFm(QWidget *parent = nullptr);

    // Shows the dataset registered with the framework under id.
    void ShowFailures(int id);
    void BitBtnCloseClick();

    QLabel *LblResult = nullptr;
    TKELDBGrid *KELDBGrid1 = nullptr;
    DataSetModel *DataSource1 = nullptr;
    QPushButton *BitBtnClose = nullptr;
};

} // namespace tavro
