#pragma once

#include "basalt/uiexport.h"

#include <QTableView>

namespace tavro {

class TListModel;

// The framework's data grid: a read-only row view over a TListModel that hides the columns the
// captions mark "NotVisible", sorts by a header click, keeps the model's dataset cursor on the
// current row and reports double-clicks on rows.
class BASALT_EXPORT TKELDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TKELDBGrid(QWidget *parent = nullptr);

    void setListModel(TListModel *model);

    int currentRow() const;
    // Makes row current (and scrolls to it); -1 clears the selection.
    void setCurrentRow(int row);

signals:
    // The current row changed (-1 when the list is empty).
    void currentRowChanged(int row);
    void rowDoubleClicked(int row);

private:
    void applyColumns();

    TListModel *m_model = nullptr;
};

} // namespace tavro
