#pragma once

#include <QString>

#include <memory>

namespace tavro {

class SqlConnection;

// Where the client's database and client folder are, and opening the database from a --db URL.
class HostDatabase {
public:
    // "sqlite:" + the demo database in the user's data folder.
    static QString defaultUrl();
    // The user's data folder (ini files, Local/, ZHIni/, images/).
    static QString defaultClientDir();

    // Opens url; the default demo database is created with schema and demo data on first use (with
    // the tables of the modules loaded so far: load them first).
    // An SQLite file named on the command line must exist unless the schema is being created.
    // Throws DbError.
    static std::unique_ptr<SqlConnection> open(const QString &url, bool isDefault, bool creating);

    // The URL as it may be shown: no user name, password or query value of a server address, no
    // password of an ODBC connection string.
    static QString displayUrl(const QString &url);
};

} // namespace tavro
