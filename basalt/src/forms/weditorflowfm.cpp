/*
 * Extends the document editor with a sign-off workflow, a Word export and an attachments tab.
 * Sign-off writes a state, signer and date into the master record and saves it at once; a signed
 * record can no longer be edited or deleted, and the sign button toggles between signing and
 * revoking. Attachments are rows of View_Doc_FTP that match this document's table and number,
 * listed in a grid and added, opened or deleted through DocumentFTP app links; the list reloads
 * after reads, saves and any recordChanged notice for Doc_FTP. Word export lends the master
 * dataset to the WordReport link by a registered number.
 */
#include "basalt/forms/weditorflowfm.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/guardedconnect.h"
#include "basalt/forms/keldbgrid.h"
#include "basalt/forms/listmodel.h"
#include "basalt/global.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace tavro {

namespace {
// The view is read for the attachment list; the table name is what change notices name.
const QString FtpView = QStringLiteral("View_Doc_FTP");
const QString FtpTable = QStringLiteral("Doc_FTP");
} // namespace

TWEditorFlowFm::TWEditorFlowFm(QWidget *parent)
    : TWEditorFm(parent)
{
    ToolBar->addSeparator();
    BtnSign = addToolAction(Style::Action::Sign, [this] { BtnSignClick(); });
    // The toolbar's own button for the sign action, kept for direct access to the widget.
    SignControl = ToolBar->widgetForAction(BtnSign);
    BtnWord = addToolAction(QStringLiteral("export"), QStringLiteral("导出Word"), QStringLiteral("BtnWord"),
                            [this] { BtnWordClick(); });
    LabelSignState = new QLabel(StatusBar);
    LabelSignState->setObjectName(QStringLiteral("LabelSignState"));
    StatusBar->addPermanentWidget(LabelSignState);

    TabSheetFTP = new QWidget(PageControl);
    TabSheetFTP->setObjectName(QStringLiteral("TabSheetFTP"));
    auto *layout = new QVBoxLayout(TabSheetFTP);
    QToolBar *bar = Style::makeToolBar(TabSheetFTP, QStringLiteral("ToolBarFTP"));
    // Creates an action on the attachments toolbar and gives its button the same object name, so
    // lookups by name reach the button.
    auto add = [this, bar](const QString &icon, const QString &caption, const QString &name, std::function<void()> handler) {
        QAction *a = Style::makeAction(icon, caption, name, {}, TabSheetFTP);
        bar->addAction(a);
        if (QWidget *button = bar->widgetForAction(a))
            button->setObjectName(name);
        connectGuarded(a, &QAction::triggered, this, handler);
        return a;
    };
    BtnFTPAdd = add(QStringLiteral("new"), QStringLiteral("添加附件"), QStringLiteral("BtnFTPAdd"), [this] { BtnFTPAddClick(); });
    BtnFTPOpen = add(QStringLiteral("find"), QStringLiteral("打开附件"), QStringLiteral("BtnFTPOpen"), [this] { BtnFTPOpenClick(); });
    BtnFTPDelete = add(QStringLiteral("delete"), QStringLiteral("删除附件"), QStringLiteral("BtnFTPDelete"), [this] { BtnFTPDeleteClick(); });
    BtnFTPRefresh = add(QStringLiteral("refresh"), QStringLiteral("刷新"), QStringLiteral("BtnFTPRefresh"), [this] { RefreshFTPData(); });
    layout->addWidget(bar);
    m_ftpModel = new TListModel(this);
    GridFTP = new TKELDBGrid(TabSheetFTP);
    GridFTP->setObjectName(QStringLiteral("GridFTP"));
    GridFTP->setListModel(m_ftpModel);
    layout->addWidget(GridFTP, 1);
    // Points into the model's dataset, so it follows each reload; it lives as long as the model, a
    // child of this form.
    DataSetFTP = &m_ftpModel->rows();
    PageControl->addTab(TabSheetFTP, QStringLiteral("附件"));
    connectGuarded(GridFTP, &TKELDBGrid::rowDoubleClicked, this, &TWEditorFlowFm::BtnFTPOpenClick);
    connect(&TFormNotifier::instance(), &TFormNotifier::recordChanged, this, [this](const QString &table) {
        // A change to attachments made in any form refreshes this list, but only once set-up has
        // run and a saved document owns attachments.
        if (IsInitialized() && DocExists && table.compare(FtpTable, Qt::CaseInsensitive) == 0)
            guarded([this] { RefreshFTPData(); });
    });
}

TWEditorFlowFm::~TWEditorFlowFm() = default;

void TWEditorFlowFm::RunSetup()
{
    TWEditorFm::RunSetup();
    // Without the view the attachments model gets no environment and RefreshFTPData only clears
    // the list.
    if (GetConnection() && GetConnection()->tableExists(FtpView))
        m_ftpModel->setEnvironment(&DataEnvironment());
    // The Word button appears only where a WordReport link handler exists.
    BtnWord->setVisible(HasApplink(QStringLiteral("WordReport")));
}

// ---- sign-off

QString TWEditorFlowFm::SignState() const
{
    // No saved document, no row or no sign-state column all read as an empty state.
    if (!DocExists || DataSetMaster->IsEmpty())
        return QString();
    const Field *field = DataSetMaster->FindField(SignStateField);
    return field ? field->AsString() : QString();
}

bool TWEditorFlowFm::IsSigned() const
{
    // With SignedText empty no record counts as signed.
    return !SignedText.isEmpty() && SignState() == SignedText;
}

void TWEditorFlowFm::showSignState()
{
    const QString state = SignState();
    // An empty state shows UnsignedText; with no document the label is blank.
    LabelSignState->setText(DocExists ? QStringLiteral("审批状态：") + (state.isEmpty() ? UnsignedText : state) : QString());
    BtnSign->setText(IsSigned() ? QStringLiteral("取消审批") : Style::caption(Style::Action::Sign));
}

void TWEditorFlowFm::writeSign(const QString &state, const QVariant &signer, const QVariant &date)
{
    if (!DocExists)
        return;
    // Only a browsing dataset is put into edit; one already editing keeps its state.
    if (DataSetMaster->State() == DataSetState::Browse)
        DataSetMaster->Edit();
    // Columns the table lacks are skipped, so a table may carry any subset of the three sign
    // fields.
    if (Field *f = DataSetMaster->FindField(SignStateField))
        f->SetValue(state);
    if (Field *f = DataSetMaster->FindField(SignerField))
        f->SetValue(signer);
    if (Field *f = DataSetMaster->FindField(SignDateField))
        f->SetValue(date);
    DataSetMaster->Post();
    try {
        Connection().SaveDataSet(*DataSetMaster, MasterTable, MasterKey);
    } catch (...) {
        // Show the stored state again rather than a sign-off that never reached the database.
        RefreshData();
        showSignState();
        throw;
    }
    showSignState();
    // Puts the form back into browse, which re-enables the sign and Word buttons for the saved
    // record.
    ControlEditState(true);
    notifyChanged();
}

void TWEditorFlowFm::DoSign()
{
    writeSign(SignedText, UserName, QDateTime::currentDateTime());
}

void TWEditorFlowFm::DoSignOther()
{
    // Revoking writes UnsignedText and empties signer and date with null values.
    writeSign(UnsignedText, QVariant(), QVariant());
}

void TWEditorFlowFm::BtnSignClick()
{
    // Signing saves at once, so it needs a saved record that is not being edited.
    if (!DocExists || IsEditing()) {
        Dialogs::instance().information(QStringLiteral("请先保存单据！"));
        return;
    }
    if (IsSigned()) {
        if (Dialogs::instance().question(QStringLiteral("确定要取消审批吗？")))
            DoSignOther();
    } else if (Dialogs::instance().question(QStringLiteral("确定要审批通过吗？"))) {
        DoSign();
    }
}

bool TWEditorFlowFm::CheckCanDelete()
{
    // The base refuses when no document exists; the signed check follows.
    if (!TWEditorFm::CheckCanDelete())
        return false;
    if (IsSigned()) {
        Dialogs::instance().warning(QStringLiteral("单据已审批，不能删除！"));
        return false;
    }
    return true;
}

void TWEditorFlowFm::BtnEditClick()
{
    if (IsSigned()) {
        Dialogs::instance().warning(QStringLiteral("单据已审批，不能修改！"));
        return;
    }
    TWEditorFm::BtnEditClick();
}

// Base first, then the buttons this form adds; each is checked because it may not yet exist when
// this is reached.
void TWEditorFlowFm::ControlEditState(bool readOnly)
{
    TWEditorFm::ControlEditState(readOnly);
    if (BtnSign)
        BtnSign->setEnabled(readOnly && DocExists);
    if (BtnWord)
        BtnWord->setEnabled(readOnly && DocExists);
    // Attachments may be added or deleted only for a saved record in browse mode; opening stays
    // available.
    const bool hasOwner = readOnly && DocExists;
    // BtnFTPDelete is created together with BtnFTPAdd, so one check covers both.
    if (BtnFTPAdd) {
        BtnFTPAdd->setEnabled(hasOwner);
        BtnFTPDelete->setEnabled(hasOwner);
    }
}

void TWEditorFlowFm::ReadMasterData()
{
    TWEditorFm::ReadMasterData();
    showSignState();
    // Runs after the base has read the record, so sign state and attachments match the loaded
    // DocNo.
    RefreshFTPData();
}

void TWEditorFlowFm::ClearData()
{
    TWEditorFm::ClearData();
    if (m_ftpModel)
        m_ftpModel->clear();
    if (LabelSignState)
        LabelSignState->clear();
}

bool TWEditorFlowFm::DoSave()
{
    if (!TWEditorFm::DoSave())
        return false;
    showSignState();
    // After a first save DocNo is the new record's number, so the attachment list is queried for
    // it.
    RefreshFTPData();
    return true;
}

// ---- attachments

void TWEditorFlowFm::RefreshFTPData()
{
    IConnection *connection = GetConnection();
    // With no saved document, no connection or no attachments view the list is just emptied.
    if (!DocExists || !connection || !connection->tableExists(FtpView)) {
        m_ftpModel->clear();
        return;
    }
    // Attachments match by owner table and number, e.g. MasterTable "T" and DocNo 42 give owner
    // "T" and ownerKey "42", the number passed as text.
    m_ftpModel->setSource(connection, FtpView, QStringLiteral("iNo"),
                          QStringLiteral("vTableName = :owner AND iCustomerNo = :ownerKey"),
                          {{QStringLiteral("owner"), MasterTable}, {QStringLiteral("ownerKey"), QString::number(DocNo)}});
    m_ftpModel->reload();
}

QString TWEditorFlowFm::ftpOwnerParams() const
{
    // The document form shows the owner by a name column of the record; any text column serves.
    QString nameField = MasterKey;
    // The first candidate column the master record has wins; with none the key column is used.
    for (const QString &candidate : {QStringLiteral("vTopic"), QStringLiteral("vCustomerName"), QStringLiteral("vName"),
                                     QStringLiteral("vCode")}) {
        if (DataSetMaster->FindField(candidate)) {
            nameField = candidate;
            break;
        }
    }
    // The four-argument arg fills %1 to %4 and the last arg fills %5, e.g. kind "K", table "T",
    // key "iNo", vTopic present and DocNo 42 give
    // "Mainkind=K&TableName=T&FKeyField=iNo&NameField=vTopic&iCustomerNo=42".
    return QStringLiteral("Mainkind=%1&TableName=%2&FKeyField=%3&NameField=%4&iCustomerNo=%5")
        .arg(DocKind, MasterTable, MasterKey, nameField)
        .arg(DocNo);
}

void TWEditorFlowFm::BtnFTPAddClick()
{
    if (!DocExists) {
        Dialogs::instance().information(QStringLiteral("请先保存单据！"));
        return;
    }
    OpenApplink(QStringLiteral("app://DocumentFTP?Action=insert&") + ftpOwnerParams());
}

void TWEditorFlowFm::BtnFTPOpenClick()
{
    // No current row yields an invalid or null key, and then nothing opens.
    const QVariant key = m_ftpModel->keyAt(GridFTP->currentRow());
    if (key.isValid() && !key.isNull())
        OpenApplink(QStringLiteral("app://DocumentFTP?KeyField=%1&Action=Open").arg(key.toString()));
}

void TWEditorFlowFm::BtnFTPDeleteClick()
{
    const QVariant key = m_ftpModel->keyAt(GridFTP->currentRow());
    if (!key.isValid() || key.isNull())
        return;
    OpenApplink(QStringLiteral("app://DocumentFTP?KeyField=%1&Action=Delete").arg(key.toString()));
    // Reloaded after the link returns so a removed attachment leaves the grid.
    RefreshFTPData();
}

// ---- Word document

void TWEditorFlowFm::BtnWordClick()
{
    // The document shows what is stored, so a record being edited is saved first.
    if (!DocExists || IsEditing()) {
        Dialogs::instance().information(QStringLiteral("请先保存单据！"));
        return;
    }
    TGlobal &global = TGlobal::GetInstance();
    // The number lets the link reach this live master dataset without a copy.
    const int id = global.RegisterDataset(DataSetMaster.get());
    // The link runs to its end before it returns; after that nobody may reach the dataset by number.
    const auto lent = qScopeGuard([&global, id] { global.UnRegisterDataset(id); });
    OpenApplink(QStringLiteral("app://WordReport?FReceiptType=%1&ID=%2").arg(DocKind).arg(id));
}

} // namespace tavro
