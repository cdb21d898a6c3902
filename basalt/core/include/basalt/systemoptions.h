#pragma once

#include "basalt/export.h"

#include <QHash>
#include <QString>

namespace tavro {

class IConnection;

// Typed, cached access to the system options table Sys_Options(vName, vValue, vMemo).
// A value is read from the database once per object; Reload forgets what was read.
class BASALT_CORE_EXPORT TSystemOptions {
public:
    explicit TSystemOptions(IConnection *connection);

    QString GetOptionValue(const QString &name, const QString &defaultValue = {});
    int GetInteger(const QString &name, int defaultValue = 0);
    // "是", "1", "true", "yes" (any case) are true.
    bool GetBool(const QString &name, bool defaultValue = false);
    // Writes the option (insert or update) and keeps it in the cache.
    void SetOptionValue(const QString &name, const QString &value);
    void Reload();

    // One read without caching; missing rows and empty values give defaultValue.
    static QString read(IConnection &connection, const QString &name, const QString &defaultValue);

private:
    IConnection *m_connection;
    QHash<QString, QString> m_cache; // lower-case name -> value; a null QString marks "absent"
};

} // namespace tavro
