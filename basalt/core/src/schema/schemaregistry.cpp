/*
 * Keeps one process-wide list of schema components behind a mutex. components() always puts the
 * framework's own component first, then the added modules in the order they were added. add()
 * refuses the framework's name and any name already present, and remove() drops a module by name.
 * names() and codeTexts() work from the copy that components() returns, so they never hold the
 * lock while they loop. The file also builds the per-dialect CREATE VIEW text for SchemaObject and
 * the two-code table that CodeTexts::yesNo returns.
 */
#include "basalt/schemaregistry.h"

#include "frameworkschema.h"

#include <QMutex>

namespace tavro {

namespace {

struct Registry {
    QMutex mutex;
    QList<SchemaComponent> modules;
};

Registry &registry()
{
    // A function-local static is created on first use, and its initialisation is thread-safe, so
    // every caller shares one registry.
    static Registry instance;
    return instance;
}

} // namespace

SchemaObject SchemaObject::view(const QString &name, const std::function<QString(const Dialect &)> &select)
{
    SchemaObject object;
    object.name = name;
    for (const Dialect::Kind kind : {Dialect::Kind::SQLite, Dialect::Kind::MySQL, Dialect::Kind::MSSQL}) {
        const auto dialect = Dialect::create(kind);
        // SQL Server knows no IF NOT EXISTS here; the installer checks first on every database.
        const QString head = kind == Dialect::Kind::MSSQL ? QStringLiteral("CREATE VIEW ")
                                                          : QStringLiteral("CREATE VIEW IF NOT EXISTS ");
        object.sql.insert(kind, head + dialect->quoteIdentifier(name) + QStringLiteral(" AS ") + select(*dialect));
    }
    return object;
}

CodeTexts CodeTexts::yesNo(const QStringList &tables, const QString &field)
{
    return CodeTexts{tables, field, {{QStringLiteral("1"), QStringLiteral("是")}, {QStringLiteral("0"), QStringLiteral("否")}}};
}

bool SchemaRegistry::add(const SchemaComponent &component)
{
    Registry &r = registry();
    const QMutexLocker lock(&r.mutex);
    if (component.name == QLatin1String(FrameworkSchema::Name))
        return false;
    for (const SchemaComponent &existing : std::as_const(r.modules))
        if (existing.name == component.name)
            return false;
    r.modules << component;
    return true;
}

void SchemaRegistry::remove(const QString &name)
{
    Registry &r = registry();
    const QMutexLocker lock(&r.mutex);
    r.modules.removeIf([&name](const SchemaComponent &c) { return c.name == name; });
}

QList<SchemaComponent> SchemaRegistry::components()
{
    Registry &r = registry();
    const QMutexLocker lock(&r.mutex);
    // The list is copied while the lock is held, so callers can iterate it while other threads add
    // or remove modules.
    return QList<SchemaComponent>{FrameworkSchema::component()} + r.modules;
}

QStringList SchemaRegistry::names()
{
    QStringList names;
    for (const SchemaComponent &component : components())
        names << component.name;
    return names;
}

QHash<QString, QHash<QString, QString>> SchemaRegistry::codeTexts(const QString &table)
{
    QHash<QString, QHash<QString, QString>> columns;
    for (const SchemaComponent &component : components())
        for (const CodeTexts &codes : component.codeTexts) {
            if (!codes.tables.contains(table, Qt::CaseInsensitive))
                continue;
            // Fields are keyed in lower case, and the table is matched case-insensitively.
            // Components come framework first, and insert replaces an existing code, so a later
            // component wins. For example, if the framework maps "1" to A and a module maps "1" to
            // B, the result holds B.
            QHash<QString, QString> &texts = columns[codes.field.toLower()];
            for (const auto &[code, text] : codes.texts)
                texts.insert(code, text);
        }
    return columns;
}

} // namespace tavro
