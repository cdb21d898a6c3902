#pragma once

#include "basalt/services.h"

#include <QSet>
#include <QString>

#include <functional>
#include <future>
#include <memory>

namespace tavro {

class DataSet;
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

    // check() in two halves. Comparing the password with its stored hash is meant to be slow (the
    // hash's cost makes guessing expensive); the constructor reads the user's row and starts that
    // comparison on a worker thread, so the caller can go on with work that needs neither the
    // user nor the connection, and finish() waits for the result. Database failures throw DbError.
    class Attempt {
    public:
        Attempt(IConnection &connection, const QString &login, const QString &password);
        // A sign-in token in place of login and password: the user is the token's. A wrong
        // secret counts against that user as a wrong password does.
        struct Token {
            QString text;
        };
        Attempt(IConnection &connection, const Token &token);
        ~Attempt();
        Attempt(const Attempt &) = delete;
        Attempt &operator=(const Attempt &) = delete;

        // As check(): notes the sign-in against the user and fills user when the password matched.
        bool finish(User &user);

    private:
        // Reads login's row and compares on a worker thread; matches gets the stored password hash.
        void start(const QString &login, std::function<bool(const QString &)> matches);

        IConnection &m_connection;
        std::unique_ptr<DataSet> m_row; // empty when there is no such enabled user
        QString m_login;                // as stored
        std::future<bool> m_matches;
        qint64 m_token = 0; // the token's number when one is used
    };

    // Fills TGlobal (user, groups, department, default connection, client folder) and the
    // services' session and rights.
    static void apply(const User &user, IConnection &connection, const QString &clientDir, HostServices &services);
};

} // namespace tavro
