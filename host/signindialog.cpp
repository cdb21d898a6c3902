/*
 * Builds the sign-in dialog: a user field, a masked password field, a hidden error label and two
 * buttons. The buttons only accept or reject; the caller reads user() and password() and, on
 * failure, calls showFailure() and shows the dialog again.
 */
#include "signindialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavro {

SignInDialog::SignInDialog(const QString &user, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SignInDialog"));
    setWindowTitle(QStringLiteral("用户登录"));
    // Prefilled with the login given by the caller; focus goes to the password when one is given.
    m_user = new QLineEdit(user, this);
    m_user->setObjectName(QStringLiteral("EditUser"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("EditPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("LabelMessage"));
    m_message->setStyleSheet(QStringLiteral("color: #c0392b"));
    m_message->hide();

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户名"), m_user);
    form->addRow(QStringLiteral("密码"), m_password);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *login = buttons->addButton(QStringLiteral("登录"), QDialogButtonBox::AcceptRole);
    login->setObjectName(QStringLiteral("BtnLogin"));
    // Pressing Enter in either field signs in.
    login->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    (user.isEmpty() ? m_user : m_password)->setFocus();
}

QString SignInDialog::user() const
{
    // Surrounding spaces are dropped from the user name but kept in the password.
    return m_user->text().trimmed();
}

QString SignInDialog::password() const
{
    return m_password->text();
}

void SignInDialog::showFailure(const QString &text)
{
    m_message->setText(text);
    m_message->show();
    // After a failure the password is cleared and focused for the next try, while the user name
    // stays.
    m_password->clear();
    m_password->setFocus();
}

} // namespace tavro
