#pragma once

#include "basalt/export.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>

namespace tavro {

class DataSet;
class IConnection;
class IniFile;

// Process-wide framework state: who is signed in, the default connection, shared values,
// ini files and datasets handed between forms. Lives on the user-interface thread.
class BASALT_CORE_EXPORT TGlobal {
public:
    static TGlobal &GetInstance();

    // The ini file sParDir/fileName, read once and kept; never written.
    IniFile *GetMemini(const QString &fileName);
    // Drops cached ini files (after the client folder changed or a file was replaced).
    void ResetMemini();

    QVariant GetVariables(const QString &name) const;
    void SetVariables(const QString &name, const QVariant &value);

    // The dataset kept under name, opened with sql and params on first use through
    // DefaultConnection. refresh reopens it.
    DataSet *GetDictDataset(const QString &name, const QString &sql, const QVariantMap &params = {},
                            bool refresh = false);
    void ClearDictDatasets();

    // Hands a dataset to other forms by number; the dataset stays owned by the caller.
    int RegisterDataset(DataSet *dataSet);
    DataSet *GetDataset(int id) const;
    void UnRegisterDataset(int id);

    QString CurrentUserName;
    QString CurrentUserCode;
    QStringList CurrentUserGroups;
    QString DepartCode;
    QString Department;
    IConnection *DefaultConnection = nullptr;
    QString sParDir; // client folder
    int UserNoVar = 0;

private:
    TGlobal();
    ~TGlobal();

    std::map<QString, std::unique_ptr<IniFile>> m_inis; // lower-case file name
    QHash<QString, QVariant> m_variables;               // lower-case name
    std::map<QString, std::unique_ptr<DataSet>> m_dicts; // lower-case name
    QHash<int, DataSet *> m_registered;
    int m_nextId = 1;
};

} // namespace tavro
