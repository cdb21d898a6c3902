#include "tabulosession.h"

#include "basalt/connection.h"
#include "basalt/dialogs.h"
#include "basalt/global.h"

namespace tavro::test {

Session::Session(IConnection &connection)
{
    TGlobal &g = TGlobal::GetInstance();
    g.DefaultConnection = &connection;
    g.CurrentUserName = QStringLiteral("tester");
    g.CurrentUserGroups = QStringList{QStringLiteral("测试组")};
    g.SetVariables(QStringLiteral("DBType"), connection.dialect().name());
    dialogs = new BatchDialogs;
    dialogs->setEcho(false);
    Dialogs::install(dialogs);
}

Session::~Session()
{
    TGlobal::GetInstance().DefaultConnection = nullptr;
}

} // namespace tavro::test
