#pragma once

#include "basalt/applinkform.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace tavro {

class CheckTree;
class HostServices;
class IConnection;
class UserAccounts;

// "系统管理.用户管理": users (add, edit, disable, reset a password, revoke sign-in tokens), groups, and the rights of a
// user or a group as a tree of every registered menu path, "*" rights included. Each button
// stores its change in one transaction; the user sees it at the next sign-in.
//
// The user or group being worked on is picked in ComboUser / ComboGroup ("login|name", or the
// group's name); the grid only shows the users and picks one too. Whose rights the tree shows
// follows the page, or RadioRightsUser / RadioRightsGroup.
class UserAdminForm : public TApplinkForm {
    Q_OBJECT
public:
    static constexpr const char *MenuPath = "系统管理.用户管理";
    static constexpr const char *Applink = "UserAdmin";

    explicit UserAdminForm(QWidget *parent = nullptr);
    ~UserAdminForm() override;

    // The menu paths the rights tree offers come from these services (the host's).
    static void setServices(HostServices *services);

private:
    QWidget *buildUserPage();
    QWidget *buildGroupPage();
    QWidget *buildRightsPanel();
    void fillRightsTree();
    void reloadUsers(const QString &select);
    void reloadGroups(const QString &select);
    void showUser();
    void showRights();
    bool editingGroup() const;
    QString currentLogin() const;
    QString currentGroup() const;

    void newUser();
    void saveUser();
    void resetPassword();
    void showTokens(const QString &login);
    void revokeTokens();
    void addGroup();
    void removeGroup();
    void saveRights();

    IConnection *connection() const;

    QTabWidget *m_tabs;
    QTableWidget *m_grid;
    QComboBox *m_user;
    QLineEdit *m_login;
    QLineEdit *m_name;
    QComboBox *m_depart;
    QLineEdit *m_mobile;
    QLineEdit *m_email;
    CheckTree *m_groups;
    QCheckBox *m_admin;
    QCheckBox *m_disabled;
    QLineEdit *m_password;
    QLabel *m_tokens; // the user's sign-in tokens for scripted runs
    QComboBox *m_group;
    QLineEdit *m_groupName;
    QRadioButton *m_rightsOfUser;
    QRadioButton *m_rightsOfGroup;
    QLabel *m_rightsOf;
    CheckTree *m_rights;
    bool m_newUser = false;
};

} // namespace tavro
