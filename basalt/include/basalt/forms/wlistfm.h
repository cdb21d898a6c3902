#pragma once

#include "basalt/forms/baseform.h"

#include <QVariant>

class QMenu;

namespace tavro {

class DataSet;
class TKELDBGrid;
class TListPanel;

// The framework list: a grid over ListTable (a table or view) keyed by ListKey, with search,
// paging, sorting, the row count in the status line and the toolbar New, Edit, Detail, Delete,
// Refresh, Export, Rights. New/Edit/Detail/double-click open EditorApplink with "KeyField=" and
// the "Action" insert, EDIT or Open.
//
// Modules set MenuPath and DocKind before the inherited InitData and the list settings after
// it; what is still empty then comes from the document kind (Sys_DocKind).
class BASALT_EXPORT TWListFm : public TWBaseFm {
    Q_OBJECT
public:
    explicit TWListFm(QWidget *parent = nullptr);
    ~TWListFm() override;

    QString EditorApplink;
    QString ListTable;
    QString ListKey;
    // Columns of the data table that "转交" and "指派" write the chosen user's login into, and
    // that "共享" flips; a column the table lacks turns the command into a message.
    QString TransToField = QStringLiteral("vUserName");
    QString AssignToField = QStringLiteral("vAssignTo");
    QString ShareField = QStringLiteral("bShare");
    // Extra SQL condition of the list with its bound parameters (values never pasted in).
    QString ListCondition;
    QVariantMap ListParams;

    // The loaded rows of the list; its cursor follows the grid's current row.
    DataSet *DataSetList = nullptr;
    TKELDBGrid *KELDBGridList = nullptr;
    TListPanel *ListPanel = nullptr;

    QAction *BtnNew = nullptr;
    QAction *BtnEdit = nullptr;
    QAction *BtnDetail = nullptr;
    QAction *BtnDelete = nullptr;
    QAction *BtnRefresh = nullptr;
    QAction *BtnExport = nullptr;
    QAction *BtnRights = nullptr;
    QMenu *PopupMenuRights = nullptr;
    QAction *MITransTo = nullptr;
    QAction *MIAssignTo = nullptr;
    QAction *MIShareState = nullptr;

    virtual void InitData();
    // Reads the list again, keeping the current row where it can. Errors reach the error display.
    virtual void RefreshData();
    // After the current row changed; the default updates the buttons.
    virtual void DataSetListAfterScroll();

    virtual void BtnNewClick();
    virtual void BtnEditClick();
    virtual void BtnDetailClick();
    virtual void BtnDeleteClick();
    virtual void BtnRefreshClick();
    virtual void BtnExportClick();
    virtual void BtnRightsClick();
    virtual void KELDBGridListDblClick();
    virtual void MITransToClick();
    virtual void MIAssignToClick();
    virtual void MIShareStateClick();

    // Key of the current row as text ("" when the list is empty).
    QString CurrentKey() const;
    // The table records are deleted from: the document kind's table, else ListTable.
    QString DataTable();

protected:
    void RunSetup() override;
    void openEditor(const QString &action, const QString &key);
    void updateStatus();

private:
    void onRecordChanged(const QString &table, const QVariant &key);
    void exportToFile(const QString &statement, const QVariantMap &values);
    void assignCurrentRow(const QString &column);
    // Sets column of the current row in the data table; false when the table has no such column.
    bool updateCurrentRow(const QString &column, const QVariant &value);
    QString m_dataTable;
};

} // namespace tavro
