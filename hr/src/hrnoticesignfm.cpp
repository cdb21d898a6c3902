/*
 * Runs a modal approval dialog for one notice. setup fills the read-only kind, topic, number,
 * signer and date, and checks the radio whose caption equals the stored state. accept records the
 * chosen caption, the current user's code, the time and the opinion only when the state or the
 * opinion changed, and rejects otherwise. After an Accepted result, THR_NoticeFm reads NewState,
 * Signer, SignTime and Opinion, and the dialog takes its connection and services from THRClient.
 */
#include "tavro/hr/hrnoticesignfm.h"

#include "tavro/hr/hrclient.h"

#include "basalt/clientutils.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavro {

namespace {

// Every edit made here is display-only; only the opinion and the radios can be changed.
QLineEdit *readOnlyEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}

} // namespace

THR_NoticeSignFm::THR_NoticeSignFm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("THR_NoticeSignFm"));
    setWindowTitle(QStringLiteral("公告审批"));
    auto *layout = new QVBoxLayout(this);
    auto *fields = new QFormLayout;
    EditKind = readOnlyEdit(this, "EditKind");
    EditTopic = readOnlyEdit(this, "EditTopic");
    EditReceiptNo = readOnlyEdit(this, "EditReceiptNo");
    fields->addRow(QStringLiteral("类  别"), EditKind);
    fields->addRow(QStringLiteral("主  题"), EditTopic);
    fields->addRow(QStringLiteral("编  号"), EditReceiptNo);
    layout->addLayout(fields);

    auto *states = new QGroupBox(QStringLiteral("审批"), this);
    auto *stateLayout = new QHBoxLayout(states);
    // Captures states and stateLayout by reference, so it is meant only for use inside the
    // constructor.
    auto radio = [&](const char *name, const QString &caption) {
        auto *r = new QRadioButton(caption, states);
        r->setObjectName(QString::fromLatin1(name));
        stateLayout->addWidget(r);
        return r;
    };
    TeRadioButton1 = radio("TeRadioButton1", QStringLiteral("已确认"));
    TeRadioButton2 = radio("TeRadioButton2", QStringLiteral("未确认"));
    TeRadioButton3 = radio("TeRadioButton3", QStringLiteral("作废"));
    // The first choice is the default; setup may check another.
    TeRadioButton1->setChecked(true);
    layout->addWidget(states);

    auto *opinion = new QFormLayout;
    RichEditNotion = new QPlainTextEdit(this);
    RichEditNotion->setObjectName(QStringLiteral("RichEditNotion"));
    RichEditNotion->setMaximumHeight(100);
    opinion->addRow(QStringLiteral("意  见"), RichEditNotion);
    EditSigner = readOnlyEdit(this, "EditSigner");
    EditDate = readOnlyEdit(this, "EditDate");
    opinion->addRow(QStringLiteral("审批人"), EditSigner);
    opinion->addRow(QStringLiteral("审批日期"), EditDate);
    layout->addLayout(opinion);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    SpeedButtonOK = new QPushButton(QStringLiteral("确 定"), this);
    SpeedButtonOK->setObjectName(QStringLiteral("SpeedButtonOK"));
    SpeedButtonCancel = new QPushButton(QStringLiteral("取 消"), this);
    SpeedButtonCancel->setObjectName(QStringLiteral("SpeedButtonCancel"));
    buttons->addWidget(SpeedButtonOK);
    buttons->addWidget(SpeedButtonCancel);
    layout->addLayout(buttons);
    // OK goes to the overridden accept, which may reject instead of accepting.
    connect(SpeedButtonOK, &QPushButton::clicked, this, &THR_NoticeSignFm::accept);
    connect(SpeedButtonCancel, &QPushButton::clicked, this, &THR_NoticeSignFm::reject);
    resize(420, 330);
}

void THR_NoticeSignFm::setup(const QString &kind, const QString &topic, qint64 number, const QString &state,
                             const QString &opinion, const QString &signer, const QString &signDate)
{
    EditKind->setText(kind);
    EditTopic->setText(topic);
    EditReceiptNo->setText(QString::number(number));
    // A state that matches no caption, e.g. an empty one, leaves the first choice checked, so
    // pressing OK then counts as a change.
    for (QRadioButton *r : {TeRadioButton1, TeRadioButton2, TeRadioButton3})
        if (r->text() == state)
            r->setChecked(true);
    RichEditNotion->setPlainText(opinion);
    EditSigner->setText(signer);
    EditDate->setText(signDate);
    // Both values are kept so changed() can compare against what was shown at open.
    m_stateAtOpen = state;
    m_opinionAtOpen = opinion;
}

QString THR_NoticeSignFm::chosenState() const
{
    for (QRadioButton *r : {TeRadioButton1, TeRadioButton2, TeRadioButton3})
        if (r->isChecked())
            return r->text();
    // Empty only when no radio is checked; the three share one group box, so after the constructor
    // one stays checked.
    return QString();
}

bool THR_NoticeSignFm::changed() const
{
    return chosenState() != m_stateAtOpen || RichEditNotion->toPlainText() != m_opinionAtOpen;
}

void THR_NoticeSignFm::accept()
{
    // An unchanged dialog rejects, so the caller writes nothing.
    if (!changed()) {
        reject();
        return;
    }
    m_newState = chosenState();
    // Stored records name their user by login, as the notice rules compare them.
    m_signer = TClientUtils::GetCurrentUserCode(GetConnection());
    m_signTime = QDateTime::currentDateTime();
    m_opinion = RichEditNotion->toPlainText();
    QDialog::accept();
}

void THR_NoticeSignFm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus moves to the opinion once the dialog is shown, after the base handling.
    RichEditNotion->setFocus();
}

IConnection *THR_NoticeSignFm::GetConnection()
{
    return THRClient::connection();
}

IServicesInterface *THR_NoticeSignFm::GetService()
{
    return THRClient::services();
}

} // namespace tavro
