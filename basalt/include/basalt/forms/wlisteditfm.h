#pragma once

#include "basalt/forms/weditorfm.h"

namespace tavro {

class DataSet;
class TKELDBGrid;
class TListPanel;

// A list with an edit panel: the grid over the document kind's rows on top, the editor's pages
// below, bound to the current row. It is an editor whose record is chosen by the grid, so
// saving, deleting, the checks and the read/save steps are the editor's; after a save or delete
// the list is read again and the stored row stays current.
class BASALT_EXPORT TWListEditFm : public TWEditorFm {
    Q_OBJECT
public:
    explicit TWListEditFm(QWidget *parent = nullptr);
    ~TWListEditFm() override;

    // The table or view the list shows (default: the kind's list table, else MasterTable).
    QString ListTable;
    QString ListKey;
    QString ListCondition;
    QVariantMap ListParams;

    DataSet *DataSetList = nullptr;
    TKELDBGrid *KELDBGridList = nullptr;
    TListPanel *ListPanel = nullptr;
    QAction *BtnRefresh = nullptr;

    virtual void RefreshList();
    virtual void DataSetListAfterScroll();
    virtual void BtnRefreshClick();

    // Opens on the list; "KeyField" makes that row current, "Action=insert" starts a new row.
    void ApplinkInit(const QString &params, bool &show) override;
    using TWEditorFm::ApplinkInit;

    bool DoSave() override;
    void DoDeleteData() override;
    void BtnCancelClick() override;

protected:
    void RunSetup() override;
    // The grid shows the row as read again, not as it stood before.
    void RecordReloaded() override { RefreshList(); }

private:
    bool m_reselecting = false;
};

} // namespace tavro
