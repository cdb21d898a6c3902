#pragma once

#include "basalt/applinkform.h"

class QLineEdit;

namespace tavro {

// "修改密码": the signed-in user changes his own password; the old one is required. Every
// signed-in user may open it (app://ChangePassword).
class ChangePasswordForm : public TApplinkForm {
    Q_OBJECT
public:
    static constexpr const char *Applink = "ChangePassword";

    explicit ChangePasswordForm(QWidget *parent = nullptr);

private:
    void change();
    void clearAll();

    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_again;
};

} // namespace tavro
