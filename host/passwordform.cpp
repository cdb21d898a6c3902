#include "passwordform.h"

#include "basalt/dberror.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/global.h"
#include "basalt/useraccounts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavro {

ChangePasswordForm::ChangePasswordForm(QWidget *parent) : TApplinkForm(parent)
{
    setObjectName(QStringLiteral("FmChangePassword"));
    setWindowTitle(QStringLiteral("修改密码"));
    const auto secret = [this](const char *name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setEchoMode(QLineEdit::Password);
        return edit;
    };
    m_old = secret("EditOldPassword");
    m_new = secret("EditNewPassword");
    m_again = secret("EditConfirmPassword");
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("原密码"), m_old);
    form->addRow(QStringLiteral("新密码"), m_new);
    form->addRow(QStringLiteral("确认新密码"), m_again);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("关闭"), this);
    cancel->setObjectName(QStringLiteral("BtnClose"));
    connect(ok, &QPushButton::clicked, this, [this] { guarded([this] { change(); }); });
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addStretch();
}

void ChangePasswordForm::clearAll()
{
    for (QLineEdit *edit : {m_old, m_new, m_again})
        edit->clear();
}

void ChangePasswordForm::change()
{
    TGlobal &g = TGlobal::GetInstance();
    if (!g.DefaultConnection || g.session().userCode.isEmpty())
        throw DbError(QStringLiteral("没有登录的用户"));
    if (m_new->text().isEmpty()) {
        Dialogs::instance().warning(QStringLiteral("新密码不能为空"));
        m_new->setFocus();
        return;
    }
    if (m_new->text() != m_again->text()) {
        Dialogs::instance().warning(QStringLiteral("两次输入的新密码不一致"));
        m_again->clear();
        m_again->setFocus();
        return;
    }
    const bool changed = UserAccounts(*g.DefaultConnection).changeOwnPassword(g.session().userCode, m_old->text(), m_new->text());
    if (!changed) {
        clearAll();
        Dialogs::instance().warning(QStringLiteral("原密码不正确"));
        m_old->setFocus();
        return;
    }
    clearAll();
    Dialogs::instance().information(QStringLiteral("密码已修改，下次登录时请使用新密码"));
}

} // namespace tavro
