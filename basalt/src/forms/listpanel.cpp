/*
 * Shows a searchable record list: a search row above a grid whose rows come from a list model
 * owned by the panel. setSource passes the connection, environment, table, key, condition and
 * parameters to the model, refresh reloads it and tries to keep a sensible current row, and search
 * copies the box text into the model before refreshing. The model's count signals and the grid's
 * row signals are forwarded as the panel's own signals, and countText builds the count line from
 * the model's count state.
 */
#include "basalt/forms/listpanel.h"

#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/guardedconnect.h"
#include "basalt/forms/keldbgrid.h"
#include "basalt/forms/listmodel.h"
#include "basalt/style.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavro {

TListPanel::TListPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelList"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto *searchRow = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("查找："), this);
    EditSearch = new QLineEdit(this);
    EditSearch->setObjectName(QStringLiteral("EditSearch"));
    EditSearch->setPlaceholderText(QStringLiteral("输入要查找的内容，按回车查找"));
    EditSearch->setClearButtonEnabled(true);
    EditSearch->setMinimumWidth(260);
    EditSearch->setMaximumWidth(360);
    label->setBuddy(EditSearch);
    BtnSearch = new QPushButton(Style::icon(Style::Action::Find), Style::caption(Style::Action::Find), this);
    BtnSearch->setObjectName(QStringLiteral("BtnSearch"));
    searchRow->addWidget(label);
    searchRow->addWidget(EditSearch);
    searchRow->addWidget(BtnSearch);
    searchRow->addStretch(1);
    layout->addLayout(searchRow);

    Model = new TListModel(this);
    Grid = new TKELDBGrid(this);
    Grid->setObjectName(QStringLiteral("KELDBGridList"));
    Grid->setListModel(Model);
    layout->addWidget(Grid, 1);

    FindAction = new QAction(this);
    FindAction->setObjectName(QStringLiteral("ActionFind"));
    FindAction->setShortcuts(Style::shortcuts(Style::Action::Find));
    // The Find shortcut fires only while focus is inside this panel, so two panels in one window
    // each answer only within themselves.
    FindAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(FindAction);
    connect(FindAction, &QAction::triggered, this, [this] {
        EditSearch->setFocus(Qt::ShortcutFocusReason);
        EditSearch->selectAll();
    });

    connectGuarded(EditSearch, &QLineEdit::returnPressed, this, &TListPanel::search);
    // An empty box searches for nothing: the ✕ or deleting the text shows every row again, else a
    // record just saved outside the old filter would seem lost under an empty search box.
    connectGuarded(EditSearch, &QLineEdit::textChanged, this, [this] {
        // textChanged fires on every edit, so isSearching keeps a box that is already blank from
        // reloading again after each change; typed text is searched only on Enter or the button.
        if (EditSearch->text().trimmed().isEmpty() && Model->isSearching())
            search();
    });
    connectGuarded(BtnSearch, &QPushButton::clicked, this, &TListPanel::search);
    // Both the arrival of a total and newly inserted rows change what countText reports.
    connect(Model, &TListModel::totalChanged, this, &TListPanel::countChanged);
    connect(Model, &TListModel::rowsInserted, this, &TListPanel::countChanged);
    connect(Grid, &TKELDBGrid::currentRowChanged, this, &TListPanel::currentRowChanged);
    connect(Grid, &TKELDBGrid::rowDoubleClicked, this, &TListPanel::rowDoubleClicked);
}

void TListPanel::setSource(IConnection *connection, TDataEnvironment *environment, const QString &table,
                           const QString &keyField, const QString &condition, const QVariantMap &params)
{
    Model->setEnvironment(environment);
    Model->setSource(connection, table, keyField, condition, params);
}

void TListPanel::refresh(const QVariant &keepKey)
{
    // Taken before the reload as the fallback position when no key is given or the key is gone.
    const int oldRow = Grid->currentRow();
    Model->setCountAtOnce(Dialogs::instance().isBatch());
    Model->reload();
    // A key still present after the reload wins; otherwise the old row index is kept but clipped
    // to the new end, e.g. old row 7 with 5 rows left gives row 4. With no rows, rowCount() - 1 is
    // -1 and no row is set.
    int row = keepKey.isValid() && !keepKey.isNull() ? Model->rowOfKey(keepKey) : -1;
    if (row < 0 && oldRow >= 0)
        row = qMin(oldRow, Model->rowCount() - 1);
    if (row >= 0)
        Grid->setCurrentRow(row);
    emit refreshed();
    // Sent here as well, since a reload need not make the model emit either count signal.
    emit countChanged();
}

void TListPanel::search()
{
    Model->setSearchText(EditSearch->text());
    refresh();
}

DataSet &TListPanel::rows() const
{
    return Model->rows();
}

QVariant TListPanel::currentKey() const
{
    return Model->keyAt(Grid->currentRow());
}

QString TListPanel::countText() const
{
    // Checked in order: a known total, then a count still running, then only the rows shown so
    // far.
    if (Model->isTotalKnown())
        return QStringLiteral("共 %1 条记录").arg(Model->totalCount());
    if (Model->isCounting())
        return QStringLiteral("已显示 %1 条记录，正在统计总数…").arg(Model->rowCount());
    return QStringLiteral("已显示 %1 条记录").arg(Model->rowCount());
}

} // namespace tavro
