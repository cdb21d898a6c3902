/*
 * Lets an administrator keep seat rows in step with the telephony service. Register or Change
 * sends addUser or editUser; only a success ticks "已注册" and saves the row. Unregister sends
 * deleteUser, and on success clears the tick and saves. The Register button's caption follows the
 * loaded row's bRegistered field, which also decides whether the next click sends a change or a
 * registration. Each request goes through sendRequest, which puts the masked address into EditURL
 * (hidden until Ctrl+U) and runs the send on AsideSender; closing waits until it is done.
 */
#include "tavro/telephony/ccuserfm.h"

#include "tavro/telephony/ccclient.h"

#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/guardedconnect.h"
#include "basalt/widgets/buttonedit.h"
#include "basalt/widgets/searchdlg.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tavro {

namespace {

const QString CaptionRegister = QStringLiteral("注册");
const QString CaptionChange = QStringLiteral("修改");

// Text before the first '|', or the whole text when there is none; "jdoe|John" gives "jdoe".
QString beforeBar(const QString &text)
{
    return text.section(QLatin1Char('|'), 0, 0);
}

} // namespace

TCCUserFm::TCCUserFm(QWidget *parent)
    : TModuleForm(parent)
{
    setObjectName(QStringLiteral("TCCUserFm"));
    setWindowTitle(QStringLiteral("呼叫中心用户管理"));
    buildControls();
}

TCCUserFm::~TCCUserFm() = default;

void TCCUserFm::buildControls()
{
    auto *grid = new QGridLayout(TabSheetBase);
    // Names each control and records in its "column" property the field name it stands for.
    auto bind = [](QWidget *w, const char *name, const char *column) {
        w->setObjectName(QString::fromLatin1(name));
        w->setProperty("column", QString::fromLatin1(column));
        return w;
    };
    int row = 0;
    auto addRow = [&](const QString &label, QWidget *w) {
        grid->addWidget(new QLabel(label, TabSheetBase), row, 0);
        grid->addWidget(w, row++, 1);
    };

    btnEditvUserName = new TButtonEdit(TabSheetBase);
    btnEditvUserName->setProperty("buttonClick", QStringLiteral("btnEditvUserNameButtonClick"));
    connectGuarded(btnEditvUserName, &TButtonEdit::ButtonClick, this, &TCCUserFm::btnEditvUserNameButtonClick);
    addRow(QStringLiteral("系统用户"), bind(btnEditvUserName, "btnEditvUserName", "vUserName"));
    EditCUserName = new QLineEdit(TabSheetBase);
    addRow(QStringLiteral("座席名(英文)"), bind(EditCUserName, "EditCUserName", "CUserName"));
    EditvTelNo = new QLineEdit(TabSheetBase);
    addRow(QStringLiteral("绑定号码"), bind(EditvTelNo, "EditvTelNo", "vTelNo"));

    GroupUserType = new QGroupBox(QStringLiteral("用户类型"), TabSheetBase);
    bind(GroupUserType, "GroupUserType", "vUserType");
    auto *types = new QHBoxLayout(GroupUserType);
    RadioUserType1 = new QRadioButton(QStringLiteral("座席"), GroupUserType);
    RadioUserType2 = new QRadioButton(QStringLiteral("班长"), GroupUserType);
    // The tags 4 and 5 are what selectedUserType sends to the service as the user type.
    for (auto [radio, name, tag] : {std::tuple{RadioUserType1, "RadioUserType1", 4}, std::tuple{RadioUserType2, "RadioUserType2", 5}}) {
        radio->setObjectName(QString::fromLatin1(name));
        radio->setProperty("Tag", tag);
        radio->setProperty("value", QString::number(tag)); // stored in vUserType
        types->addWidget(radio);
    }
    grid->addWidget(GroupUserType, row++, 0, 1, 2);

    CheckRecording = new QCheckBox(QStringLiteral("录音"), TabSheetBase);
    grid->addWidget(bind(CheckRecording, "CheckRecording", "bRecording"), row++, 1);
    CheckReg = new QCheckBox(QStringLiteral("已注册"), TabSheetBase);
    // NoFocus, together with ControlEditState disabling the box, keeps it display-only.
    CheckReg->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(bind(CheckReg, "CheckReg", "bRegistered"), row++, 1);

    auto *buttons = new QHBoxLayout;
    bitbtnAddUser = new QPushButton(CaptionRegister, TabSheetBase);
    bitbtnAddUser->setObjectName(QStringLiteral("bitbtnAddUser"));
    BitBtnCheckUser = new QPushButton(QStringLiteral("查询座席"), TabSheetBase);
    BitBtnCheckUser->setObjectName(QStringLiteral("BitBtnCheckUser"));
    BitBtnDeleteUser = new QPushButton(QStringLiteral("注销"), TabSheetBase);
    BitBtnDeleteUser->setObjectName(QStringLiteral("BitBtnDeleteUser"));
    for (QPushButton *b : {bitbtnAddUser, BitBtnCheckUser, BitBtnDeleteUser})
        buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, row++, 0, 1, 2);
    connectGuarded(bitbtnAddUser, &QPushButton::clicked, this, &TCCUserFm::bitbtnAddUserClick);
    connectGuarded(BitBtnCheckUser, &QPushButton::clicked, this, &TCCUserFm::BitBtnCheckUserClick);
    connectGuarded(BitBtnDeleteUser, &QPushButton::clicked, this, &TCCUserFm::BitBtnDeleteUserClick);

    // The label and the address field stay hidden until actShowURL toggles them.
    LblURL = new QLabel(QStringLiteral("正在注册"), TabSheetBase);
    LblURL->setObjectName(QStringLiteral("LblURL"));
    LblURL->setVisible(false);
    EditURL = new QLineEdit(TabSheetBase);
    EditURL->setObjectName(QStringLiteral("EditURL"));
    EditURL->setReadOnly(true);
    EditURL->setVisible(false);
    grid->addWidget(LblURL, row, 0);
    grid->addWidget(EditURL, row++, 1);
    grid->setRowStretch(row, 1);

    actShowURL = new QAction(QStringLiteral("actShowURL"), this);
    actShowURL->setObjectName(QStringLiteral("actShowURL"));
    actShowURL->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    // WindowShortcut lets Ctrl+U fire from anywhere in this form's window.
    actShowURL->setShortcutContext(Qt::WindowShortcut);
    addAction(actShowURL);
    connect(actShowURL, &QAction::triggered, this, &TCCUserFm::actShowURLExecute);
}

void TCCUserFm::InitTBField()
{
    // Set before the base class's InitTBField runs.
    MenuPath = QStringLiteral("呼叫中心.用户管理");
    DocKind = QStringLiteral("呼叫中心用户管理");
    TWListEditFm::InitTBField();
}

void TCCUserFm::InitPageData()
{
    TWListEditFm::InitPageData();
    // The base's copy button is hidden when it exists.
    if (BtnCopy)
        BtnCopy->setVisible(false);
    // Settings are read after the base has set up the page.
    m_service.setIni(TCCClient::settings(QStringLiteral("Dialora.ini")));
}

bool TCCUserFm::CheckCanDelete()
{
    // Reads the check box rather than the dataset, so the row is judged by what the panel shows.
    if (CheckReg->isChecked()) {
        Dialogs::instance().warning(QStringLiteral("不能直接删除已注册坐席，请先注销！"));
        return false;
    }
    return true;
}

bool TCCUserFm::CheckInputData()
{
    // Checked in this order; the first blank field gets the message and the focus, so one error
    // shows per try.
    const std::pair<QLineEdit *, const char *> required[] = {
        {btnEditvUserName, "系统用户尚未选定！"},
        {EditvTelNo, "绑定号码尚未填写！"},
        {EditCUserName, "座席名尚未填写！"},
    };
    for (const auto &[edit, message] : required) {
        // Trimmed, so a field holding only spaces counts as blank.
        if (edit->text().trimmed().isEmpty()) {
            Dialogs::instance().inputError(QString::fromUtf8(message));
            edit->setFocus();
            return false;
        }
    }
    return true;
}

void TCCUserFm::DoAdd()
{
    TWListEditFm::DoAdd();
    // A new row starts with recording on and seat type 4.
    bitbtnAddUser->setText(CaptionRegister);
    CheckRecording->setChecked(true);
    RadioUserType1->setChecked(true);
}

void TCCUserFm::ReadMasterData()
{
    TWListEditFm::ReadMasterData();
    // The caption follows the stored bRegistered value of the row just read.
    bitbtnAddUser->setText(masterRowRegistered() ? CaptionChange : CaptionRegister);
}

void TCCUserFm::SaveMasterData()
{
    // The service knows the seat by the trimmed number and name it was sent; the phone assistant
    // later signs with the stored number, so the row must hold exactly those.
    for (QLineEdit *edit : {EditvTelNo, EditCUserName})
        edit->setText(edit->text().trimmed());
    TWListEditFm::SaveMasterData();
}

void TCCUserFm::ControlEditState(bool readOnly)
{
    TWListEditFm::ControlEditState(readOnly);
    // Only the service's answer sets "已注册"; nobody ticks it by hand.
    CheckReg->setEnabled(false);
}

void TCCUserFm::closeEvent(QCloseEvent *event)
{
    if (m_sender.busy()) {
        event->ignore();
        return;
    }
    TWListEditFm::closeEvent(event);
    // Settings are dropped only when the base accepted the close, so a cancelled close keeps the
    // form usable.
    if (event->isAccepted())
        m_service.setIni(nullptr);
}

bool TCCUserFm::masterRowRegistered() const
{
    // False for a missing or empty dataset, so a new document counts as unregistered.
    return DataSetMaster && !DataSetMaster->IsEmpty()
        && DataSetMaster->FieldByName(QStringLiteral("bRegistered")).AsBoolean();
}

int TCCUserFm::selectedUserType() const
{
    if (RadioUserType1->isChecked())
        return RadioUserType1->property("Tag").toInt();
    if (RadioUserType2->isChecked())
        return RadioUserType2->property("Tag").toInt();
    // Returns 0 when neither button is checked.
    return 0;
}

bool TCCUserFm::sendRequest(const DialoraRequest &request, DialoraReply *reply)
{
    // The shown address is written before sending, so it stays visible while the form is disabled.
    EditURL->setText(request.shownAddress);
    return m_sender.send(this, m_service, request, reply);
}

void TCCUserFm::btnEditvUserNameButtonClick()
{
    QString text = beforeBar(btnEditvUserName->text());
    // GetUsers edits text in place; the field changes only when a user was picked and the result
    // is not empty.
    if (TUtils_SearchDlg::GetUsers(this, false, text) && !text.isEmpty())
        btnEditvUserName->setText(beforeBar(text));
}

void TCCUserFm::bitbtnAddUserClick()
{
    if (!CheckInputData())
        return;
    const QString telNo = EditvTelNo->text().trimmed();
    const QString seatName = EditCUserName->text().trimmed();
    // A change needs both a stored document and its stored registration; an unsaved row, or one
    // stored unregistered, is sent as a new registration.
    const bool change = DocExists && masterRowRegistered();
    const DialoraRequest request = change ? m_service.editUser(telNo, seatName, selectedUserType())
                                          : m_service.addUser(seatName, telNo, selectedUserType(), CheckRecording->isChecked());
    DialoraReply reply;
    // A failed send or an empty reply returns without a dialog.
    if (!sendRequest(request, &reply) || reply.isEmpty())
        return;
    // The configured message is shown for error codes as well as for success.
    Dialogs::instance().information(
        m_service.replyMessage(change ? QStringLiteral("EditUserResult") : QStringLiteral("AddUserResult"), reply));
    if (!reply.isSuccess())
        return;
    // Tick, then save, then caption: DoSave writes the ticked bRegistered, so the next click sends
    // a change.
    CheckReg->setChecked(true);
    DoSave();
    bitbtnAddUser->setText(CaptionChange);
}

void TCCUserFm::BitBtnCheckUserClick()
{
    if (!CheckInputData())
        return;
    DialoraReply reply;
    // Only the bound number is sent, but CheckInputData first requires all three fields.
    if (!sendRequest(m_service.checkUser(EditvTelNo->text().trimmed()), &reply)) {
        Dialogs::instance().warning(m_service.errorString());
        return;
    }
    if (reply.isEmpty())
        return;
    // Any reply not starting with '-' is read as JSON for "userName"; the reply "0" yields an
    // empty name.
    if (reply.isErrorCode())
        Dialogs::instance().information(m_service.replyMessage(QStringLiteral("CheckUserResult"), reply));
    else
        Dialogs::instance().information(QStringLiteral("座席名：") + reply.field(QStringLiteral("userName")));
}

void TCCUserFm::BitBtnDeleteUserClick()
{
    if (!CheckInputData())
        return;
    DialoraReply reply;
    // A failed send shows its error and falls through; the steps below act only on the reply text.
    if (!sendRequest(m_service.deleteUser(EditvTelNo->text().trimmed()), &reply))
        Dialogs::instance().warning(m_service.errorString());
    // Only "0" clears the tick and saves, after which CheckCanDelete lets the row be deleted.
    if (reply.isSuccess()) {
        CheckReg->setChecked(false);
        DoSave();
        bitbtnAddUser->setText(CaptionRegister);
    }
    if (!reply.isEmpty())
        Dialogs::instance().information(m_service.replyMessage(QStringLiteral("DeleteUserResult"), reply));
}

void TCCUserFm::actShowURLExecute()
{
    // Toggles both widgets together: each is shown when hidden and hidden when shown.
    LblURL->setVisible(LblURL->isHidden());
    EditURL->setVisible(EditURL->isHidden());
}

} // namespace tavro
