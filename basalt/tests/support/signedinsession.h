#pragma once

#include "basalt/global.h"

#include <QString>

namespace tavro {
class IConnection;
}

namespace tavro::test {

// A user signed in for the length of a test, the way the host signs one in: TGlobal's session,
// user number, default connection and client folder (ending in its separator, as callers append
// file names directly). The ini files read so far are dropped. When the object goes, what was
// there before comes back, so the next test starts as this one did.
class SignedInSession {
public:
    explicit SignedInSession(IConnection *connection = nullptr, const QString &clientFolder = QString(),
                             const SessionInfo &session = user(QStringLiteral("tester")), int userNumber = 1);
    ~SignedInSession();
    SignedInSession(const SignedInSession &) = delete;
    SignedInSession &operator=(const SignedInSession &) = delete;

    // An ordinary user whose login and stored name are both login.
    static SessionInfo user(const QString &login);

private:
    SessionInfo m_session;
    int m_userNumber = 0;
    IConnection *m_connection = nullptr;
    QString m_clientFolder;
};

} // namespace tavro::test
