#pragma once

#include "basalt/dialect.h"

#include <QString>
#include <QStringList>

#include "basalt/schemaregistry.h"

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
    // Empty when both are the same; else the first line that differs in each, with its object.
    static QString difference(const QString &actual, const QString &expected);
    // The committed catalog fixture of basalt/tests/data: "sqlite", "mariadb" or "mssql".
    static QString fixture(const QString &backend);
    static QString fixturePath(const QString &backend);

    // The registered component of that name (empty when there is none).
    static SchemaComponent component(const QString &name);
    // What a component makes on a database of that kind, as named in its catalog: tables and views.
    static QStringList objectsOf(const SchemaComponent &component, Dialect::Kind kind);
    // SQL Server cannot run here, so its catalog is the column definitions the Dialect renders,
    // one block per table (with its composite key), index, view and procedure:
    //   TABLE Sys_User
    //     iNo INT IDENTITY(1,1) NOT NULL PRIMARY KEY
    //   INDEX IX_Sys_Right_Principal ON Sys_Right (vPrincipal, vMenuPath)
    //   VIEW View_Doc_FTP
    //   PROCEDURE SP_SendSMS_Mobile
    static QString renderedForSqlServer(const SchemaComponent &component);
    // The names of those blocks, for select().
    static QStringList sqlServerObjectsOf(const SchemaComponent &component);

    // Empty when the component's objects in the installed database read as in the fixture of its
    // backend ("sqlite", "mariadb"); else what differs first.
    static QString checkInstalled(IConnection &connection, const QString &backend, const SchemaComponent &component);
    // The same for the SQL Server definitions against the "mssql" fixture.
    static QString checkSqlServer(const SchemaComponent &component);

    // The columns of a table or view that have no caption in Sys_FieldCaption, as "table.column"
    // (a caption of blanks counts as none): a list would show such a column by its raw name.
    static QStringList uncaptionedColumns(IConnection &connection, const QString &table);
};

} // namespace tavro::test
