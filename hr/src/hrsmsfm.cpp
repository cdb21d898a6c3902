/*
 * Runs a dialog that sends one text message to a list of mobile numbers. The numbers are typed one
 * per line in the left memo and the text in the right memo, and each edit refreshes the counters
 * under the text. The character limit is read from the SMSCharControl option once, at
 * construction. Send checks both memos and that limit, then picks a delivery path from the SMSType
 * option (default "DB"). It splits the numbers into batches, sends them, reports the outcome, and
 * locks Send once anything was submitted. New clears both memos and unlocks Send again.
 */
#include "tavro/hr/hrsmsfm.h"

#include "tavro/hr/hrclient.h"
#include "tavro/hr/smssender.h"

#include "basalt/clientutils.h"
#include "basalt/dberror.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/guardedconnect.h"
#include "tavro/frame/applink.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavro {

namespace {

// The lines of a memo as a list control counts them: a final line break ends the last line
// rather than starting another.
QStringList memoLines(const QPlainTextEdit *memo)
{
    QString text = memo->toPlainText();
    if (text.isEmpty())
        return {};
    // Without the chop, "a\nb\n" would give three lines instead of two. A memo holding only a line
    // break still yields one empty line, so it counts as one.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

} // namespace

// The window has a fixed size and can only be minimised or closed. The number list sits in a tab
// on the left side. The limit is read inside guarded so a failing option read does not stop
// construction.
THR_SMSFm::THR_SMSFm(QWidget *parent)
    : TApplinkForm(parent)
{
    setObjectName(QStringLiteral("THR_SMSFm"));
    setWindowTitle(QStringLiteral("手机短信"));
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(661, 460);

    auto *layout = new QHBoxLayout(this);
    PageControlMobile = new QTabWidget(this);
    PageControlMobile->setObjectName(QStringLiteral("PageControlMobile"));
    PageControlMobile->setTabPosition(QTabWidget::West);
    TabSheetMobile = new QWidget(PageControlMobile);
    TabSheetMobile->setObjectName(QStringLiteral("TabSheetMobile"));
    auto *mobileLayout = new QVBoxLayout(TabSheetMobile);
    MemoMobile = new QPlainTextEdit(TabSheetMobile);
    MemoMobile->setObjectName(QStringLiteral("MemoMobile"));
    MemoMobile->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mobileLayout->addWidget(MemoMobile);
    PageControlMobile->addTab(TabSheetMobile, QStringLiteral("手机号码"));
    PageControlMobile->setFixedWidth(200);
    layout->addWidget(PageControlMobile);

    auto *right = new QGridLayout;
    RzLabel1 = new QLabel(QStringLiteral("短信内容："), this);
    RzLabel1->setObjectName(QStringLiteral("RzLabel1"));
    right->addWidget(RzLabel1, 0, 0, 1, 3);
    EditText = new QPlainTextEdit(this);
    EditText->setObjectName(QStringLiteral("EditText"));
    EditText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    right->addWidget(EditText, 1, 0, 1, 3);
    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    LabelMobileCount = label("LabelMobileCount", QStringLiteral("发送条数：0"));
    LabelCharCount = label("LabelCharCount", QStringLiteral("实际字数：0"));
    LabelWideCount = label("LabelWideCount", QStringLiteral("计算字数：0"));
    right->addWidget(LabelMobileCount, 2, 0);
    right->addWidget(LabelCharCount, 2, 1);
    right->addWidget(LabelWideCount, 2, 2);
    auto *buttons = new QHBoxLayout;
    auto button = [this, buttons](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch();
    BtnNew = button("BtnNew", QStringLiteral("新任务"));
    BtnConfirm = button("BtnConfirm", QStringLiteral("发送"));
    BtnConfirm->setDefault(true);
    BtnClose = button("BtnClose", QStringLiteral("关闭"));
    right->addLayout(buttons, 3, 0, 1, 3);
    layout->addLayout(right, 1);

    connectGuarded(EditText, &QPlainTextEdit::textChanged, this, &THR_SMSFm::EditTextKeyUp);
    connectGuarded(MemoMobile, &QPlainTextEdit::textChanged, this, &THR_SMSFm::MemoMobileKeyUp);
    connectGuarded(BtnNew, &QPushButton::clicked, this, &THR_SMSFm::BtnNewClick);
    connectGuarded(BtnConfirm, &QPushButton::clicked, this, &THR_SMSFm::BtnConfirmClick);
    connectGuarded(BtnClose, &QPushButton::clicked, this, &THR_SMSFm::BtnCloseClick);
    guarded([this] { readLimit(); });
}

IConnection *THR_SMSFm::GetConnection()
{
    return THRClient::connection();
}

IServicesInterface *THR_SMSFm::GetService()
{
    return THRClient::services();
}

void THR_SMSFm::readLimit()
{
    // Reset first, so every early return leaves the limit at 0.
    m_limit = 0;
    if (!GetConnection())
        return;
    // A blank or whitespace-only option returns with no message, while text that is not an integer
    // warns before returning.
    const QString option = TClientUtils::GetOptionValue(*GetConnection(), QStringLiteral("SMSCharControl")).trimmed();
    if (option.isEmpty())
        return;
    bool ok = false;
    const int limit = option.toInt(&ok);
    if (!ok) {
        Dialogs::instance().warning(QStringLiteral("“%1”不是有效的整数").arg(option));
        return;
    }
    m_limit = limit;
}

// The base class handles the parameters first. A non-empty vMobile or vText then replaces that
// memo's content, and an empty one leaves it untouched.
void THR_SMSFm::ApplinkInit(const QString &params, bool &show)
{
    TApplinkForm::ApplinkInit(params, show);
    const ApplinkParams p(params);
    if (const QString mobiles = p.value(QStringLiteral("vMobile")); !mobiles.isEmpty())
        MemoMobile->setPlainText(mobiles);
    if (const QString text = p.value(QStringLiteral("vText")); !text.isEmpty())
        EditText->setPlainText(text);
}

void THR_SMSFm::EditTextKeyUp()
{
    const QString text = EditText->toPlainText();
    // Two counts of the same text, both from the sms rules: the characters as typed and the length
    // as the limit check measures it.
    LabelCharCount->setText(QStringLiteral("实际字数：%1").arg(sms::actualLength(text)));
    LabelWideCount->setText(QStringLiteral("计算字数：%1").arg(sms::computedLength(text)));
}

// Counts lines the way memoLines does, so a trailing line break adds no extra number.
void THR_SMSFm::MemoMobileKeyUp()
{
    LabelMobileCount->setText(QStringLiteral("发送条数：%1").arg(memoLines(MemoMobile).size()));
}

void THR_SMSFm::BtnNewClick()
{
    MemoMobile->clear();
    EditText->clear();
    // The counters are refreshed directly so they read 0 at once.
    EditTextKeyUp();
    MemoMobileKeyUp();
    // Undoes the lock that a previous send may have set.
    BtnConfirm->setEnabled(true);
}

void THR_SMSFm::BtnConfirmClick()
{
    if (MemoMobile->toPlainText().trimmed().isEmpty()) {
        Dialogs::instance().inputError(QStringLiteral("未输入手机号码！"));
        MemoMobile->setFocus();
        return;
    }
    const QString text = EditText->toPlainText();
    if (text.trimmed().isEmpty()) {
        Dialogs::instance().inputError(QStringLiteral("未输入发送内容！"));
        EditText->setFocus();
        return;
    }
    // The limit is compared with the computed length, not the typed one. For example, with a limit
    // of 70, a text whose computed length is 71 is rejected even if it has fewer characters as
    // typed.
    if (sms::computedLength(text) > m_limit) {
        Dialogs::instance().inputError(QStringLiteral("计算字数超过上限：%1").arg(m_limit));
        EditText->setFocus();
        return;
    }
    IConnection *connection = GetConnection();
    if (!connection)
        throw DbError(QStringLiteral("没有数据库连接"));
    // The path is read from the option on every send, so a change to SMSType takes effect without
    // reopening the form.
    const sms::Path path = sms::pathOf(TClientUtils::GetOptionValue(*connection, QStringLiteral("SMSType"), QStringLiteral("DB")));
    // The numbers go in batches from the memo lines. The outcome's submitted count decides the
    // Send lock below.
    const sms::Outcome outcome = sms::send(*connection, path, text, sms::batches(memoLines(MemoMobile)),
                                           TClientUtils::GetCurrentUserCode(connection));
    if (outcome.failed())
        Dialogs::instance().warning(sms::report(outcome));
    else
        Dialogs::instance().information(sms::report(outcome));
    // Sending again would repeat what already went out; a batch that failed before anything
    // went out may be tried again.
    if (outcome.submitted > 0)
        BtnConfirm->setEnabled(false);
}

// Under a host the form is handed back to the services to release; without one it simply closes.
void THR_SMSFm::BtnCloseClick()
{
    if (IServicesInterface *services = GetService())
        services->ReleaseForm(static_cast<IModuleForm *>(this));
    else
        close();
}

} // namespace tavro
