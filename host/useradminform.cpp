/*
 * Provides an administration window for user accounts, groups and the rights granted to either,
 * working on the default connection through UserAccounts and SignInTokens. A user page, a group
 * page and a shared rights tree sit in a splitter. The tab widget, the two radio buttons and the
 * user and group combos drive one another, so the rights tree follows the user or group of the
 * current page. Reload methods refill widgets with their signals blocked and then call showUser or
 * showRights once themselves. Button handlers run inside guarded, so a DbError thrown for a
 * missing selection or bad input stops the action before anything is written.
 */
#include "useradminform.h"
#include "checktree.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dberror.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/global.h"
#include "basalt/services.h"
#include "basalt/signintokens.h"
#include "basalt/useraccounts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavro {

namespace {

// The QPointer becomes null if the HostServices object is destroyed, and fillRightsTree then
// leaves the tree empty instead of reading a freed object.
QPointer<HostServices> g_services;

// The object name lets findChild locate the button by name.
QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// named returns the widget it was given, so creating, naming and storing a widget fit in one
// expression.
template <class W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Combo items read "code|text". For example, "zhang|张三" gives "zhang" and "D01|财务部" gives "D01".
// An item without '|' is returned whole and trimmed.
QString codeOf(const QString &item)
{
    return item.section(QLatin1Char('|'), 0, 0).trimmed();
}

} // namespace

// The pointer is shared by every form. It must be set before a form is constructed, or
// fillRightsTree finds nothing to list.
void UserAdminForm::setServices(HostServices *services)
{
    g_services = services;
}

// The pages are built before anything is connected, because the lambdas below use m_rightsOfGroup
// and m_tabs. Data is loaded last inside guarded, so a failed query still leaves the form open
// with empty lists.
UserAdminForm::UserAdminForm(QWidget *parent) : TApplinkForm(parent)
{
    setObjectName(QStringLiteral("FmUserAdmin"));
    setWindowTitle(QStringLiteral("用户管理"));
    resize(1100, 640);
    m_tabs = named(new QTabWidget(this), "TabAdmin");
    m_tabs->addTab(buildUserPage(), QStringLiteral("用户"));
    m_tabs->addTab(buildGroupPage(), QStringLiteral("组"));
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_tabs);
    splitter->addWidget(buildRightsPanel());
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    // Page 1 is the group page. Checking the matching radio fires toggled, which sets the index
    // that is already current, so no second currentChanged follows and the two stay in step
    // without looping.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int page) {
        (page == 1 ? m_rightsOfGroup : m_rightsOfUser)->setChecked(true);
        showRights();
    });
    // toggled fires both on check and on uncheck, so checking the user radio unchecks this one and
    // brings back page 0.
    connect(m_rightsOfGroup, &QRadioButton::toggled, this, [this](bool group) { m_tabs->setCurrentIndex(group ? 1 : 0); });

    guarded([&] {
        fillRightsTree();
        const auto departs =
            connection()->OpenQuery(QStringLiteral("SELECT vDepartCode, vDepartment FROM Dic_Department ORDER BY iOrder, vDepartCode"));
        // The empty first department entry means "no department". showUser and newUser select
        // index 0 for it, and codeOf turns it into an empty code when saving.
        m_depart->addItem(QString());
        for (departs->First(); !departs->Eof(); departs->Next())
            m_depart->addItem(departs->FieldAt(0).AsString() + QLatin1Char('|') + departs->FieldAt(1).AsString());
        // Groups are loaded before users, so the group tree already has its entries when
        // reloadUsers shows the first user's groups.
        reloadGroups(QString());
        reloadUsers(QString());
    });
}

UserAdminForm::~UserAdminForm() = default;

// This throws instead of returning null, so callers inside guarded turn a missing connection into
// an error rather than a null dereference.
IConnection *UserAdminForm::connection() const
{
    IConnection *c = TGlobal::GetInstance().DefaultConnection;
    if (!c)
        throw DbError(QStringLiteral("没有数据库连接"));
    return c;
}

QWidget *UserAdminForm::buildUserPage()
{
    auto *page = new QWidget(this);
    // The six columns match the six cells reloadUsers writes for each user.
    m_grid = named(new QTableWidget(0, 6, page), "GridUsers");
    m_grid->setHorizontalHeaderLabels({QStringLiteral("用户名"), QStringLiteral("姓名"), QStringLiteral("部门"),
                                       QStringLiteral("组"), QStringLiteral("管理员"), QStringLiteral("停用")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // A grid row number equals the combo index because reloadUsers fills both from one list in the
    // same order. Moving the combo then shows that user through its own signal.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0 && row < m_user->count())
            m_user->setCurrentIndex(row);
    });

    m_user = named(new QComboBox(page), "ComboUser");
    m_login = named(new QLineEdit(page), "EditLogin");
    m_name = named(new QLineEdit(page), "EditName");
    m_depart = named(new QComboBox(page), "ComboDepart");
    m_mobile = named(new QLineEdit(page), "EditMobile");
    m_email = named(new QLineEdit(page), "EditEmail");
    m_groups = named(new CheckTree(page), "TreeUserGroups");
    m_groups->setMaximumHeight(110);
    m_admin = named(new QCheckBox(QStringLiteral("管理员（拥有全部权限）"), page), "CheckAdmin");
    m_disabled = named(new QCheckBox(QStringLiteral("停用（不能登录）"), page), "CheckDisabled");
    m_password = named(new QLineEdit(page), "EditPassword");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("新用户的密码，或重置后的密码"));
    // Picking a user switches to the user tab, and through currentChanged that also checks the
    // user radio.
    connect(m_user, &QComboBox::currentIndexChanged, this, [this] {
        m_tabs->setCurrentIndex(0);
        showUser();
    });

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("选择用户"), m_user);
    form->addRow(QStringLiteral("用户名"), m_login);
    form->addRow(QStringLiteral("姓名"), m_name);
    form->addRow(QStringLiteral("部门"), m_depart);
    form->addRow(QStringLiteral("手机"), m_mobile);
    form->addRow(QStringLiteral("电子邮件"), m_email);
    form->addRow(QStringLiteral("所属组"), m_groups);
    form->addRow(QString(), m_admin);
    form->addRow(QString(), m_disabled);
    form->addRow(QStringLiteral("密码"), m_password);
    m_tokens = named(new QLabel(page), "LabelTokens");
    m_tokens->setWordWrap(true);
    form->addRow(QStringLiteral("登录令牌"), m_tokens);

    auto *buttons = new QHBoxLayout;
    QPushButton *add = button(page, "BtnNewUser", QStringLiteral("新建用户"));
    QPushButton *save = button(page, "BtnSaveUser", QStringLiteral("保存用户"));
    QPushButton *reset = button(page, "BtnResetPassword", QStringLiteral("重置密码"));
    QPushButton *revoke = button(page, "BtnRevokeTokens", QStringLiteral("撤销令牌"));
    connect(add, &QPushButton::clicked, this, &UserAdminForm::newUser);
    // Each handler runs inside guarded, so a DbError it throws is caught there and does not leave
    // the slot.
    connect(revoke, &QPushButton::clicked, this, [this] { guarded([this] { revokeTokens(); }); });
    connect(save, &QPushButton::clicked, this, [this] { guarded([this] { saveUser(); }); });
    connect(reset, &QPushButton::clicked, this, [this] { guarded([this] { resetPassword(); }); });
    buttons->addWidget(add);
    buttons->addWidget(save);
    buttons->addWidget(reset);
    buttons->addWidget(revoke);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_grid, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    return page;
}

QWidget *UserAdminForm::buildGroupPage()
{
    auto *page = new QWidget(this);
    m_group = named(new QComboBox(page), "ComboGroup");
    m_groupName = named(new QLineEdit(page), "EditGroupName");
    // When the group tab is already current, setCurrentIndex fires no currentChanged, so
    // showRights is called here explicitly as well.
    connect(m_group, &QComboBox::currentIndexChanged, this, [this] {
        m_tabs->setCurrentIndex(1);
        showRights();
    });
    QPushButton *add = button(page, "BtnAddGroup", QStringLiteral("新建组"));
    QPushButton *remove = button(page, "BtnRemoveGroup", QStringLiteral("删除组"));
    connect(add, &QPushButton::clicked, this, [this] { guarded([this] { addGroup(); }); });
    connect(remove, &QPushButton::clicked, this, [this] { guarded([this] { removeGroup(); }); });
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("选择组"), m_group);
    form->addRow(QString(), remove);
    form->addRow(QStringLiteral("新组名"), m_groupName);
    form->addRow(QString(), add);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("组的成员在用户页的“所属组”中设置；删除组同时删除它的权限和成员关系。"), page));
    layout->addStretch();
    return page;
}

QWidget *UserAdminForm::buildRightsPanel()
{
    auto *panel = new QWidget(this);
    m_rightsOfUser = named(new QRadioButton(QStringLiteral("用户的权限"), panel), "RadioRightsUser");
    m_rightsOfGroup = named(new QRadioButton(QStringLiteral("组的权限"), panel), "RadioRightsGroup");
    // The user radio starts checked to match the user tab, which is page 0 and shown first.
    m_rightsOfUser->setChecked(true);
    m_rightsOf = named(new QLabel(panel), "LabelRightsOf");
    m_rights = named(new CheckTree(panel), "TreeRights");
    QPushButton *save = button(panel, "BtnSaveRights", QStringLiteral("保存权限"));
    connect(save, &QPushButton::clicked, this, [this] { guarded([this] { saveRights(); }); });
    auto *layout = new QVBoxLayout(panel);
    auto *whose = new QHBoxLayout;
    whose->addWidget(m_rightsOfUser);
    whose->addWidget(m_rightsOfGroup);
    whose->addStretch();
    layout->addLayout(whose);
    layout->addWidget(m_rightsOf);
    layout->addWidget(m_rights, 1);
    layout->addWidget(save, 0, Qt::AlignRight);
    return panel;
}

// Every registered path is a right, "*" entries (rights that code asks for, link-only forms)
// included; entries without a path are open to everyone and have no right to grant.
void UserAdminForm::fillRightsTree()
{
    // The tree is cleared first, so a refill never duplicates entries. Without services it stays
    // empty.
    m_rights->clearValues();
    if (!g_services)
        return;
    for (const ServiceEntry &entry : g_services->entries())
        if (!entry.menuPath.isEmpty() && !entry.item().isEmpty())
            m_rights->addValue(entry.group(), entry.item(), entry.menuPath);
}

void UserAdminForm::reloadUsers(const QString &select)
{
    // Signals are blocked while the combo is cleared and refilled, so showUser is not called for
    // every item; it runs once at the end.
    const QList<UserAccount> users = UserAccounts(*connection()).users();
    const QSignalBlocker quiet(m_user);
    m_user->clear();
    m_grid->setRowCount(int(users.size()));
    int current = 0;
    for (int row = 0; row < users.size(); ++row) {
        const UserAccount &u = users.at(row);
        m_user->addItem(u.login + QLatin1Char('|') + u.name);
        const QStringList cells{u.login, u.name, u.departCode, u.groups.join(QLatin1Char(',')),
                                u.admin ? QStringLiteral("是") : QString(), u.disabled ? QStringLiteral("是") : QString()};
        for (int col = 0; col < cells.size(); ++col)
            m_grid->setItem(row, col, new QTableWidgetItem(cells.at(col)));
        if (u.login == select)
            current = row;
    }
    // The selected login's row is chosen if it is found, otherwise row 0; an empty list gives -1
    // and blank fields. For example, select "li" found at row 2 gives index 2.
    m_user->setCurrentIndex(users.isEmpty() ? -1 : current);
    showUser();
}

void UserAdminForm::reloadGroups(const QString &select)
{
    const QStringList groups = UserAccounts(*connection()).groups();
    {
        const QSignalBlocker quiet(m_group);
        m_group->clear();
        m_group->addItems(groups);
        // indexOf returns -1 for a missing or empty name, and max turns that into 0, so after a
        // group is removed the first group is selected.
        m_group->setCurrentIndex(groups.isEmpty() ? -1 : std::max(0, int(groups.indexOf(select))));
    }
    // The user's checked groups are saved before the tree is rebuilt and restored after it, so
    // unsaved ticks on the user page survive a group change.
    const QSet<QString> members = m_groups->checkedValues();
    m_groups->clearValues();
    for (const QString &group : groups)
        m_groups->addValue(QString(), group, group);
    m_groups->setCheckedValues(members);
    showRights();
}

QString UserAdminForm::currentLogin() const
{
    // While a new user is being entered there is no login yet, so showRights disables the rights
    // tree until the user is saved.
    return m_newUser ? QString() : codeOf(m_user->currentText());
}

QString UserAdminForm::currentGroup() const
{
    return m_group->currentText().trimmed();
}

bool UserAdminForm::editingGroup() const
{
    return m_rightsOfGroup->isChecked();
}

// Showing a user always ends new-user mode. A failed or missing lookup leaves u
// default-constructed, so the fields are cleared instead of keeping the previous user's data.
void UserAdminForm::showUser()
{
    m_newUser = false;
    m_login->setReadOnly(true);
    m_password->clear();
    UserAccount u;
    guarded([&] {
        if (!m_user->currentText().isEmpty())
            UserAccounts(*connection()).find(codeOf(m_user->currentText()), u);
    });
    m_login->setText(u.login);
    m_name->setText(u.name);
    // The match is on the prefix "code|", so "D01" finds "D01|财务部" but not "D010|…". A code that
    // is not found gives -1, which becomes the blank entry 0.
    const int depart = u.departCode.isEmpty() ? 0 : m_depart->findText(u.departCode + QLatin1Char('|'), Qt::MatchStartsWith);
    m_depart->setCurrentIndex(std::max(0, depart));
    m_mobile->setText(u.mobile);
    m_email->setText(u.email);
    m_groups->setCheckedValues(QSet<QString>(u.groups.begin(), u.groups.end()));
    m_admin->setChecked(u.admin);
    m_disabled->setChecked(u.disabled);
    showTokens(u.login);
    // Grid signals are blocked while the row is selected, so currentCellChanged does not set the
    // combo again and re-enter showUser.
    if (m_user->currentIndex() >= 0 && m_grid->currentRow() != m_user->currentIndex()) {
        const QSignalBlocker quiet(m_grid);
        m_grid->selectRow(m_user->currentIndex());
    }
    showRights();
}

// When there is no principal (no group, or a user not yet saved), the tree is cleared and disabled
// so nothing can be ticked for nobody. For a user, only the user's own rights are checked; group
// rights are not merged into the tree.
void UserAdminForm::showRights()
{
    const bool group = editingGroup();
    const QString principal = group ? currentGroup() : currentLogin();
    if (principal.isEmpty()) {
        m_rightsOf->setText(QStringLiteral("权限: 请先选择或保存一个%1").arg(group ? QStringLiteral("组") : QStringLiteral("用户")));
        m_rights->setCheckedValues({});
        m_rights->setEnabled(false);
        return;
    }
    m_rights->setEnabled(true);
    m_rightsOf->setText(group ? QStringLiteral("权限: 组 %1").arg(principal)
                              : QStringLiteral("权限: 用户 %1（另加所属组的权限）").arg(principal));
    guarded([&] { m_rights->setCheckedValues(UserAccounts(*connection()).rights(principal, group)); });
}

// The combo is set to -1 with its signals blocked, because its handler would call showUser, which
// clears m_newUser and makes the login read-only again.
void UserAdminForm::newUser()
{
    m_tabs->setCurrentIndex(0);
    {
        const QSignalBlocker quiet(m_user);
        m_user->setCurrentIndex(-1);
    }
    m_grid->clearSelection();
    m_newUser = true;
    m_login->setReadOnly(false);
    for (QLineEdit *edit : {m_login, m_name, m_mobile, m_email, m_password})
        edit->clear();
    m_tokens->clear();
    m_depart->setCurrentIndex(0);
    m_groups->setCheckedValues({});
    m_admin->setChecked(false);
    m_disabled->setChecked(false);
    showRights();
    m_login->setFocus();
}

// Selection and group names are checked before anything is written. An existing user is updated
// without touching the password field's content, and only a new user is created with it.
void UserAdminForm::saveUser()
{
    if (!m_newUser && currentLogin().isEmpty())
        throw DbError(QStringLiteral("请先选择用户或点“新建用户”"));
    if (!m_groups->unknownValues().isEmpty())
        throw DbError(QStringLiteral("没有这个组: %1").arg(m_groups->unknownValues().join(QLatin1Char(','))));
    UserAccount u;
    u.login = m_newUser ? m_login->text().trimmed() : currentLogin();
    u.name = m_name->text().trimmed();
    u.departCode = codeOf(m_depart->currentText());
    u.mobile = m_mobile->text().trimmed();
    u.email = m_email->text().trimmed();
    const QString order = m_groups->checkedText();
    // Splitting an empty string would give one empty group name, so an empty text becomes an empty
    // list instead.
    u.groups = order.isEmpty() ? QStringList() : order.split(QLatin1Char('\n'));
    u.admin = m_admin->isChecked();
    u.disabled = m_disabled->isChecked();
    // An administrator editing their own account cannot disable it or drop their admin flag. The
    // check applies only when the current session is an administrator.
    if (u.login == TGlobal::GetInstance().session().userCode && (u.disabled || !u.admin) &&
        TGlobal::GetInstance().session().admin)
        throw DbError(QStringLiteral("不能停用自己或取消自己的管理员身份"));
    UserAccounts accounts(*connection());
    if (m_newUser) {
        accounts.addUser(u, m_password->text());
    } else {
        accounts.updateUser(u);
    }
    m_password->clear();
    reloadUsers(u.login);
    Dialogs::instance().information(QStringLiteral("用户已保存: %1").arg(u.login));
}

void UserAdminForm::resetPassword()
{
    const QString login = currentLogin();
    if (login.isEmpty())
        throw DbError(QStringLiteral("请先选择用户"));
    // The field is cleared before the database call, so the password text is gone from the form
    // even if resetPassword throws.
    const QString password = m_password->text();
    m_password->clear();
    UserAccounts(*connection()).resetPassword(login, password);
    Dialogs::instance().information(QStringLiteral("密码已重置: %1").arg(login));
}

// Each token shows as "name（created 签发，last use or 未使用）", and an unnamed one shows as "令牌 N" with
// its number. An empty login or a failed query shows "无".
void UserAdminForm::showTokens(const QString &login)
{
    QList<SignInTokenInfo> tokens;
    if (!login.isEmpty())
        guarded([&] { tokens = SignInTokens(*connection()).tokens(login); });
    QStringList shown;
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
    for (const SignInTokenInfo &token : std::as_const(tokens))
        shown << QStringLiteral("%1（%2 签发，%3）")
                     .arg(token.name.isEmpty() ? QStringLiteral("令牌 %1").arg(token.number) : token.name,
                          token.created.toString(format),
                          token.lastUsed.isValid() ? QStringLiteral("上次使用 ") + token.lastUsed.toString(format)
                                                   : QStringLiteral("未使用"));
    m_tokens->setText(tokens.isEmpty() ? QStringLiteral("无")
                                       : QStringLiteral("%1 个: ").arg(tokens.size()) + shown.join(QStringLiteral("；")));
}

// Tokens are counted first, so a user with none gets a notice and no question. After revoking, the
// label is refreshed from the database.
void UserAdminForm::revokeTokens()
{
    const QString login = currentLogin();
    if (login.isEmpty())
        throw DbError(QStringLiteral("请先选择用户"));
    SignInTokens tokens(*connection());
    const qsizetype count = tokens.tokens(login).size();
    if (count == 0) {
        Dialogs::instance().information(QStringLiteral("用户 %1 没有登录令牌").arg(login));
        return;
    }
    if (!Dialogs::instance().question(QStringLiteral("撤销用户“%1”的全部 %2 个登录令牌吗？").arg(login).arg(count)))
        return;
    tokens.revokeAll(login);
    showTokens(login);
    Dialogs::instance().information(QStringLiteral("令牌已撤销: %1").arg(login));
}

// After the group is added, the field is cleared and the group tab comes forward. reloadGroups
// then selects the new name, or the first group if the list lacks it.
void UserAdminForm::addGroup()
{
    const QString name = m_groupName->text().trimmed();
    UserAccounts(*connection()).addGroup(name);
    m_groupName->clear();
    m_tabs->setCurrentIndex(1);
    reloadGroups(name);
    Dialogs::instance().information(QStringLiteral("组已创建: %1").arg(name));
}

// Users are reloaded after groups, because the grid's group column and the memberships have
// changed. currentLogin is read before reloadUsers clears the combo.
void UserAdminForm::removeGroup()
{
    const QString name = currentGroup();
    if (name.isEmpty())
        throw DbError(QStringLiteral("请先选择组"));
    if (!Dialogs::instance().question(QStringLiteral("删除组“%1”及其权限和成员关系吗？").arg(name)))
        return;
    UserAccounts(*connection()).removeGroup(name);
    reloadGroups(QString());
    reloadUsers(currentLogin());
    Dialogs::instance().information(QStringLiteral("组已删除: %1").arg(name));
}

// The radio buttons decide whether a group or a user is written. Unknown rights stop the save
// before the checked set is written for that principal.
void UserAdminForm::saveRights()
{
    const bool group = editingGroup();
    const QString principal = group ? currentGroup() : currentLogin();
    if (principal.isEmpty())
        throw DbError(group ? QStringLiteral("请先选择组") : QStringLiteral("请先选择用户"));
    if (!m_rights->unknownValues().isEmpty())
        throw DbError(QStringLiteral("没有这个权限: %1").arg(m_rights->unknownValues().join(QLatin1Char(','))));
    UserAccounts(*connection()).setRights(principal, group, m_rights->checkedValues());
    Dialogs::instance().information(group ? QStringLiteral("权限已保存: 组 %1").arg(principal)
                                          : QStringLiteral("权限已保存: 用户 %1").arg(principal));
}

} // namespace tavro
