#pragma once

#include "basalt/uiexport.h"

#include <QVariant>
#include <QWidget>

class QAction;
class QLineEdit;
class QPushButton;

namespace tavro {

class DataSet;
class IConnection;
class TDataEnvironment;
class TKELDBGrid;
class TListModel;

// The list part of list forms: a search line over the visible columns and the grid with its
// paged model. Forms own the settings; the panel only shows what they point it at.
class BASALT_EXPORT TListPanel : public QWidget {
    Q_OBJECT
public:
    explicit TListPanel(QWidget *parent = nullptr);

    QLineEdit *EditSearch = nullptr;
    QPushButton *BtnSearch = nullptr;
    TKELDBGrid *Grid = nullptr;
    TListModel *Model = nullptr;
    // Ctrl+F: to the search line. Forms add it to themselves so it works from any control.
    QAction *FindAction = nullptr;

    void setSource(IConnection *connection, TDataEnvironment *environment, const QString &table,
                   const QString &keyField, const QString &condition = {}, const QVariantMap &params = {});
    // Reads the rows again with the current search and order; the row with keepKey (or else the
    // row at the same place) becomes current. The rows are counted meanwhile, except in batch runs,
    // which read the count at once and so wait for it. Throws DbError.
    void refresh(const QVariant &keepKey = {});
    // Applies the search line's text and reads the rows again.
    void search();

    DataSet &rows() const;
    QVariant currentKey() const;
    // "共 N 条记录" for the status line, or the rows shown so far while they are being counted.
    QString countText() const;

signals:
    void currentRowChanged(int row);
    void rowDoubleClicked(int row);
    void refreshed();
    // countText() changed: after a refresh, when the count came in, when more rows were shown.
    void countChanged();
};

} // namespace tavro
