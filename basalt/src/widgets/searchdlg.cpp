/*
 * A user-picking dialog whose text form is entries separated by ';', each a login optionally
 * followed by '|' and a display name; parseUsers and formatUsers convert between that form and
 * User lists. GetUsers loads enabled users from the default connection and resolves the preset
 * text against them. It runs the dialog modally and writes the result text back only on accept.
 * Preset users not found in the list are shown greyed at the top so they stay visible and
 * removable. m_users parallels the tree's top-level rows index for index, and filter and
 * selectedUsers rely on that. Multiple choice uses check boxes; single choice uses the current
 * row.
 */
#include "basalt/widgets/searchdlg.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/global.h"
#include "basalt/style.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavro {

namespace {

const QChar kEntrySeparator(u';');
const QChar kNameSeparator(u'|');
// ColLogin is also the column that carries the check box in multiple choice.
enum Column { ColLogin, ColName, ColDepartment };

} // namespace

// Example: "a|Ann; b ;;" gives {login "a", name "Ann"} and {login "b", no name}, and blank entries
// are skipped. Only the first bar splits, so "a|x|y" has the name "x|y".
QList<TUtils_SearchDlg::User> TUtils_SearchDlg::parseUsers(const QString &text)
{
    QList<User> users;
    for (const QString &raw : text.split(kEntrySeparator, Qt::SkipEmptyParts)) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        const qsizetype bar = entry.indexOf(kNameSeparator);
        User u;
        u.login = (bar < 0 ? entry : entry.left(bar)).trimmed();
        u.name = bar < 0 ? QString() : entry.mid(bar + 1).trimmed();
        users << u;
    }
    return users;
}

// Department and known are dropped, so parseUsers of this output gives back only logins and names.
QString TUtils_SearchDlg::formatUsers(const QList<User> &users)
{
    QStringList entries;
    for (const User &u : users)
        entries << (u.name.isEmpty() ? u.login : u.login + kNameSeparator + u.name);
    return entries.join(kEntrySeparator);
}

// Only users whose bDisabled is null or 0 are loaded, ordered by login. The department name comes
// from the joined table, and the department code is used when no name joined.
QList<TUtils_SearchDlg::User> TUtils_SearchDlg::loadUsers(IConnection &connection)
{
    const auto ds = connection.OpenQuery(QStringLiteral(
        "SELECT u.vLogin, u.vName, u.vDepartCode, d.vDepartment FROM Sys_User u "
        "LEFT JOIN Dic_Department d ON d.vDepartCode = u.vDepartCode "
        "WHERE u.bDisabled IS NULL OR u.bDisabled = 0 ORDER BY u.vLogin"));
    QList<User> users;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        User u;
        u.login = ds->FieldAt(0).AsString();
        u.name = ds->FieldAt(1).AsString();
        u.department = ds->FieldAt(3).IsNull() ? ds->FieldAt(2).AsString() : ds->FieldAt(3).AsString();
        users << u;
    }
    return users;
}

// Logins match case-insensitively. Entries that still match nothing are kept as typed, with known
// set to false. Duplicates by lower-case login are dropped, and single choice keeps only the first
// entry that survives.
QList<TUtils_SearchDlg::User> TUtils_SearchDlg::resolvePreset(const QList<User> &users, const QString &preset,
                                                               bool multi)
{
    auto byLogin = [&](const QString &login) -> const User * {
        for (const User &u : users) {
            if (u.login.compare(login, Qt::CaseInsensitive) == 0)
                return &u;
        }
        return nullptr;
    };
    // A bare entry may be a display name, as forms that show only names hand them in.
    auto byUniqueName = [&](const QString &name) -> const User * {
        // A name shared by two users is ambiguous and yields null, so the entry stays unknown.
        const User *found = nullptr;
        for (const User &u : users) {
            if (u.name == name) {
                if (found)
                    return nullptr;
                found = &u;
            }
        }
        return found;
    };

    QList<User> resolved;
    QSet<QString> seen;
    for (const User &entry : parseUsers(preset)) {
        const User *match = byLogin(entry.login);
        if (!match && entry.name.isEmpty())
            match = byUniqueName(entry.login);
        // A matched entry takes the whole listed user, department included, in place of the typed
        // text.
        User u = match ? *match : entry;
        u.known = match != nullptr;
        // Duplicates are checked after resolving, so "ann;Ann Smith", both resolving to login ann,
        // keep one row.
        if (seen.contains(u.login.toLower()))
            continue;
        seen.insert(u.login.toLower());
        resolved << u;
        if (!multi)
            break;
    }
    return resolved;
}

bool TUtils_SearchDlg::matches(const User &user, const QString &search)
{
    const QString s = search.trimmed();
    // An empty or blank search matches every user.
    return s.isEmpty() || user.login.contains(s, Qt::CaseInsensitive) || user.name.contains(s, Qt::CaseInsensitive)
           || user.department.contains(s, Qt::CaseInsensitive);
}

bool TUtils_SearchDlg::GetUsers(QWidget *parent, bool multi, QString &inOutText)
{
    IConnection *connection = TGlobal::GetInstance().DefaultConnection;
    // Without a default connection the list is empty, and preset users still appear as unknown
    // rows.
    const QList<User> users = connection ? loadUsers(*connection) : QList<User>();
    TUtils_SearchDlg dlg(users, multi, inOutText, parent);
    if (Dialogs::instance().execModal(dlg) != QDialog::Accepted)
        return false;
    // On cancel inOutText is left as it was.
    inOutText = dlg.resultText();
    return true;
}

TUtils_SearchDlg::TUtils_SearchDlg(const QList<User> &users, bool multi, const QString &preset, QWidget *parent)
    : QDialog(parent), m_multi(multi)
{
    setObjectName(QStringLiteral("TUtils_SearchDlg"));
    setWindowTitle(QStringLiteral("选择用户"));
    resize(Style::dialogSize());

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("EditSearch"));
    m_search->setPlaceholderText(QStringLiteral("登录名、姓名或部门"));
    m_search->setClearButtonEnabled(true);
    auto *searchLabel = new QLabel(QStringLiteral("查  找"), this);
    searchLabel->setBuddy(m_search);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListUsers"));
    m_list->setRootIsDecorated(false);
    m_list->setAlternatingRowColors(true);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({QStringLiteral("登录名"), QStringLiteral("姓名"), QStringLiteral("部门")});
    m_list->header()->setSectionResizeMode(QHeaderView::Stretch);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);

    // Preset users the list does not hold stay visible (and removable) at the top instead of
    // silently dropping out of the field.
    const QList<User> chosen = resolvePreset(users, preset, multi);
    // Keys are lower-cased to match the case-insensitive comparison in resolvePreset.
    QSet<QString> chosenLogins;
    for (const User &u : chosen) {
        chosenLogins.insert(u.login.toLower());
        if (!u.known)
            addRow(u, true);
    }
    // Each listed user is added once, in list order, after the unknown preset rows.
    for (const User &u : users)
        addRow(u, chosenLogins.contains(u.login.toLower()));

    connect(m_search, &QLineEdit::textChanged, this, &TUtils_SearchDlg::filter);
    // Only single choice accepts on double-click; in multiple choice the user ticks rows instead.
    if (!m_multi)
        connect(m_list, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    m_search->setFocus();
}

void TUtils_SearchDlg::addRow(const User &user, bool chosen)
{
    // Rows and m_users grow together here, which keeps row i and m_users[i] the same user.
    auto *item = new QTreeWidgetItem(m_list, {user.login, user.name, user.department});
    if (!user.known) {
        for (int c = 0; c < m_list->columnCount(); ++c)
            item->setForeground(c, palette().color(QPalette::Disabled, QPalette::Text));
    }
    if (m_multi)
        item->setCheckState(ColLogin, chosen ? Qt::Checked : Qt::Unchecked);
    else if (chosen)
        m_list->setCurrentItem(item);
    m_users << user;
}

void TUtils_SearchDlg::setSearchText(const QString &text)
{
    m_search->setText(text);
}

void TUtils_SearchDlg::filter(const QString &text)
{
    QTreeWidgetItem *firstVisible = nullptr;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        // Relies on row i matching m_users[i]; hiding a row does not remove it, so the indexes
        // stay aligned.
        item->setHidden(!matches(m_users.at(i), text));
        if (!item->isHidden() && !firstVisible)
            firstVisible = item;
    }
    // In single choice the current row follows the search, so typing a name and pressing
    // Enter picks the first match; checked rows of a multiple choice stay checked while hidden.
    if (!m_multi) {
        QTreeWidgetItem *current = m_list->currentItem();
        if (!current || current->isHidden())
            m_list->setCurrentItem(firstVisible);
    }
}

QList<TUtils_SearchDlg::User> TUtils_SearchDlg::selectedUsers() const
{
    QList<User> result;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_list->topLevelItem(i);
        // Multiple choice returns checked rows even when hidden by the search. Single choice
        // returns the current row only while it is visible, so a filtered-out selection gives
        // none.
        const bool chosen = m_multi ? item->checkState(ColLogin) == Qt::Checked
                                    : item == m_list->currentItem() && !item->isHidden();
        if (chosen)
            result << m_users.at(i);
    }
    return result;
}

} // namespace tavro
