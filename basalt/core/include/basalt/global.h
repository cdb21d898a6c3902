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

// Who is signed in. The host stores it once, in TGlobal; the services hand it to the modules.
struct BASALT_CORE_EXPORT SessionInfo {
    QString userCode;    // the login
    QString userName;    // as records store the user: the login, like TGlobal::CurrentUserName
    QString displayName; // the person's name, for the eye only
    QString departCode;
    QString department;
    QStringList groups;
    bool admin = false;
};

// Process-wide framework state: who is signed in, the default connection, shared values,
// ini files and datasets handed between forms. Lives on the user-interface thread.
class BASALT_CORE_EXPORT TGlobal {
public:
    static TGlobal &GetInstance();

    // The ini file sParDir/fileName, read once and kept; never written.
    IniFile *GetMemini(const QString &fileName);
    // Drops cached ini files (after the client folder changed or a file was replaced).
    void ResetMemini();

    // Signs the session in (or out, with an empty one): also sets CurrentUserName,
    // CurrentUserCode, CurrentUserGroups, DepartCode and Department from it.
    void setSession(const SessionInfo &session);
    const SessionInfo &session() const { return m_session; }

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
    // The address of the application's server (the database server's host); empty when the
    // database is a file on this machine.
    QString ServerAddress;
    int UserNoVar = 0;

private:
    TGlobal();
    ~TGlobal();

    SessionInfo m_session;
    std::map<QString, std::unique_ptr<IniFile>> m_inis; // lower-case file name
    QHash<QString, QVariant> m_variables;               // lower-case name
    std::map<QString, std::unique_ptr<DataSet>> m_dicts; // lower-case name
    QHash<int, DataSet *> m_registered;
    int m_nextId = 1;
};

} // namespace tavro
