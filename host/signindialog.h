#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace tavro {

// "用户登录": user name and password, "登录" / "取消". The caller checks the login and shows
// the failure in the dialog with showFailure, so the user can try again.
class SignInDialog : public QDialog {
    Q_OBJECT
public:
    explicit SignInDialog(const QString &user, QWidget *parent = nullptr);

    QString user() const;
    QString password() const;
    void showFailure(const QString &text);

private:
    QLineEdit *m_user;
    QLineEdit *m_password;
    QLabel *m_message;
};

} // namespace tavro
