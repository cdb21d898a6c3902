#pragma once

#include "basalt/services.h"

#include <QSet>
#include <QString>

namespace tavro {

class IConnection;

// Checks a login against Sys_User and hands the signed-in user to the framework.
class SignIn {
public:
    static constexpr const char *FailedText = "用户名或密码错误";

    struct User {
        int number = 0; // iNo
        SessionInfo session;
        QSet<QString> rights; // menu paths of Sys_Right for the login and its groups
    };

    // True when login names an enabled user whose stored hash matches password. Database
    // failures throw DbError.
    static bool check(IConnection &connection, const QString &login, const QString &password, User &user);

    // Fills TGlobal (user, groups, department, default connection, client folder) and the
    // services' session and rights.
    static void apply(const User &user, IConnection &connection, const QString &clientDir, HostServices &services);
};

} // namespace tavro
