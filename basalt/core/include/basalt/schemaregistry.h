#pragma once

#include "basalt/dialect.h"
#include "basalt/export.h"
#include "basalt/tabledef.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavro {

class IConnection;
class SeedWriter;

// A view or stored procedure, written per database because their bodies differ beyond what a
// table definition covers. The installer creates it only when no table or view of its name
// exists, unless selfGuarded says that its text skips an existing object itself: procedures
// (which the check cannot see; a company may have put its own in place) and views named like an
// existing table but for case. A database without an entry gets nothing.
struct BASALT_CORE_EXPORT SchemaObject {
    enum class Kind { View, Procedure };
    Kind kind = Kind::View;
    QString name;
    QMap<Dialect::Kind, QString> sql;
    bool selfGuarded = false;
    // Optional: whether this database wants the object at all (asked before the existence check).
    std::function<bool(IConnection &)> wanted;

    // A view on every database: select gives its SELECT statement in the database's dialect
    // (blob sizes and the like differ).
    static SchemaObject view(const QString &name, const std::function<QString(const Dialect &)> &select);
};

// What a column that stores codes shows in lists instead ("4" shows "座席"). A table and the views
// that show it name the column alike, so one entry serves them all.
struct BASALT_CORE_EXPORT CodeTexts {
    QStringList tables;
    QString field;
    QList<QPair<QString, QString>> texts; // code, text

    // A flag: 1 shows 是, 0 shows 否.
    static CodeTexts yesNo(const QStringList &tables, const QString &field);
};

// What one component (the framework or a module) keeps in the company database: its tables, its
// views and procedures, the rows it needs to run and the rows of the demo company.
struct SchemaComponent {
    QString name;
    QList<TableDef> tables;
    QList<SchemaObject> objects; // created after every component's tables, in this order
    std::function<void(const SeedWriter &)> baseRows;
    std::function<void(const SeedWriter &)> demoRows;
    // Views among objects that make a table reachable under another spelling; not part of
    // Schema::tableNames().
    QStringList aliases;
    // The code columns of its tables and views, with the texts lists show for their codes.
    QList<CodeTexts> codeTexts;
};

// The components whose tables Schema::install creates. The framework's own component is always
// there and comes first; modules add theirs before the database is installed: a module's core
// library offers one function that adds its component (calling it again does nothing), the
// plug-in exports it with TAVRO_MODULE_SCHEMA, and the host's module loader calls it when it loads
// the library, before it opens the database. Programs and tests that link a module's libraries
// call that function themselves.
class BASALT_CORE_EXPORT SchemaRegistry {
public:
    // Adds the component; false (and nothing changes) when one of that name is registered.
    static bool add(const SchemaComponent &component);
    // Takes a component away, as when the library that registered it is unloaded (its row
    // functions and texts live in that library).
    static void remove(const QString &name);
    // Framework first, then in the order of registration.
    static QList<SchemaComponent> components();
    static QStringList names();
    // The texts of each code column of table or view by lower-case column name, then by code.
    static QHash<QString, QHash<QString, QString>> codeTexts(const QString &table);
};

} // namespace tavro
