#pragma once

#include "hostoptions.h"

#include <QString>

namespace tavro {

class IConnection;

// Sign-in tokens from the command line: issuing one (shown once on standard output), revoking a
// user's tokens, and reading the token a batch run signs in with. Token and password never come
// from the command line and never reach the output except the issuing line.
class TokenCommands {
public:
    // Exit statuses as TavroHost's.
    static int issue(IConnection &connection, const HostOptions &options);
    static int revoke(IConnection &connection, const HostOptions &options);

    // The token of --token-file or --token-stdin; false with a Chinese reason in error. The file
    // must be readable by its owner only.
    static bool read(const HostOptions &options, QString &token, QString &error);

private:
    // Asks login's password and checks it as a sign-in does; false after showing why not.
    static bool confirmPassword(IConnection &connection, const QString &login, bool &admin);
};

} // namespace tavro
