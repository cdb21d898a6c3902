/*
 * Edits a notice: the base tab holds kind, topic, date, validity days and text, a second tab holds
 * sharing and allowed users, and a third holds the read-only list of readers. InitPageData loads
 * HR_NoticeSetup once into m_setup. Choosing a kind looks up its setup row to decide whether the
 * user may publish, whether signing is required, the limit days and who signs, and turns off edit,
 * save and delete when publishing is not allowed. Reading a record selects its kind quietly,
 * applies the kind rules, fills the fields and status panels, and marks the user as a reader. The
 * sign button opens THR_NoticeSignFm and saves its verdict to the stored row at once.
 */
#include "tavro/hr/hrnoticefm.h"

#include "hrwidgets.h"
#include "tavro/hr/hrnoticesignfm.h"
#include "tavro/hr/noticerules.h"

#include "basalt/clientutils.h"
#include "basalt/comboboxitems.h"
#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/global.h"
#include "basalt/guardedconnect.h"
#include "basalt/widgets/buttonedit.h"
#include "basalt/widgets/datetimeedit.h"
#include "basalt/widgets/searchdlg.h"
#include "tavro/frame/applink.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavro {

namespace {

// The whole setup table is read, so ComboboxKindChange can Locate any kind in memory.
const QString SetupSql = QStringLiteral(" SELECT * FROM HR_NoticeSetup ");

// Every kind, quietly: filling the list is no choice of a kind.
void fillAllKinds(QComboBox *combo, IConnection &connection)
{
    // The blocker keeps ComboboxKindChange from running while the list fills.
    const QSignalBlocker quiet(combo);
    SetComboboxItemsBySQL(combo, connection, QStringLiteral(" SELECT vKind FROM HR_NoticeSetup "), {},
                          QStringLiteral("vKind"));
}

} // namespace

THR_NoticeFm::THR_NoticeFm(QWidget *parent)
    : TModuleForm(parent)
{
    setObjectName(QStringLiteral("THR_NoticeFm"));
    setWindowTitle(QStringLiteral("公告"));
    PageControl->setTabText(0, QStringLiteral("公告"));

    HRFieldGrid g(TabSheetBase);
    ComboboxKind = g.list("ComboboxKind", QStringLiteral("类  别"), "vKind");
    EditTopic = g.edit("EditTopic", QStringLiteral("主  题"), "vTopic");
    // The date is read and written by hand in ReadMasterData and SaveMasterData under dDate.
    dtpDatetime = g.date("dtpDatetime", QStringLiteral("日  期"), nullptr, QStringLiteral("dDate"));
    // The format shows hours and minutes, so the notice time is kept as well as the date.
    dtpDatetime->SetFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    auto *days = new QWidget(TabSheetBase);
    auto *daysLayout = new QHBoxLayout(days);
    daysLayout->setContentsMargins(0, 0, 0, 0);
    EditDays = new QLineEdit(days);
    EditDays->setObjectName(QStringLiteral("EditDays"));
    EditDays->setProperty("TextHint", QStringLiteral("iValidity"));
    EditDays->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    daysLayout->addWidget(EditDays, 1);
    daysLayout->addWidget(new QLabel(QStringLiteral("（天）"), days));
    g.add(QStringLiteral("有效期"), days);
    RichEditText = new QPlainTextEdit(TabSheetBase);
    RichEditText->setObjectName(QStringLiteral("RichEditText"));
    RichEditText->setProperty("Hint", QStringLiteral("vText"));
    RichEditText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    g.wide(QStringLiteral("内  容"), RichEditText);

    TabSheet2 = new QWidget(PageControl);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto *range = new QVBoxLayout(TabSheet2);
    CheckBoxShare = new QCheckBox(QStringLiteral("完全共享"), TabSheet2);
    CheckBoxShare->setObjectName(QStringLiteral("CheckBoxShare"));
    CheckBoxShare->setProperty("Hint", QStringLiteral("bShare"));
    // Sharing starts on, which keeps the allowed-users edit disabled until it is cleared.
    CheckBoxShare->setChecked(true);
    BtnEditvAllowedUsers = new TButtonEdit(TabSheet2);
    BtnEditvAllowedUsers->setObjectName(QStringLiteral("BtnEditvAllowedUsers"));
    BtnEditvAllowedUsers->setProperty("TextHint", QStringLiteral("vAllowedUsers"));
    range->addWidget(CheckBoxShare);
    range->addWidget(BtnEditvAllowedUsers);
    range->addStretch();
    PageControl->addTab(TabSheet2, QStringLiteral("发布范围"));

    TabSheetRead = new QWidget(PageControl);
    TabSheetRead->setObjectName(QStringLiteral("TabSheetRead"));
    auto *readLayout = new QVBoxLayout(TabSheetRead);
    MemoRead = new QPlainTextEdit(TabSheetRead);
    MemoRead->setObjectName(QStringLiteral("MemoRead"));
    MemoRead->setReadOnly(true);
    readLayout->addWidget(MemoRead);
    PageControl->addTab(TabSheetRead, QStringLiteral("已阅人员"));

    // Three panels hold the number, publisher and status texts that ClearData and refreshStatus
    // write.
    SetStatusPanelCount(3);
    connectGuarded(ComboboxKind, &QComboBox::currentTextChanged, this, &THR_NoticeFm::ComboboxKindChange);
    connectGuarded(CheckBoxShare, &QCheckBox::clicked, this, &THR_NoticeFm::CheckBoxShareClick);
    connectGuarded(BtnEditvAllowedUsers, &TButtonEdit::ButtonClick, this, &THR_NoticeFm::BtnEditvAllowedUsersButtonClick);
}

THR_NoticeFm::~THR_NoticeFm() = default;

void THR_NoticeFm::InitTBField()
{
    MenuPath = QStringLiteral("行政.*公告");
    DocKind = QStringLiteral("公告");
    TModuleForm::InitTBField();
    // Only the limit days are reset here; the publish and sign flags keep their values until a
    // kind is applied.
    m_limitDays = 0;
}

void THR_NoticeFm::InitPageData()
{
    TModuleForm::InitPageData();
    dtpDatetime->SetValue(QDateTime::currentDateTime());
    fillAllKinds(ComboboxKind, Connection());
    {
        // Clearing the selection under a blocker applies no kind rules.
        const QSignalBlocker quiet(ComboboxKind);
        ComboboxKind->setCurrentIndex(-1);
    }
    // The setup rows are loaded only once per form; later calls reuse m_setup as it is.
    if (!m_setup) {
        m_setup = Connection().NewDataSet();
        Connection().OpenInto(*m_setup, SetupSql);
    }
    CheckBoxShare->setChecked(true);
    // These match the captions of the first two approval choices in THR_NoticeSignFm.
    SignedText = QStringLiteral("已确认");
    UnsignedText = QStringLiteral("未确认");
}

void THR_NoticeFm::ControlEditState(bool readOnly)
{
    TModuleForm::ControlEditState(readOnly);
    // Signing is offered only while a stored notice is being viewed, not while it is edited.
    BtnSign->setEnabled(readOnly && DocExists);
    // Allowed users can be edited only while editing, and only when the notice is not fully
    // shared.
    BtnEditvAllowedUsers->setEnabled(!readOnly && !CheckBoxShare->isChecked());
    // Called after the base so that the publish right wins over whatever the base enabled.
    applyPublishRight();
}

void THR_NoticeFm::applyPublishRight()
{
    // A kind the user may not publish keeps its notices out of their hands.
    if (!m_rulesApplied || m_mayPublish)
        return;
    for (QAction *a : {BtnEdit, BtnSave, BtnDelete})
        a->setEnabled(false);
}

void THR_NoticeFm::ComboboxKindChange()
{
    const QString kind = ComboboxKind->currentText();
    QString signer;
    bool found = false;
    // Locate moves the setup cursor to the kind's row. When the kind is empty or not found,
    // m_mayPublish, m_limitDays and m_signRequired keep their earlier values.
    if (m_setup && m_setup->Active() && !kind.isEmpty() && m_setup->Locate(QStringLiteral("vKind"), kind)) {
        found = true;
        signer = m_setup->FieldByName(QStringLiteral("vSigner")).AsString();
        m_mayPublish = noticerules::mayPublish(m_setup->FieldByName(QStringLiteral("vUserName")).AsString(), signer,
                                               UserName);
        m_limitDays = int(m_setup->FieldByName(QStringLiteral("iLimitDays")).AsInteger());
        m_signRequired = m_setup->FieldByName(QStringLiteral("bSign")).AsBoolean();
    }
    // When the kind is not found, the signer comes from whatever setup row the cursor rests on, if
    // any.
    if (!found && m_setup && !m_setup->IsEmpty() && !m_setup->Eof())
        signer = m_setup->FieldByName(QStringLiteral("vSigner")).AsString();
    // Set even when no row matched, so from here on applyPublishRight acts on the current
    // m_mayPublish.
    m_rulesApplied = true;
    if (!m_mayPublish) {
        for (QAction *a : {BtnEdit, BtnSave, BtnDelete})
            a->setEnabled(false);
    }
    // The sign button shows only for the user that noticerules::isSigner matches against the
    // kind's signer.
    BtnSign->setVisible(noticerules::isSigner(signer, UserName));
}

void THR_NoticeFm::CheckBoxShareClick()
{
    BtnEditvAllowedUsers->setEnabled(IsEditing() && !CheckBoxShare->isChecked());
}

void THR_NoticeFm::BtnEditvAllowedUsersButtonClick()
{
    QString users = BtnEditvAllowedUsers->text();
    // GetUsers edits the text in place; the edit changes only when it returns true.
    if (TUtils_SearchDlg::GetUsers(this, true, users))
        BtnEditvAllowedUsers->setText(users);
}

bool THR_NoticeFm::CheckInputData()
{
    // Returns false so each check below can refuse in a single statement.
    auto refuse = [](const QString &text, QWidget *focus) {
        Dialogs::instance().warning(text);
        if (focus)
            focus->setFocus();
        return false;
    };
    // Kind, topic and text are checked in that order, and the first empty one gets focus.
    if (ComboboxKind->currentText().isEmpty())
        return refuse(QStringLiteral("类别不可以为空！"), ComboboxKind);
    if (EditTopic->text().isEmpty())
        return refuse(QStringLiteral("主题不可以为空！"), EditTopic);
    if (RichEditText->toPlainText().isEmpty())
        return refuse(QStringLiteral("内容不可以为空！"), RichEditText);
    // An empty message means the text fits within NoticeTextBytes; a message shown for too long a
    // text moves no focus.
    const QString tooLong = noticerules::tooLongMessage(RichEditText->toPlainText(), noticerules::NoticeTextBytes);
    if (!tooLong.isEmpty())
        return refuse(tooLong, nullptr);
    return true;
}

void THR_NoticeFm::DoAdd()
{
    TModuleForm::DoAdd();
    RefreshData();
    // The current user is the publisher by default; an app link may replace it through iUserNo.
    m_publisherNo = THRClient::UserNo();
    CheckBoxShare->setChecked(true);
    const QSignalBlocker quiet(ComboboxKind);
    // A new notice offers only the kinds noticerules gives this user, and no kind is chosen or
    // applied until the user picks one.
    ComboboxKind->clear();
    ComboboxKind->addItems(noticerules::offeredKinds(Connection(), UserName));
    ComboboxKind->setCurrentIndex(-1);
}

void THR_NoticeFm::ApplinkDoAdd(const QString &params)
{
    TModuleForm::ApplinkDoAdd(params);
    const ApplinkParams p(params);
    if (p.contains(QStringLiteral("iUserNo")))
        m_publisherNo = p.value(QStringLiteral("iUserNo")).trimmed().toInt();
    if (p.contains(QStringLiteral("vKind"))) {
        // Chosen without the kind rules, as the caller decided the kind.
        const QSignalBlocker quiet(ComboboxKind);
        // A kind missing from the offered list gives index -1 and no selection. With the blocker
        // on, its rules are not applied either.
        ComboboxKind->setCurrentIndex(ComboboxKind->findText(p.value(QStringLiteral("vKind"))));
    }
    if (p.contains(QStringLiteral("vtext")))
        RichEditText->setPlainText(p.value(QStringLiteral("vtext")));
    if (p.contains(QStringLiteral("vTopic")))
        EditTopic->setText(p.value(QStringLiteral("vTopic")));
}

bool THR_NoticeFm::DoSave()
{
    // The status panels are refreshed only after a save that succeeds.
    if (!TModuleForm::DoSave())
        return false;
    refreshStatus();
    return true;
}

void THR_NoticeFm::ClearData()
{
    TModuleForm::ClearData();
    PageControl->setTabText(0, QStringLiteral("公告"));
    dtpDatetime->SetValue(QDateTime::currentDateTime());
    RichEditText->clear();
    MemoRead->clear();
    // Resetting this makes applyPublishRight do nothing until a kind is applied again.
    m_rulesApplied = false;
    SetStatusText(0, QStringLiteral("编号："));
    SetStatusText(1, QStringLiteral("发布人："));
    SetStatusText(2, QStringLiteral("状态："));
}

void THR_NoticeFm::selectKind(const QString &kind)
{
    // A notice read after a new one was begun needs every kind, not only those offered to add.
    if (ComboboxKind->findText(kind) < 0)
        fillAllKinds(ComboboxKind, Connection());
    {
        const QSignalBlocker quiet(ComboboxKind);
        ComboboxKind->setCurrentIndex(ComboboxKind->findText(kind));
    }
    // Called directly because the selection was made under a blocker, so the rules are applied
    // exactly once. A kind still missing leaves index -1.
    ComboboxKindChange();
}

void THR_NoticeFm::ReadMasterData()
{
    TModuleForm::ReadMasterData();
    const DataSet &row = *DataSetMaster;
    EditTopic->setText(row.FieldByName(QStringLiteral("vTopic")).AsString());
    const QString kind = row.FieldByName(QStringLiteral("vKind")).AsString();
    selectKind(kind);
    dtpDatetime->SetValue(row.FieldByName(QStringLiteral("dDate")).AsDateTime());
    EditDays->setText(row.FieldByName(QStringLiteral("iValidity")).AsString());
    RichEditText->setPlainText(row.FieldByName(QStringLiteral("vText")).AsString());
    RichEditText->setEnabled(true);
    // The stored limit days, sign flag and publisher overwrite what ComboboxKindChange took from
    // the setup row, so the record's own values are kept.
    m_limitDays = int(row.FieldByName(QStringLiteral("iLimitDays")).AsInteger());
    m_signRequired = row.FieldByName(QStringLiteral("bSign")).AsBoolean();
    m_publisherNo = int(row.FieldByName(QStringLiteral("iUserNo")).AsInteger());
    CheckBoxShare->setChecked(row.FieldByName(QStringLiteral("bShare")).AsBoolean());
    BtnEditvAllowedUsers->setText(row.FieldByName(QStringLiteral("vAllowedUsers")).AsString());
    MemoRead->setPlainText(row.FieldByName(QStringLiteral("vReader")).AsString());
    // The first tab carries the kind's name; ClearData restores the default caption.
    if (!kind.isEmpty())
        PageControl->setTabText(0, kind);
    refreshStatus();
    // Opening a stored notice records the current user as a reader.
    BtnReadClick();
}

void THR_NoticeFm::SaveMasterData()
{
    TModuleForm::SaveMasterData();
    DataSet &row = *DataSetMaster;
    row.FieldByName(QStringLiteral("vTopic")).SetValue(EditTopic->text());
    row.FieldByName(QStringLiteral("vKind")).SetValue(ComboboxKind->currentText());
    // A null date is stored as null rather than as a date value.
    row.FieldByName(QStringLiteral("dDate")).SetValue(dtpDatetime->IsNull() ? QVariant() : QVariant(dtpDatetime->Value()));
    row.FieldByName(QStringLiteral("vText")).SetValue(RichEditText->toPlainText());
    // An empty field is set to "0" so the edit shows the value stored; text that is not a number
    // also stores 0 through toInt.
    if (EditDays->text().trimmed().isEmpty())
        EditDays->setText(QStringLiteral("0"));
    row.FieldByName(QStringLiteral("iValidity")).SetValue(EditDays->text().trimmed().toInt());
    // Publisher, user name, limit days and sign flag are written only for a new notice; a stored
    // notice keeps the ones it was created with.
    if (!DocExists) {
        row.FieldByName(QStringLiteral("iUserNo")).SetValue(m_publisherNo);
        row.FieldByName(QStringLiteral("vUserName")).SetValue(TGlobal::GetInstance().CurrentUserName);
        row.FieldByName(QStringLiteral("iLimitDays")).SetValue(m_limitDays);
        row.FieldByName(QStringLiteral("bSign")).SetValue(m_signRequired);
    }
    row.FieldByName(QStringLiteral("bShare")).SetValue(CheckBoxShare->isChecked());
    row.FieldByName(QStringLiteral("vAllowedUsers")).SetValue(BtnEditvAllowedUsers->text());
}

void THR_NoticeFm::refreshStatus()
{
    const DataSet &row = *DataSetMaster;
    // Without a stored row the panels show only their labels.
    const bool stored = DocExists && !row.IsEmpty();
    SetStatusText(0, QStringLiteral("编号：") + (stored ? QString::number(DocNo) : QString()));
    SetStatusText(1, QStringLiteral("发布人：") + (stored ? row.FieldByName(QStringLiteral("vUserName")).AsString() : QString()));
    // The stored sign state is shown only when signing is required; otherwise a fixed text says it
    // is not.
    const bool sign = stored && row.FieldByName(QStringLiteral("bSign")).AsBoolean();
    SetStatusText(2, sign ? QStringLiteral("状态：") + row.FieldByName(QStringLiteral("vSignState")).AsString()
                          : QStringLiteral("状态：非必须审批"));
}

void THR_NoticeFm::BtnReadClick()
{
    if (!DocExists)
        return;
    // A user already in the list is not marked again.
    if (noticerules::hasReader(MemoRead->toPlainText(), UserName))
        return;
    // The stored list, not the one shown: readers who came meanwhile stay in it.
    MemoRead->setPlainText(noticerules::markReader(Connection(), DocNo, UserName));
}

void THR_NoticeFm::BtnSignClick()
{
    // Signing needs a saved notice that is not being edited.
    if (!DocExists || IsEditing()) {
        Dialogs::instance().information(QStringLiteral("请先保存单据！"));
        return;
    }
    const DataSet &row = *DataSetMaster;
    THR_NoticeSignFm dialog(this);
    dialog.setup(row.FieldByName(QStringLiteral("vKind")).AsString(), row.FieldByName(QStringLiteral("vTopic")).AsString(),
                 DocNo, row.FieldByName(QStringLiteral("vSignState")).AsString(),
                 row.FieldByName(QStringLiteral("vNotion")).AsString(),
                 row.FieldByName(QStringLiteral("vSigner")).AsString(),
                 row.FieldByName(QStringLiteral("dSignDate")).AsString().left(10));
    // A rejected dialog writes nothing, and that includes OK pressed with no change, which the
    // dialog turns into a reject.
    if (Dialogs::instance().execModal(dialog) != QDialog::Accepted)
        return;
    // The verdict is posted to the master row and then saved straight to MasterTable by MasterKey,
    // outside the form's own save.
    DataSetMaster->Edit();
    DataSetMaster->FieldByName(QStringLiteral("vSignState")).SetValue(dialog.NewState());
    DataSetMaster->FieldByName(QStringLiteral("vSigner")).SetValue(dialog.Signer());
    DataSetMaster->FieldByName(QStringLiteral("dSignDate")).SetValue(dialog.SignTime());
    DataSetMaster->FieldByName(QStringLiteral("vNotion")).SetValue(dialog.Opinion());
    DataSetMaster->Post();
    try {
        Connection().SaveDataSet(*DataSetMaster, MasterTable, MasterKey);
    } catch (...) {
        // Show what is stored, not a verdict that never reached the database.
        RefreshData();
        // The rethrow comes after the row is reloaded, so the error still reaches the caller.
        refreshStatus();
        throw;
    }
    refreshStatus();
}

} // namespace tavro
