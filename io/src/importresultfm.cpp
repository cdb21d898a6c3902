/*
 * Dialog that lists the rows an import rejected. ShowFailures looks up the dataset registered
 * under an id, binds it to the grid through DataSource1, and shows the row count. The close button
 * unbinds the grid and the model before the dialog is accepted.
 */
#include "tavro/io/importresultfm.h"

#include "basalt/dataset.h"
#include "basalt/datasetmodel.h"
#include "basalt/forms/keldbgrid.h"
#include "tavro/io/tabuloclient.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavro {

TImportResultFm::TImportResultFm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TImportResultFm"));
    setWindowTitle(QStringLiteral("导入结果"));
    resize(640, 400);
    LblResult = new QLabel(QStringLiteral("以下数据导入失败："), this);
    LblResult->setObjectName(QStringLiteral("LblResult"));
    KELDBGrid1 = new TKELDBGrid(this);
    KELDBGrid1->setObjectName(QStringLiteral("KELDBGrid1"));
    KELDBGrid1->setFrameShape(QFrame::StyledPanel);
    KELDBGrid1->setFrameShadow(QFrame::Plain);
    DataSource1 = new DataSetModel(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    BitBtnClose = new QPushButton(QStringLiteral("关闭"), this);
    BitBtnClose->setObjectName(QStringLiteral("BitBtnClose"));
    // The bindings are cleared before accept(), so the dialog closes with the grid already
    // unbound.
    connect(BitBtnClose, &QPushButton::clicked, this, [this] {
        BitBtnCloseClick();
        accept();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LblResult);
    layout->addWidget(KELDBGrid1, 1);
    layout->addWidget(BitBtnClose, 0, Qt::AlignRight);
}

void TImportResultFm::ShowFailures(int id)
{
    DataSet *rows = TTabuloClient::registeredDataset(id);
    DataSource1->setDataSet(rows);
    KELDBGrid1->QTableView::setModel(DataSource1);
    // An unknown id yields a null dataset, which shows "0 rows".
    const int count = rows ? rows->RecordCount() : 0;
    LblResult->setText(QStringLiteral("以下数据导入失败：合计") + QString::number(count) + QStringLiteral("条!"));
    const int columns = DataSource1->columnCount();
    // The guard keeps an empty model from dividing by zero; for example, a 600-pixel grid with 3
    // columns gives each column 180 pixels.
    if (columns > 0)
        for (int c = 0; c < columns; ++c)
            KELDBGrid1->setColumnWidth(c, KELDBGrid1->width() / columns - 20);
}

void TImportResultFm::BitBtnCloseClick()
{
    // The grid drops the model first, so it never reads through a model that has no dataset.
    KELDBGrid1->QTableView::setModel(nullptr);
    DataSource1->setDataSet(nullptr);
}

} // namespace tavro
