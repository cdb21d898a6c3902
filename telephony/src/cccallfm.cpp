/*
 * Drives the phone-assistant window. ApplinkInit fills the number list from the link's "Phone"
 * parameter, reads the user's seat row, and logs the seat in unless the client variable
 * "DialoraState" already holds LoginState. Call and Hang up then alternate, each enabling the
 * other. A link carrying "CallID" instead fetches and opens that call's recording without showing
 * the form. Every request goes through sendLogged, which writes the masked address and any
 * transport error to MemoRes and runs the send on AsideSender, so closeEvent refuses to close
 * while a request is out.
 */
#include "tavro/telephony/cccallfm.h"
#include "tavro/telephony/ccclient.h"

#include "basalt/clientutils.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/guardedconnect.h"
#include "basalt/shell.h"
#include "tavro/frame/applink.h"
#include "tavro/net/maskedurl.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tavro {

namespace {

// Captions to which the reply's caller and called numbers are appended after a call is placed.
const QString SeatPhoneCaption = QStringLiteral("接听话机：");
const QString OutPhoneCaption = QStringLiteral("去电号码：");
// Names of variables kept through TCCClient::setVariable and variable; VarState holding LoginState
// is what skips the seat login on a later opening.
const QString VarCallId = QStringLiteral("CallID");
const QString VarState = QStringLiteral("DialoraState");

// Only web addresses go to the desktop: a reply must not make the client open local files or
// start programs.
bool isWebAddress(const QString &address)
{
    // StrictMode rejects malformed addresses instead of repairing them; a file: or other scheme,
    // or an address without a host, is refused.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QToolButton *toolButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Both buttons start disabled: the login enables Call, and a placed call swaps it for Hang up.
    b->setEnabled(false);
    return b;
}

} // namespace

TCCCallFm::TCCCallFm(QWidget *parent)
    : TApplinkForm(parent)
{
    setObjectName(QStringLiteral("TCCCallFm"));
    setWindowTitle(QStringLiteral("Tavro 电话助手"));
    buildControls();
    // Runs from the constructor, so the service has its settings before any ApplinkInit call.
    FormCreate();
}

TCCCallFm::~TCCCallFm() = default;

void TCCCallFm::buildControls()
{
    auto *layout = new QVBoxLayout(this);

    auto *captionPanel = new QFrame(this);
    captionPanel->setObjectName(QStringLiteral("PanelCaption"));
    captionPanel->setFrameShape(QFrame::StyledPanel);
    auto *captionLayout = new QHBoxLayout(captionPanel);
    LabelStatus = new QLabel(QStringLiteral("状态"), captionPanel);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    captionLayout->addWidget(LabelStatus);
    layout->addWidget(captionPanel);

    Label1 = new QLabel(QStringLiteral("选择呼叫号码："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(Label1);
    ListboxPhone = new QListWidget(this);
    ListboxPhone->setObjectName(QStringLiteral("ListboxPhone"));
    ListboxPhone->setMaximumHeight(90);
    layout->addWidget(ListboxPhone);
    connect(ListboxPhone, &QListWidget::itemClicked, this, [this] { ListboxPhoneClick(); });

    auto *toolBar = new QHBoxLayout;
    W7BtnCall = toolButton(this, "W7BtnCall", QStringLiteral("拨打"));
    W7BtnHook = toolButton(this, "W7BtnHook", QStringLiteral("挂机"));
    toolBar->addWidget(W7BtnCall);
    toolBar->addWidget(W7BtnHook);
    toolBar->addStretch();
    layout->addLayout(toolBar);
    connectGuarded(W7BtnCall, &QToolButton::clicked, this, &TCCCallFm::W7BtnCallClick);
    connectGuarded(W7BtnHook, &QToolButton::clicked, this, &TCCCallFm::W7BtnHookClick);

    Label2 = new QLabel(QStringLiteral("服务器反馈："), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    layout->addWidget(Label2);
    MemoRes = new QPlainTextEdit(this);
    MemoRes->setObjectName(QStringLiteral("MemoRes"));
    MemoRes->setReadOnly(true);
    MemoRes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(MemoRes, 1);

    auto *infoBar = new QFrame(this);
    infoBar->setObjectName(QStringLiteral("InfoBar"));
    infoBar->setFrameShape(QFrame::StyledPanel);
    auto *infoLayout = new QHBoxLayout(infoBar);
    LabelSeatPhone = new QLabel(SeatPhoneCaption, infoBar);
    LabelSeatPhone->setObjectName(QStringLiteral("LabelSeatPhone"));
    LabelOutPhone = new QLabel(OutPhoneCaption, infoBar);
    LabelOutPhone->setObjectName(QStringLiteral("LabelOutPhone"));
    infoLayout->addWidget(LabelSeatPhone);
    infoLayout->addWidget(LabelOutPhone);
    layout->addWidget(infoBar);
    resize(420, 380);
}

void TCCCallFm::FormCreate()
{
    m_service.setIni(TCCClient::settings(QStringLiteral("Dialora.ini")));
    // Clears any call id left from an earlier form.
    TCCClient::setVariable(VarCallId, QString());
}

void TCCCallFm::ApplinkInit(const QString &params, bool &show)
{
    const ApplinkParams p(params);
    // An empty CallID means an ordinary call session; a non-empty one switches to recording
    // playback below.
    m_requestedCallId = p.value(QStringLiteral("CallID"));
    const QString phones = p.value(QStringLiteral("Phone"));

    ListboxPhone->clear();
    // An empty parameter leaves the list empty rather than adding one blank entry; "a,b" gives two
    // entries, each taken as given.
    if (!phones.isEmpty())
        ListboxPhone->addItems(phones.split(QLatin1Char(',')));
    // Loaded before the login below, which signs with m_seatPhone.
    loadSeat();

    // Preselects the first number so Call works without a click.
    if (ListboxPhone->count() > 0) {
        ListboxPhone->setCurrentRow(0);
        ListboxPhoneClick();
    }

    // Logs in once per client run: after a success VarState holds LoginState, and later openings
    // just show the message for reply "0" and enable Call.
    if (TCCClient::variable(VarState).toString() != LoginState) {
        loginSeat();
    } else {
        LabelStatus->setText(m_service.replyMessage(QStringLiteral("UserloginResult"), DialoraReply(QStringLiteral("0"))));
        W7BtnCall->setEnabled(true);
    }

    if (!m_requestedCallId.isEmpty()) {
        playRecording(m_requestedCallId);
        // Playback needs no window, so the form is not shown.
        show = false;
    }
}

void TCCCallFm::loadSeat()
{
    m_seatPhone.clear();
    // Cleared first so a failed lookup leaves no number from an earlier opening.
    m_seatRow = nullptr;
    if (TCCClient::connection()) {
        // Seat rows name the system user by login (the user chooser stores the login); the
        // host keeps the login apart from the display name, so ask by the login when there is one.
        const QString login =
            TCCClient::CurrentUserCode().isEmpty() ? TCCClient::CurrentUserName() : TCCClient::CurrentUserCode();
        // Read again on every opening: an administrator may have changed the seat meanwhile.
        m_seatRow = TCCClient::dictDataset(QStringLiteral("DialoraUser"),
                                           QStringLiteral("SELECT * FROM Sys_DialoraUser WHERE vUserName = :UserName"),
                                           {{QStringLiteral("UserName"), login}}, true);
        // With several rows for the login only the first is used; with none, m_seatPhone stays
        // empty.
        if (m_seatRow && m_seatRow->RecordCount() > 0) {
            m_seatRow->First();
            m_seatPhone = m_seatRow->FieldByName(QStringLiteral("vTelNo")).AsString();
        }
    }
    // Settings are read again on each opening, so changes to Dialora.ini take effect without a new
    // form.
    m_service.setIni(TCCClient::settings(QStringLiteral("Dialora.ini")));
}

void TCCCallFm::ListboxPhoneClick()
{
    const QListWidgetItem *item = ListboxPhone->currentItem();
    // With no current item the number is emptied, which makes Call refuse with a message.
    m_numberToDial = item ? TClientUtils::ConvertPhone(QString(), m_service.settings().areaCode, item->text(), 0) : QString();
}

void TCCCallFm::log(const QString &line)
{
    MemoRes->appendPlainText(line);
}

bool TCCCallFm::sendLogged(const DialoraRequest &request, DialoraReply *reply)
{
    log(request.shownAddress);
    const bool ok = m_sender.send(this, m_service, request, reply);
    // Only transport failures are logged here; callers interpret and log the reply text.
    if (!ok)
        log(m_service.errorString());
    return ok;
}

void TCCCallFm::loginSeat()
{
    LabelStatus->setText(QStringLiteral("正在登录，请稍候……"));
    DialoraReply reply;
    // The send result is not checked: when reply stays empty, neither branch below runs and the
    // status keeps the waiting text.
    sendLogged(m_service.userLogin(m_seatPhone), &reply);
    // Only the reply "0" counts as logged in; any other text just shows its configured message.
    if (reply.isSuccess()) {
        TCCClient::setVariable(VarState, LoginState);
        W7BtnCall->setEnabled(true);
    }
    if (!reply.isEmpty())
        LabelStatus->setText(m_service.replyMessage(QStringLiteral("UserloginResult"), reply));
}

void TCCCallFm::W7BtnCallClick()
{
    if (m_numberToDial.isEmpty()) {
        Dialogs::instance().inputError(QStringLiteral("未选择呼叫号码！"));
        return;
    }
    DialoraReply reply;
    sendLogged(m_service.webcall(m_seatPhone, m_numberToDial, QDateTime::currentDateTime()), &reply);
    // An empty reply gives nothing to interpret; any transport error is already in the log.
    if (reply.isEmpty())
        return;
    if (reply.isErrorCode()) {
        log(m_service.replyMessage(QStringLiteral("WebcallResult"), reply));
        return;
    }
    // Any other reply is read as JSON; without "uqid" the call is taken as not placed and the
    // buttons stay as they are.
    const QString callId = reply.field(QStringLiteral("uqid"));
    if (callId.isEmpty())
        return;
    m_callId = callId;
    // Also published as the client variable VarCallId.
    TCCClient::setVariable(VarCallId, callId);
    log(QStringLiteral("CallID:") + callId);
    LabelSeatPhone->setText(SeatPhoneCaption + reply.field(QStringLiteral("svcaller")));
    LabelOutPhone->setText(OutPhoneCaption + reply.field(QStringLiteral("svcalled")));
    // Swaps the buttons so only Hang up is available while the call is up.
    W7BtnHook->setEnabled(true);
    W7BtnCall->setEnabled(false);
}

void TCCCallFm::W7BtnHookClick()
{
    DialoraReply reply;
    // Hang up is sent for the seat, not for the call id.
    sendLogged(m_service.hangup(m_seatPhone), &reply);
    if (reply.isEmpty())
        return;
    // Any non-empty reply, success or error code, re-enables Call; only an empty reply keeps Hang
    // up available.
    log(m_service.replyMessage(QStringLiteral("HangupResult"), reply));
    W7BtnHook->setEnabled(false);
    W7BtnCall->setEnabled(true);
}

void TCCCallFm::playRecording(const QString &callId)
{
    DialoraReply reply;
    sendLogged(m_service.record(callId), &reply);
    // The two codes this case knows get their own messages; other codes fall through and, having
    // no "svmixfilename" field, end silently.
    if (reply.text() == QLatin1String("-1")) {
        Dialogs::instance().information(QStringLiteral("无通话记录！"));
        return;
    }
    if (reply.text() == QLatin1String("-3")) {
        Dialogs::instance().information(QStringLiteral("参数有误！"));
        return;
    }
    if (reply.isEmpty())
        return;
    const QString fileName = reply.field(QStringLiteral("svmixfilename"));
    if (fileName.isEmpty())
        return;
    log(fileName);
    const QString address = m_service.playbackAddress(fileName);
    // Opens only an http or https address with a host that the shell accepts; otherwise the masked
    // address is logged and shown.
    if (!isWebAddress(address) || !Shell::instance().openDocument(address)) {
        const QString line = QStringLiteral("无法打开录音：") + net::maskedUrl(address);
        log(line);
        Dialogs::instance().warning(line);
    }
}

void TCCCallFm::closeEvent(QCloseEvent *event)
{
    // Ignored while a request is out, because the worker thread still uses m_service.
    if (m_sender.busy()) {
        event->ignore();
        return;
    }
    // Drops the settings and dataset pointers, both owned by the framework, before the base closes
    // the form.
    m_service.setIni(nullptr);
    m_seatRow = nullptr;
    TApplinkForm::closeEvent(event);
}

} // namespace tavro
