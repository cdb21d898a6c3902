/*
 * A line edit that offers a list of items, each a display value with an optional number, loaded
 * from an SQL query or given directly, with a completer and a popup search list. Loading is lazy:
 * ensureLoaded runs Refresh once per query, and SetListSQL resets that. m_itemIndex records which
 * item the text names. It is kept in step by syncIndexToText on every typed change and set
 * directly by pick, and both paths emit Change. The popup is built once by dropDown and refilled
 * by fillList through filterItems, and each list row stores its index into m_items.
 */
#include "basalt/widgets/kelsuperedit.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/errors.h"
#include "basalt/style.h"

#include <QAction>
#include <QCompleter>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QStringListModel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavro {

// Keeps the indexes of items whose value, or whose number in string form, contains the trimmed
// search, ignoring case. A blank search keeps every row; for example, " 12 " matches number 1203
// and value "A12".
QList<int> TKELSuperEdit::filterItems(const QList<Item> &items, const QString &search)
{
    const QString s = search.trimmed();
    QList<int> rows;
    for (int i = 0; i < items.size(); ++i) {
        const Item &item = items[i];
        if (s.isEmpty() || item.value.contains(s, Qt::CaseInsensitive)
            || (!item.number.isNull() && item.number.toString().contains(s, Qt::CaseInsensitive)))
            rows << i;
    }
    return rows;
}

TKELSuperEdit::TKELSuperEdit(QWidget *parent) : QLineEdit(parent)
{
    QAction *open = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    open->setObjectName(QStringLiteral("ActDropDown"));
    open->setToolTip(QStringLiteral("选择"));
    connect(open, &QAction::triggered, this, &TKELSuperEdit::showDropDown);

    // updateCompleter casts completer()->model() to QStringListModel, so the completer must keep
    // this model type.
    auto *completer = new QCompleter(new QStringListModel(this), this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    setCompleter(completer);

    // pick sets m_picking around setText and emits Change itself afterwards. Without this guard,
    // each pick would emit Change twice.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (m_picking)
            return;
        syncIndexToText();
        emit Change();
    });
}

// Only stores the query and marks it unloaded. The next ensureLoaded or Refresh runs it, so this
// may be called before a connection is set.
void TKELSuperEdit::SetListSQL(const QString &sql, const QVariantMap &params)
{
    m_sql = sql;
    m_params = params;
    m_loaded = false;
}

void TKELSuperEdit::ensureLoaded()
{
    // Without a connection or SQL nothing loads, so items given by SetItemList stay as they are.
    if (!m_loaded && m_connection && !m_sql.isEmpty())
        Refresh();
}

void TKELSuperEdit::Refresh()
{
    if (!m_connection || m_sql.isEmpty())
        return;
    // Tried once per query: a broken statement is reported once, not at every keystroke.
    m_loaded = true;
    QList<Item> items;
    // Nothing is assigned inside the lambda except the local list, so a failed query leaves the
    // old items and index untouched.
    const bool ok = guarded([&] {
        const auto ds = m_connection->OpenQuery(m_sql, m_params);
        // Without a named value field the second column is used, or the first when there is only
        // one: FieldCount 3 gives index 1, and FieldCount 1 gives qMin(1, 0) = 0.
        const int valueIndex = m_valueField.isEmpty() ? qMin(1, ds->FieldCount() - 1)
                                                      : ds->FieldByName(m_valueField).Index();
        // An index of -1 gives every item a null number.
        const int numberIndex = m_numberField.isEmpty() ? -1 : ds->FieldByName(m_numberField).Index();
        for (ds->First(); !ds->Eof(); ds->Next()) {
            items.append({numberIndex < 0 ? QVariant() : ds->FieldAt(numberIndex).Value(),
                          ds->FieldAt(valueIndex).AsString()});
        }
    });
    if (!ok)
        return;
    // The chosen row keeps its place by number across a refresh; otherwise the text decides.
    const QVariant chosen = Number();
    m_items = items;
    updateCompleter();
    m_itemIndex = -1;
    if (!chosen.isNull()) {
        for (int i = 0; i < m_items.size(); ++i) {
            // The old index survives only when both number and current text still match; the loop
            // keeps the last such row. Otherwise syncIndexToText falls back to the first item
            // whose value equals the text.
            if (m_items[i].number.toString() == chosen.toString() && m_items[i].value == text())
                m_itemIndex = i;
        }
    }
    syncIndexToText();
    if (m_popup && m_popup->isVisible())
        fillList(m_search->text());
}

// Marking the list loaded stops ensureLoaded from replacing it with query results until SetListSQL
// is called again. An explicit Refresh still replaces it.
void TKELSuperEdit::SetItemList(const QList<Item> &items)
{
    m_items = items;
    m_loaded = true;
    m_itemIndex = -1;
    updateCompleter();
    syncIndexToText();
}

const QList<TKELSuperEdit::Item> &TKELSuperEdit::ItemList()
{
    ensureLoaded();
    return m_items;
}

QStringList TKELSuperEdit::Items()
{
    QStringList values;
    for (const Item &item : ItemList())
        values << item.value;
    return values;
}

void TKELSuperEdit::updateCompleter()
{
    QStringList values;
    for (const Item &item : m_items)
        values << item.value;
    // Duplicates are removed only from the completer; m_items keeps them, and they are told apart
    // by index.
    values.removeDuplicates();
    static_cast<QStringListModel *>(completer()->model())->setStringList(values);
}

void TKELSuperEdit::syncIndexToText()
{
    // When the current index still names the text, it is kept. This way a duplicate value chosen
    // by number is not swapped for its first twin.
    if (m_itemIndex >= 0 && m_itemIndex < m_items.size() && m_items[m_itemIndex].value == text())
        return;
    m_itemIndex = indexOfValue(text());
}

int TKELSuperEdit::indexOfValue(const QString &value) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].value == value)
            return i;
    }
    return -1;
}

// index must be in range, since it is not checked here. m_itemIndex is set before setText, and
// Change is emitted once even when the text did not change.
void TKELSuperEdit::pick(int index)
{
    m_picking = true;
    m_itemIndex = index;
    setText(m_items[index].value);
    m_picking = false;
    emit Change();
}

// Any out-of-range index, including -1, clears the field instead.
void TKELSuperEdit::SetItemIndex(int index)
{
    ensureLoaded();
    if (index >= 0 && index < m_items.size())
        pick(index);
    else
        ClearValue();
}

QVariant TKELSuperEdit::Number() const
{
    return m_itemIndex >= 0 && m_itemIndex < m_items.size() ? m_items[m_itemIndex].number : QVariant();
}

// When no item has the value, the text is still set. The textChanged handler then leaves the index
// at -1 and emits Change.
bool TKELSuperEdit::SelectByValue(const QString &value)
{
    ensureLoaded();
    if (const int existing = indexOfValue(value); existing >= 0) {
        pick(existing);
        return true;
    }
    setText(value);
    return false;
}

bool TKELSuperEdit::SelectByNumber(const QVariant &number)
{
    ensureLoaded();
    if (number.isNull())
        return false;
    for (int i = 0; i < m_items.size(); ++i) {
        // Numbers compare by string form, so 7 and "7" match. Items without a number are skipped.
        if (!m_items[i].number.isNull() && m_items[i].number.toString() == number.toString()) {
            pick(i);
            return true;
        }
    }
    return false;
}

void TKELSuperEdit::ClearValue()
{
    m_itemIndex = -1;
    // clear() on an empty field changes no text and fires no textChanged, so Change is emitted
    // here. That way it fires once in both branches.
    if (text().isEmpty())
        emit Change();
    else
        clear();
}

// The value is trimmed, and a blank one is ignored. A value already listed is picked rather than
// added twice.
void TKELSuperEdit::AddValue(const QString &text)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return;
    ensureLoaded();
    if (const int existing = indexOfValue(value); existing >= 0) {
        pick(existing);
        return;
    }
    // The new item has no number and exists only in memory; the next Refresh replaces the list.
    m_items.append({QVariant(), value});
    updateCompleter();
    pick(int(m_items.size()) - 1);
}

QFrame *TKELSuperEdit::dropDown()
{
    if (m_popup)
        return m_popup;
    // Built once and parented to this widget; later calls return the same frame.
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("DropDown"));
    m_popup->setFrameShape(QFrame::StyledPanel);
    m_search = new QLineEdit(m_popup);
    m_search->setObjectName(QStringLiteral("EditSearch"));
    m_search->setClearButtonEnabled(true);
    m_list = new QListWidget(m_popup);
    m_list->setObjectName(QStringLiteral("ListItems"));

    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(m_search, 1);
    auto button = [&](const char *name, const char *icon, const QString &caption, auto slot) {
        auto *b = new QToolButton(m_popup);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(Style::icon(QString::fromLatin1(icon)));
        b->setText(caption);
        b->setToolTip(caption);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, slot);
        row->addWidget(b);
    };
    button("BtnSearch", "find", QStringLiteral("查找"), [this] { fillList(m_search->text()); });
    button("BtnAdd", "new", QStringLiteral("添加"), [this] {
        // Adds the search text when it is not blank, and otherwise the field's own text.
        AddValue(m_search->text().trimmed().isEmpty() ? text() : m_search->text());
        m_popup->hide();
    });
    button("BtnClear", "cancel", QStringLiteral("清除"), [this] {
        ClearValue();
        m_popup->hide();
    });
    button("BtnRefresh", "refresh", QStringLiteral("刷新"), [this] {
        Refresh();
        fillList(m_search->text());
    });
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);
    layout->addLayout(row);
    layout->addWidget(m_list, 1);

    auto choose = [this](QListWidgetItem *item) {
        if (!item)
            return;
        // UserRole holds the item's index into m_items as written by fillList. The list must be
        // refilled whenever m_items changes, or these indexes go stale.
        pick(item->data(Qt::UserRole).toInt());
        m_popup->hide();
    };
    connect(m_list, &QListWidget::itemClicked, this, choose);
    connect(m_list, &QListWidget::itemActivated, this, choose);
    connect(m_search, &QLineEdit::textChanged, this, &TKELSuperEdit::fillList);
    // Enter in the search box picks the highlighted row; choose ignores a null item when the list
    // is empty.
    connect(m_search, &QLineEdit::returnPressed, this, [this, choose] { choose(m_list->currentItem()); });
    return m_popup;
}

void TKELSuperEdit::fillList(const QString &search)
{
    // Nothing to fill before the popup has been built.
    if (!m_list)
        return;
    m_list->clear();
    for (int row : filterItems(m_items, search)) {
        auto *item = new QListWidgetItem(m_items[row].value, m_list);
        item->setData(Qt::UserRole, row);
        if (row == m_itemIndex)
            m_list->setCurrentItem(item);
    }
    // The chosen item is highlighted when it is shown; otherwise the first row is.
    if (!m_list->currentItem() && m_list->count() > 0)
        m_list->setCurrentRow(0);
}

void TKELSuperEdit::showDropDown()
{
    if (!isEnabled() || isReadOnly())
        return;
    ensureLoaded();
    QFrame *popup = dropDown();
    // Signals are blocked while clearing so fillList is not run twice; it runs once just below
    // with an empty search.
    m_search->blockSignals(true);
    m_search->clear();
    m_search->blockSignals(false);
    fillList(QString());
    // The popup is at least as wide as the field, takes its height from m_dropDownSize, and opens
    // just below the field.
    popup->resize(qMax(m_dropDownSize.width(), width()), m_dropDownSize.height());
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    m_search->setFocus();
}

} // namespace tavro
