/*
 * A process-wide singleton for shared state: IniFile objects cached by lowercased name, the
 * session copied into public fields, case-insensitive variables, dictionary datasets cached by
 * name and opened on the default connection, and a registry of integer ids for datasets it does
 * not own.
 */
#include "basalt/global.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/inifile.h"

#include <QDir>

namespace tavro {

TGlobal::TGlobal() = default;
TGlobal::~TGlobal() = default;

TGlobal &TGlobal::GetInstance()
{
    static TGlobal instance;
    return instance;
}

IniFile *TGlobal::GetMemini(const QString &fileName)
{
    // The lowercased key makes "Main.ini" and "main.ini" share one IniFile; sParDir is applied
    // only when the entry is first made.
    const QString key = fileName.toLower();
    auto it = m_inis.find(key);
    if (it == m_inis.end()) {
        const QString path = QDir::isAbsolutePath(fileName) || sParDir.isEmpty()
                                 ? fileName
                                 : QDir(sParDir).filePath(fileName);
        it = m_inis.emplace(key, std::make_unique<IniFile>(path)).first;
    }
    return it->second.get();
}

void TGlobal::ResetMemini() { m_inis.clear(); }

void TGlobal::setSession(const SessionInfo &session)
{
    m_session = session;
    CurrentUserName = session.userName;
    CurrentUserCode = session.userCode;
    CurrentUserGroups = session.groups;
    DepartCode = session.departCode;
    Department = session.department;
}

QVariant TGlobal::GetVariables(const QString &name) const
{
    const auto it = m_variables.constFind(name.toLower());
    if (it != m_variables.cend())
        return *it;
    // Modules switch SQL by "DBType"; it follows the default connection unless set.
    if (name.compare(QLatin1String("DBType"), Qt::CaseInsensitive) == 0 && DefaultConnection)
        return DefaultConnection->dialect().name();
    return {};
}

void TGlobal::SetVariables(const QString &name, const QVariant &value) { m_variables.insert(name.toLower(), value); }

DataSet *TGlobal::GetDictDataset(const QString &name, const QString &sql, const QVariantMap &params, bool refresh)
{
    const QString key = name.toLower();
    auto it = m_dicts.find(key);
    if (it != m_dicts.end() && !refresh)
        return it->second.get();
    // Without a default connection no refresh can run, so the cached dataset, or null, comes back
    // unchanged.
    if (!DefaultConnection)
        return it == m_dicts.end() ? nullptr : it->second.get();
    std::unique_ptr<DataSet> ds = DefaultConnection->OpenQuery(sql, params);
    ds->Name = name;
    DataSet *result = ds.get();
    // Assigning destroys any earlier dataset of this name, so its pointer must not be kept across
    // a refresh.
    m_dicts[key] = std::move(ds);
    return result;
}

void TGlobal::ClearDictDatasets() { m_dicts.clear(); }

int TGlobal::RegisterDataset(DataSet *dataSet)
{
    if (!dataSet)
        return 0;
    const int id = m_nextId++;
    // The registry keeps a plain pointer; the owner must unregister before deleting the dataset.
    m_registered.insert(id, dataSet);
    return id;
}

DataSet *TGlobal::GetDataset(int id) const { return m_registered.value(id, nullptr); }

void TGlobal::UnRegisterDataset(int id) { m_registered.remove(id); }

} // namespace tavro
