/*
 * Signs in the test user "tester" in the group that addDefinition allows by default. It also sets
 * DBType from the connection's dialect and installs silent batch dialogs that keep their lines.
 */
#include "tabulosession.h"

#include "basalt/connection.h"
#include "basalt/dialogs.h"
#include "basalt/global.h"

namespace tavro::test {

SessionInfo Session::tester()
{
    SessionInfo s = SignedInSession::user(QStringLiteral("tester"));
    s.groups = QStringList{QStringLiteral("测试组")};
    return s;
}

Session::Session(IConnection &connection) : signedIn(&connection, QString(), tester())
{
    TGlobal::GetInstance().SetVariables(QStringLiteral("DBType"), connection.dialect().name());
    dialogs = new BatchDialogs;
    dialogs->setEcho(false);
    Dialogs::install(dialogs);
}

} // namespace tavro::test
