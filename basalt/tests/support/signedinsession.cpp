#include "signedinsession.h"

namespace tavro::test {

namespace {

void signIn(const SessionInfo &session, int userNumber, IConnection *connection, const QString &clientFolder)
{
    TGlobal &g = TGlobal::GetInstance();
    g.setSession(session);
    g.UserNoVar = userNumber;
    g.DefaultConnection = connection;
    g.sParDir = clientFolder;
}

} // namespace

SignedInSession::SignedInSession(IConnection *connection, const QString &clientFolder, const SessionInfo &session,
                                 int userNumber)
{
    TGlobal &g = TGlobal::GetInstance();
    m_session = g.session();
    m_userNumber = g.UserNoVar;
    m_connection = g.DefaultConnection;
    m_clientFolder = g.sParDir;
    const bool separator = clientFolder.isEmpty() || clientFolder.endsWith(QLatin1Char('/'));
    signIn(session, userNumber, connection, separator ? clientFolder : clientFolder + QLatin1Char('/'));
    g.ResetMemini();
}

SignedInSession::~SignedInSession()
{
    signIn(m_session, m_userNumber, m_connection, m_clientFolder);
}

SessionInfo SignedInSession::user(const QString &login)
{
    SessionInfo s;
    s.userCode = login;
    s.userName = login;
    return s;
}

} // namespace tavro::test
