#pragma once

// The session the forms read: the signed-in test user and the batch dialogs that keep their lines.

#include "signedinsession.h"

namespace tavro {
class BatchDialogs;
class IConnection;
} // namespace tavro

namespace tavro::test {

// Signs in the test user ("tester", groups "测试组") on connection, with DBType from its dialect,
// and installs batch dialogs that keep their lines in memory.
struct Session {
    explicit Session(IConnection &connection);
    static SessionInfo tester();

    SignedInSession signedIn;
    BatchDialogs *dialogs;
};

} // namespace tavro::test
