#pragma once

#include "basalt/forms/baseform.h"

#include <QVariant>

#include <memory>

class QTabWidget;

namespace tavro {

class DataSet;
class RecordConflict;

// The framework editor of one master row of MasterTable (key MasterKey; both come from the
// document kind when a module leaves them empty). Controls inside the pages carry their column
// (property "column"); ReadMasterData fills them from DataSetMaster and SaveMasterData writes
// them back, by type. The toolbar New, Edit, Save, Delete, Cancel, Copy, Print, Setup, Previous,
// Next switches between the read-only and the edit state.
//
// Set-up order (once): InitTBField, the table resolution, InitPageData, then the link entry.
// Saving: BtnSaveClick -> CheckInputData -> DoSave (prepares the row, SaveMasterData, stores it).
// Deleting: BtnDeleteClick -> CheckCanDelete -> question -> DoDeleteData.
class BASALT_EXPORT TWEditorFm : public TWBaseFm {
    Q_OBJECT
public:
    explicit TWEditorFm(QWidget *parent = nullptr);
    ~TWEditorFm() override;

    QString MasterTable;
    QString MasterKey;
    std::unique_ptr<DataSet> DataSetMaster;
    // Key of the shown record; 0 for a new one.
    qint64 DocNo = 0;
    // The editor holds a stored record (not a new, unsaved one).
    bool DocExists = false;

    QTabWidget *PageControl = nullptr;
    QWidget *TabSheetBase = nullptr;

    QAction *BtnNew = nullptr;
    QAction *BtnEdit = nullptr;
    QAction *BtnSave = nullptr;
    QAction *BtnDelete = nullptr;
    QAction *BtnCancel = nullptr;
    QAction *BtnCopy = nullptr;
    QAction *BtnPrint = nullptr;
    QAction *BtnSetup = nullptr;
    QAction *BtnPrior = nullptr;
    QAction *BtnNext = nullptr;

    // ---- steps modules replace (call the inherited one first where it says so)
    virtual void InitTBField();
    virtual void InitPageData();
    virtual void ReadMasterData();
    virtual void SaveMasterData();
    virtual bool CheckInputData();
    virtual bool CheckCanDelete();
    virtual void DoAdd();
    // Stores the master row; true when it was stored. Errors propagate (DbError), except that a record
    // another user changed or deleted meanwhile is reported here and gives false, the typed values kept.
    virtual bool DoSave();
    virtual void DoDeleteData();
    virtual void ClearData();
    // readOnly true: browsing a record; false: editing it.
    virtual void ControlEditState(bool readOnly);
    void ApplinkInit(const QString &params, bool &show) override;
    using TWBaseFm::ApplinkInit;
    virtual void ApplinkDoAdd(const QString &params);

    // Reloads DocNo's row into DataSetMaster (an empty row set with the table's columns for 0)
    // and sets DocExists; the controls are left alone.
    virtual void RefreshData();
    // Loads the record with that key and shows it read-only; false when there is none.
    bool LoadDocument(qint64 key);

    // Splits text at the first separator into the columns of the master row.
    void SaveMultiData(const QStringList &columns, const QString &separator, const QString &text);

    // ---- toolbar handlers
    virtual void BtnNewClick();
    virtual void BtnEditClick();
    virtual void BtnSaveClick();
    virtual void BtnDeleteClick();
    virtual void BtnCancelClick();
    virtual void BtnCopyClick();
    virtual void BtnPrintClick();
    virtual void BtnSetupClick();
    virtual void BtnPriorClick();
    virtual void BtnNextClick();

    bool IsEditing() const { return m_editing; }
    // Bound controls changed since the record was read or the editing began.
    bool IsModified() const { return m_modified; }

protected:
    void RunSetup() override;
    void closeEvent(QCloseEvent *event) override;
    // Root of the bound controls (the pages).
    virtual QWidget *BindingRoot() const;
    void updateStatus();
    // Called after a record was stored or removed, so lists of the table refresh.
    void notifyChanged();
    void trackChanges();
    // The record was read again after someone else changed it (the user chose to reload).
    virtual void RecordReloaded() {}

private:
    // How long the status line keeps the confirmation of a save.
    static constexpr int SavedNoticeMs = 5000;
    void prepareMasterRow();
    void reportSaveConflict(const RecordConflict &conflict);
    bool navigate(bool forward);

    bool m_editing = false;
    bool m_modified = false;
    bool m_loading = false;
};

} // namespace tavro
