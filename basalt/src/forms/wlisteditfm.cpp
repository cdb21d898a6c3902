/*
 * Shows a record grid above the editor's page control, split vertically, so that moving the grid's
 * current row loads that record into the editor. If the editor holds unsaved changes, leaving the
 * row first asks whether to save, discard or stay. RunSetup fills in the list source from the
 * document kind and then loads the list. Saving, deleting and refreshing each reload the list.
 */
#include "basalt/forms/wlisteditfm.h"

#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/guardedconnect.h"
#include "basalt/forms/dataenvironment.h"
#include "basalt/forms/keldbgrid.h"
#include "basalt/forms/listmodel.h"
#include "basalt/forms/listpanel.h"
#include "tavro/frame/applink.h"

#include <QAction>
#include <QMessageBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace tavro {

TWListEditFm::TWListEditFm(QWidget *parent)
    : TWEditorFm(parent)
{
    ToolBar->addSeparator();
    BtnRefresh = addToolAction(Style::Action::Refresh, [this] { BtnRefreshClick(); });
    // The grid is the navigation here.
    BtnPrior->setVisible(false);
    BtnNext->setVisible(false);

    // KELDBGridList and DataSetList are aliases into the panel's grid and rows, not separate
    // objects.
    ListPanel = new TListPanel(this);
    KELDBGridList = ListPanel->Grid;
    DataSetList = &ListPanel->rows();
    addAction(ListPanel->FindAction);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("SplitterList"));
    // PageControl is taken out of the body layout and re-added under the splitter below the list;
    // stretch factors 3 and 2 give the list about three fifths of the height.
    BodyLayout()->removeWidget(PageControl);
    splitter->addWidget(ListPanel);
    splitter->addWidget(PageControl);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    BodyLayout()->addWidget(splitter, 1);
    connectGuarded(ListPanel, &TListPanel::currentRowChanged, this, &TWListEditFm::DataSetListAfterScroll);
    connect(ListPanel, &TListPanel::countChanged, this, [this] { SetStatusText(1, ListPanel->countText()); });
}

TWListEditFm::~TWListEditFm() = default;

void TWListEditFm::RunSetup()
{
    TWEditorFm::RunSetup();
    // This runs after the base setup, so MasterTable and MasterKey are read as that setup left
    // them. A ListTable set earlier wins, then the kind's listTable, then MasterTable.
    const DocKindInfo kind = DataEnvironment().GetDocKind(DocKind);
    if (ListTable.isEmpty())
        ListTable = kind.listTable.isEmpty() ? MasterTable : kind.listTable;
    if (ListKey.isEmpty())
        ListKey = MasterKey;
    RefreshList();
}

void TWListEditFm::RefreshList()
{
    if (ListTable.isEmpty())
        return;
    ListPanel->setSource(GetConnection(), &DataEnvironment(), ListTable, ListKey, ListCondition, ListParams);
    // The open document's number is passed so the grid lands on its row; with no saved document,
    // no key is passed.
    ListPanel->refresh(DocExists ? QVariant(DocNo) : QVariant());
    // An empty list has no row to move to, so the after-scroll step is called directly to clear
    // the editor.
    if (ListPanel->Model->rowCount() == 0)
        DataSetListAfterScroll();
}

void TWListEditFm::DataSetListAfterScroll()
{
    const QVariant key = ListPanel->currentKey();
    if (!key.isValid() || key.isNull()) {
        // A new, unsaved document that is still being edited is kept rather than cleared.
        if (DocExists || !IsEditing()) {
            DocNo = 0;
            DocExists = false;
            ClearData();
            ControlEditState(true);
        }
        return;
    }
    // m_reselecting silences the row change caused by moving the grid back below. A row that is
    // already loaded is not loaded again.
    if (m_reselecting || (DocExists && key.toLongLong() == DocNo))
        return;
    if (IsEditing() && IsModified()) {
        // Leaving the row would drop what was typed into the panel: ask first.
        bool stay = true;
        switch (Dialogs::instance().questionYesNoCancel(QStringLiteral("数据已修改，是否保存？"))) {
        case QMessageBox::Yes:
            // The base DoSave is called rather than this class's override, so the list is not
            // reloaded in the middle of a row change.
            stay = !(CheckInputData() && TWEditorFm::DoSave());
            break;
        case QMessageBox::No:
            stay = false;
            break;
        default:
            break;
        }
        if (stay) {
            if (DocExists) {
                m_reselecting = true;
                // This puts the grid back on the loaded document's row. The flag makes the row
                // change this causes return early above.
                KELDBGridList->setCurrentRow(ListPanel->Model->rowOfKey(DocNo));
                m_reselecting = false;
            }
            return;
        }
    }
    LoadDocument(key.toLongLong());
}

void TWListEditFm::ApplinkInit(const QString &params, bool &show)
{
    const ApplinkParams p(params);
    const QString action = p.value(QStringLiteral("Action")).trimmed().toUpper();
    const QString key = p.value(QStringLiteral("KeyField")).trimmed();
    // Action is trimmed and upper-cased first, so "insert" and "Edit" also reach the editor path.
    // Any other action only selects the row named by KeyField.
    if (action == QLatin1String("INSERT") || action == QLatin1String("EDIT") || action == QLatin1String("DELETE")) {
        TWEditorFm::ApplinkInit(params, show);
        return;
    }
    TWBaseFm::ApplinkInit(params, show);
    if (!key.isEmpty())
        guarded([&] {
            // A KeyField that is not a number converts to 0.
            const int row = ListPanel->Model->rowOfKey(key.toLongLong());
            if (row >= 0)
                KELDBGridList->setCurrentRow(row);
        });
}

void TWListEditFm::BtnRefreshClick()
{
    RefreshList();
}

bool TWListEditFm::DoSave()
{
    // The list is reloaded only after a successful save.
    if (!TWEditorFm::DoSave())
        return false;
    RefreshList();
    return true;
}

void TWListEditFm::DoDeleteData()
{
    TWEditorFm::DoDeleteData();
    RefreshList();
}

void TWListEditFm::BtnCancelClick()
{
    TWEditorFm::BtnCancelClick();
    // After a new document is cancelled, whatever row the grid now shows is loaded.
    if (!DocExists)
        DataSetListAfterScroll();
}

} // namespace tavro
