/*
 * Provides a read-only table view for a TListModel. One row is selected at a time, header clicks
 * ask the model to sort, and the current row is mirrored into the model's DataSet and announced
 * through currentRowChanged. After each reload of the model, the columns are hidden and sized
 * again and the first row becomes current.
 */
#include "basalt/forms/keldbgrid.h"

#include "basalt/forms/listmodel.h"

#include <QHeaderView>

namespace tavro {

TKELDBGrid::TKELDBGrid(QWidget *parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    // The view's own sorting stays off; header clicks go through the handler in setListModel(),
    // where the model reads its rows again in the new order.
    setSortingEnabled(false);
    verticalHeader()->setVisible(false);
    // Row height follows the font, plus 8 pixels of padding.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultSectionSize(110);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSectionsClickable(true);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit rowDoubleClicked(index.row());
    });
}

void TKELDBGrid::setListModel(TListModel *model)
{
    m_model = model;
    // setModel() creates a new selection model, so its signal can only be connected after this
    // call.
    setModel(model);
    connect(model, &TListModel::reloaded, this, [this] {
        applyColumns();
        setCurrentRow(m_model->rowCount() > 0 ? 0 : -1);
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                const int row = current.isValid() ? current.row() : -1;
                if (row >= 0)
                    m_model->rows().SetRecNo(row + 1);
                emit currentRowChanged(row);
            });
    // The model reads the rows again in the new order; the header only shows the arrow.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Clicking the column already sorted ascending switches it to descending; any other click
        // sorts that column ascending.
        const Qt::SortOrder order = m_model->sortColumn() == section && m_model->sortOrder() == Qt::AscendingOrder
                                      ? Qt::DescendingOrder
                                      : Qt::AscendingOrder;
        m_model->sort(section, order);
        horizontalHeader()->setSortIndicator(section, order);
    });
    applyColumns();
}

void TKELDBGrid::applyColumns()
{
    if (!m_model)
        return;
    const DataSet &rows = m_model->rows();
    for (int c = 0; c < rows.FieldCount(); ++c)
        setColumnHidden(c, !rows.FieldAt(c).Visible());
    // Fit the columns to the first page, within reason, so long texts do not crowd out the rest.
    resizeColumnsToContents();
    // Each width gets 12 pixels of margin and is kept within 60 to 260: content 30 wide becomes
    // 60, 200 becomes 212, and 400 becomes 260.
    for (int c = 0; c < rows.FieldCount(); ++c)
        setColumnWidth(c, qBound(60, columnWidth(c) + 12, 260));
}

int TKELDBGrid::currentRow() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : -1;
}

void TKELDBGrid::setCurrentRow(int row)
{
    if (!m_model)
        return;
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
        emit currentRowChanged(-1);
        return;
    }
    int column = 0;
    // The current index goes to the first visible column, or to the last column when all before it
    // are hidden.
    while (column < m_model->columnCount() - 1 && isColumnHidden(column))
        ++column;
    const QModelIndex index = m_model->index(row, column);
    // Setting the same index again would not fire the selection model's signal, so the row is
    // announced here.
    if (index == currentIndex()) {
        emit currentRowChanged(row);
        return;
    }
    setCurrentIndex(index);
    scrollTo(index);
}

} // namespace tavro
