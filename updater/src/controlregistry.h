#pragma once

#include <QString>

#include <memory>

class QSettings;

namespace tavro {

// The per-user record of registered controls: one group per control file name with the value
// "FullPath". On Windows it is the registry key HKEY_CURRENT_USER\Software\Tavro, elsewhere the
// user's settings store of the organisation "Tavro" with the same names.
class ControlRegistry {
public:
    ControlRegistry();
    ~ControlRegistry();

    QString fullPath(const QString &fileName) const;
    void setFullPath(const QString &fileName, const QString &fullPath);

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace tavro
