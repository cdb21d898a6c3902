#pragma once

#include <QString>
#include <QStringList>

namespace tavro {
class IConnection;
}

namespace tavro::test {

// What the database itself reports about tables and views, as text that two installations can
// be compared by: per table its columns in order with declared type, nullability, key and default,
// its indexes (unique or not, with their columns) and how its key is filled; views by name only.
// SQLite and MariaDB describe themselves differently, so a catalog compares only with one taken
// from the same kind of database.
//
// One block per object, sorted by name:
//   TABLE Sys_User
//     COLUMN iNo | INTEGER | null | pk 1 | default -
//     INDEX UNIQUE (vLogin)
//   VIEW View_Doc_FTP
class Catalog {
public:
    // The catalog of every table and view of the connection's database.
    static QString read(IConnection &connection);
    // Only the blocks of the named objects (compared without case, as SQLite names are); a name
    // without a block becomes "MISSING name", so that a missing object shows in a comparison.
    static QString select(const QString &catalog, const QStringList &names);
    // The committed catalog fixture of basalt/tests/data: "sqlite" or "mariadb".
    static QString fixture(const QString &backend);
    static QString fixturePath(const QString &backend);
};

} // namespace tavro::test
