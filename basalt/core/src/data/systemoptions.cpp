/*
 * Reads and writes named rows of Sys_Options through an optional IConnection, caching values per
 * object under the lower-cased name. GetOptionValue fills the cache on first use, GetInteger and
 * GetBool parse its text, SetOptionValue writes the row and the cache, and Reload drops the cache
 * so later reads query again. Without a connection, reads give the default and writes throw
 * DbError.
 */
#include "basalt/systemoptions.h"

#include "basalt/connection.h"
#include "basalt/dberror.h"

namespace tavro {

namespace {
const QString optionQuery = QStringLiteral("SELECT vValue FROM Sys_Options WHERE vName = :name");
}

TSystemOptions::TSystemOptions(IConnection *connection)
    : m_connection(connection)
{
}

// An empty result and an empty stored value both give defaultValue; only the first field of the
// first row is read.
QString TSystemOptions::read(IConnection &connection, const QString &name, const QString &defaultValue)
{
    const auto ds = connection.OpenQuery(optionQuery, {{QStringLiteral("name"), name}});
    if (ds->IsEmpty())
        return defaultValue;
    const QString value = ds->FieldAt(0).AsString();
    return value.isEmpty() ? defaultValue : value;
}

QString TSystemOptions::GetOptionValue(const QString &name, const QString &defaultValue)
{
    // Cache lookups ignore case, but the query is sent with the name exactly as given.
    const QString key = name.toLower();
    auto it = m_cache.constFind(key);
    if (it == m_cache.cend()) {
        if (!m_connection)
            return defaultValue;
        // A null text remembers "no value" so that the default is not looked up again.
        it = m_cache.insert(key, read(*m_connection, name, QString()));
    }
    return it->isEmpty() ? defaultValue : *it;
}

int TSystemOptions::GetInteger(const QString &name, int defaultValue)
{
    bool ok = false;
    // Example: " 42 " gives 42, while "abc" or an empty option leaves ok false and gives
    // defaultValue.
    const int value = GetOptionValue(name).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

bool TSystemOptions::GetBool(const QString &name, bool defaultValue)
{
    // Any non-empty text outside the four accepted words is false, for example "no" or "2"; "TRUE"
    // is true after lower-casing.
    const QString text = GetOptionValue(name).trimmed().toLower();
    if (text.isEmpty())
        return defaultValue;
    return text == QStringLiteral("是") || text == QLatin1String("1") || text == QLatin1String("true")
        || text == QLatin1String("yes");
}

void TSystemOptions::SetOptionValue(const QString &name, const QString &value)
{
    if (!m_connection)
        throw DbError(QStringLiteral("没有数据库连接"));
    const QVariantMap params{{QStringLiteral("name"), name}, {QStringLiteral("value"), value}};
    // A row is inserted only when the update changed no row and a lookup finds no row of that
    // name, so an existing row is never doubled.
    if (m_connection->ExecSQL(QStringLiteral("UPDATE Sys_Options SET vValue = :value WHERE vName = :name"), params) == 0
        && m_connection->OpenQuery(optionQuery, {{QStringLiteral("name"), name}})->IsEmpty())
        m_connection->ExecSQL(QStringLiteral("INSERT INTO Sys_Options (vName, vValue) VALUES (:name, :value)"), params);
    m_cache.insert(name.toLower(), value);
}

void TSystemOptions::Reload() { m_cache.clear(); }

} // namespace tavro
