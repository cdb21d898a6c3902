#pragma once

#include "basalt/uiexport.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavro {

class IConnection;

// The framework's user picker. Users are written as "login|name"; several users are joined
// by ";" ("zhang|张三;li|李四"). Forms store that text as it comes back.
class BASALT_EXPORT TUtils_SearchDlg : public QDialog {
    Q_OBJECT
public:
    struct User {
        QString login;
        QString name;
        QString department; // department name (its code when the department is unknown)
        bool known = true;  // false: named by the preset text but not (or no longer) an active user
        bool operator==(const User &o) const { return login == o.login && name == o.name; }
    };

    // Shows the picker over the active users of TGlobal's default connection, preset with
    // inOutText; single choice unless multi. On OK inOutText becomes the chosen users in the
    // result format and the result is true; on cancel it stays and the result is false.
    //
    // In a batch run (Dialogs::execModal confirms without showing) the preset is the choice:
    // each preset entry is resolved by its login (or, for an entry without "|", by a login or a
    // unique display name) to the stored "login|name"; entries that match no active user are
    // kept as they were, so nothing the field held is lost. In single choice only the first
    // entry counts. An empty preset confirms an empty choice (true with empty text). The result
    // lists the users in the list's order (unmatched entries first, then by login).
    static bool GetUsers(QWidget *parent, bool multi, QString &inOutText);

    // ---- the logic, usable without a window
    // Entries of a preset/result text: split at ";", blanks trimmed, empty entries dropped; each
    // entry split at its first "|" (no "|": the whole entry is the login, the name is empty).
    static QList<User> parseUsers(const QString &text);
    // "login|name" entries joined by ";" (an entry without name is the login alone).
    static QString formatUsers(const QList<User> &users);
    // Active users (bDisabled not set) with their department names, ordered by login.
    static QList<User> loadUsers(IConnection &connection);
    // The preset entries resolved against the users (see GetUsers); the result keeps the preset's
    // order, drops repeated logins and in single choice keeps the first entry only.
    static QList<User> resolvePreset(const QList<User> &users, const QString &preset, bool multi);
    // True when the user matches the search text (case-insensitive part of login, name or department).
    static bool matches(const User &user, const QString &search);

    TUtils_SearchDlg(const QList<User> &users, bool multi, const QString &preset, QWidget *parent = nullptr);

    // The choice as it stands (checked rows in multi choice, the current row in single choice),
    // in list order.
    QList<User> selectedUsers() const;
    QString resultText() const { return formatUsers(selectedUsers()); }
    // Applies the search text (same as typing it into EditSearch).
    void setSearchText(const QString &text);

private:
    void filter(const QString &text);
    void addRow(const User &user, bool chosen);

    bool m_multi;
    QList<User> m_users;       // rows in list order (unknown preset entries first)
    QLineEdit *m_search = nullptr;
    QTreeWidget *m_list = nullptr;
};

} // namespace tavro
