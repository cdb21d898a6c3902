/*
 * Reads and writes each control's recorded full path through one QSettings store per instance.
 */
#include "controlregistry.h"

#include <QSettings>

namespace tavro {

ControlRegistry::ControlRegistry()
#ifdef Q_OS_WIN
    : m_settings(std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\Tavro"), QSettings::NativeFormat))
#else
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavro")))
#endif
{
}

ControlRegistry::~ControlRegistry() = default;

QString ControlRegistry::fullPath(const QString &fileName) const
{
    // A missing key gives an empty string, which never equals a real path, so an unknown control
    // counts as unregistered.
    return m_settings->value(fileName + QStringLiteral("/FullPath")).toString();
}

void ControlRegistry::setFullPath(const QString &fileName, const QString &fullPath)
{
    m_settings->setValue(fileName + QStringLiteral("/FullPath"), fullPath);
    // Synced at once, so the value is stored before the next control is handled or the process
    // exits.
    m_settings->sync();
}

} // namespace tavro
