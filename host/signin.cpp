/*
 * Checks a login and password, or a sign-in token, against Sys_User and builds the signed-in user.
 * An Attempt's constructor reads an enabled user's row and starts the hash comparison on a worker
 * thread, after a delay that grows with that user's failed sign-ins. finish() waits for the result
 * and records it against the user; on a match it fills User from the kept row, the department name
 * and the rights. check() runs both halves back to back, and apply() hands a finished User to the
 * global state and the host services.
 */
#include "signin.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/global.h"
#include "basalt/passwordhash.h"
#include "basalt/signintokens.h"
#include "basalt/useraccounts.h"

#include <QThread>

namespace tavro {

namespace {

// Gathers the menu paths granted to the login itself or to any of its groups; the query returns
// every group row plus the login's own rows, and the loop filters them. Example: login "bob" in
// groups {"Sales"}, with rows (sales, group, "A/B") and (bob, not group, "C"), gives {"A/B", "C"}.
QSet<QString> loadRights(IConnection &connection, const QString &login, const QStringList &groups)
{
    // Group names come from the user's row; comparing them here keeps the statement fixed.
    const auto rows = connection.OpenQuery(
        QStringLiteral("SELECT vPrincipal, bGroup, vMenuPath FROM Sys_Right WHERE bGroup <> 0 OR vPrincipal = :login"),
        {{QStringLiteral("login"), login}});
    QSet<QString> rights;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString principal = rows->FieldByName(QStringLiteral("vPrincipal")).AsString();
        const bool group = rows->FieldByName(QStringLiteral("bGroup")).AsBoolean();
        // Group names match without regard to case, the login only exactly; a path granted twice
        // is kept once by the set.
        if (group ? groups.contains(principal, Qt::CaseInsensitive) : principal == login)
            rights.insert(rows->FieldByName(QStringLiteral("vMenuPath")).AsString());
    }
    return rights;
}

} // namespace

bool SignIn::check(IConnection &connection, const QString &login, const QString &password, User &user)
{
    return Attempt(connection, login, password).finish(user);
}

SignIn::Attempt::Attempt(IConnection &connection, const QString &login, const QString &password)
    : m_connection(connection)
{
    // The password is captured by value, so the worker thread reads its own copy.
    start(login, [password](const QString &stored) { return PasswordHash::verify(stored, password); });
}

SignIn::Attempt::Attempt(IConnection &connection, const Token &token) : m_connection(connection)
{
    SignInTokenInfo info;
    QString stored;
    // An unknown token never reaches start(): m_row stays empty, and finish() returns false
    // without noting any sign-in.
    if (!SignInTokens(connection).find(token.text, info, stored))
        return;
    m_token = info.number;
    // The stored password hash passed in is ignored; the token's own secret is compared instead,
    // while the delay and the failure count still fall on the token's user.
    start(info.login, [stored, text = token.text](const QString &) { return SignInTokens::matches(stored, text); });
}

void SignIn::Attempt::start(const QString &login, std::function<bool(const QString &)> matches)
{
    // A blank login leaves m_row empty and starts no thread.
    if (login.trimmed().isEmpty())
        return;
    auto rows = m_connection.OpenQuery(
        QStringLiteral("SELECT iNo, vLogin, vName, vPasswordHash, vDepartCode, vGroups, bAdmin, bDisabled "
                       "FROM Sys_User WHERE vLogin = :login"),
        {{QStringLiteral("login"), login.trimmed()}});
    rows->First();
    // No row or a disabled user: nothing is kept, so finish() returns false without recording an
    // attempt.
    if (rows->Eof() || rows->FieldByName(QStringLiteral("bDisabled")).AsBoolean())
        return;
    m_login = rows->FieldByName(QStringLiteral("vLogin")).AsString();
    const QString stored = rows->FieldByName(QStringLiteral("vPasswordHash")).AsString();
    // m_row is set only past every check, so its being set is what tells finish() a comparison is
    // running.
    m_row = std::move(rows);
    // Guessing gets slower with every wrong password in a row, in this process and in any other.
    const int wait = UserAccounts::signInDelaySeconds(UserAccounts(m_connection).failedSignIns(m_login));
    // Everything the worker needs is captured by value; it never touches the Attempt or the
    // connection.
    m_matches = std::async(std::launch::async, [wait, stored, matches = std::move(matches)] {
        if (wait > 0)
            QThread::sleep(wait);
        return matches(stored);
    });
}

SignIn::Attempt::~Attempt()
{
    // The comparison reads its own copies; waiting keeps the thread from outliving the caller.
    if (m_matches.valid())
        m_matches.wait();
}

bool SignIn::Attempt::finish(User &user)
{
    // Without a row, m_matches holds no state, so get() must not be reached.
    if (!m_row)
        return false;
    // Blocks until the delay and the comparison are done; get() empties the future, so finish()
    // works once per Attempt.
    const bool matches = m_matches.get();
    // Success or failure is recorded before the result is used, and this count sets the delay of
    // the next attempt.
    UserAccounts(m_connection).noteSignIn(m_login, matches);
    if (!matches)
        return false;
    if (m_token)
        SignInTokens(m_connection).noteUse(m_token);

    DataSet &row = *m_row;
    user.number = int(row.FieldByName(QStringLiteral("iNo")).AsInteger());
    SessionInfo &s = user.session;
    s.userCode = row.FieldByName(QStringLiteral("vLogin")).AsString();
    // Stored records name their user by login ("vCreator", allowed-user lists), so that is the
    // user name the framework hands on; the person's name is only shown.
    s.userName = s.userCode;
    s.displayName = row.FieldByName(QStringLiteral("vName")).AsString();
    s.departCode = row.FieldByName(QStringLiteral("vDepartCode")).AsString();
    s.groups = UserAccounts::groupList(row.FieldByName(QStringLiteral("vGroups")).AsString());
    s.admin = row.FieldByName(QStringLiteral("bAdmin")).AsBoolean();
    if (!s.departCode.isEmpty()) {
        const auto depart = m_connection.OpenQuery(
            QStringLiteral("SELECT vDepartment FROM Dic_Department WHERE vDepartCode = :code"),
            {{QStringLiteral("code"), s.departCode}});
        depart->First();
        if (!depart->Eof())
            s.department = depart->FieldByName(QStringLiteral("vDepartment")).AsString();
    }
    // Admins get an empty rights set; the Sys_Right query is skipped for them.
    user.rights = s.admin ? QSet<QString>() : loadRights(m_connection, s.userCode, s.groups);
    return true;
}

void SignIn::apply(const User &user, IConnection &connection, const QString &clientDir, HostServices &services)
{
    TGlobal &g = TGlobal::GetInstance();
    g.setSession(user.session);
    g.UserNoVar = user.number;
    g.DefaultConnection = &connection;
    // Callers append file names directly, so the folder ends with its separator.
    g.sParDir = clientDir.endsWith(QLatin1Char('/')) ? clientDir : clientDir + QLatin1Char('/');
    g.ResetMemini();
    services.setRights(user.rights);
    services.setLinkRightsChecked(true);
}

} // namespace tavro
