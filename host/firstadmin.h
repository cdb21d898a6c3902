#pragma once

#include <QString>

namespace tavro {

class IConnection;

// "--init --admin LOGIN": the first administrator of a new company database. The password never
// comes from the command line: it is typed at the terminal without echo (twice), or read as the
// first line of standard input when that is no terminal (scripts).
class FirstAdmin {
public:
    // Reads the password as described above; false with a Chinese reason in error when none came.
    static bool readPassword(const QString &login, QString &password, QString &error);

    // Creates the user with every right; throws DbError (existing login, empty password).
    static void create(IConnection &connection, const QString &login, const QString &password);
};

} // namespace tavro
