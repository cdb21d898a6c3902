/*
 * Builds a one-column tree of check boxes whose leaves carry their values under UserRole, while
 * parents are auto-tristate and follow their leaves. The m_updating flag silences checkedChanged
 * during changes made in code, so only user toggles, arriving through itemChanged, emit it
 * directly. Values go out as newline-joined text and come in split by a literal "\n", a newline or
 * a comma. Values with no matching leaf are kept in m_unknown.
 */
#include "checktree.h"

#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace tavro {

CheckTree::CheckTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int) { itemToggled(item); });
}

void CheckTree::addValue(const QString &parentCaption, const QString &caption, const QString &value)
{
    // The rollback restores the earlier flag on return, so a call nested inside another quiet
    // section keeps it set.
    const QScopedValueRollback<bool> quiet(m_updating, true);
    QTreeWidgetItem *parent = invisibleRootItem();
    if (!parentCaption.isEmpty()) {
        const QList<QTreeWidgetItem *> found = findItems(parentCaption, Qt::MatchExactly);
        // Only a top-level item can serve as the parent. Without one, a new top-level item is
        // made, checkable and auto-tristate so its state follows its leaves.
        const auto top = std::find_if(found.begin(), found.end(), [](QTreeWidgetItem *i) { return !i->parent(); });
        if (top != found.end()) {
            parent = *top;
        } else {
            parent = new QTreeWidgetItem(this, QStringList{parentCaption});
            parent->setFlags(parent->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
            parent->setCheckState(0, Qt::Unchecked);
            parent->setExpanded(true);
        }
    }
    auto *leaf = new QTreeWidgetItem(parent, QStringList{caption});
    leaf->setData(0, Qt::UserRole, value);
    leaf->setToolTip(0, value);
    leaf->setFlags(leaf->flags() | Qt::ItemIsUserCheckable);
    leaf->setCheckState(0, Qt::Unchecked);
}

void CheckTree::clearValues()
{
    const QScopedValueRollback<bool> quiet(m_updating, true);
    m_unknown.clear();
    clear();
}

QList<QTreeWidgetItem *> CheckTree::leaves() const
{
    QList<QTreeWidgetItem *> result;
    // The iterator needs a non-const tree. It walks in display order, and items without children
    // are taken as leaves.
    for (QTreeWidgetItemIterator it(const_cast<CheckTree *>(this)); *it; ++it)
        if ((*it)->childCount() == 0)
            result.append(*it);
    return result;
}

QSet<QString> CheckTree::checkedValues() const
{
    QSet<QString> values;
    for (QTreeWidgetItem *leaf : leaves())
        if (leaf->checkState(0) == Qt::Checked)
            values.insert(leaf->data(0, Qt::UserRole).toString());
    return values;
}

void CheckTree::setCheckedValues(const QSet<QString> &values)
{
    // A change made from code forgets earlier unknown values; setCheckedText restores its own
    // unknown values afterwards.
    m_unknown.clear();
    {
        const QScopedValueRollback<bool> quiet(m_updating, true);
        for (QTreeWidgetItem *leaf : leaves())
            leaf->setCheckState(0, values.contains(leaf->data(0, Qt::UserRole).toString()) ? Qt::Checked : Qt::Unchecked);
    }
    // Emitted once, after every leaf is set, because the per-item changes above were silenced.
    emit checkedChanged();
}

QString CheckTree::checkedText() const
{
    // In the order shown, so a reader sees the tree's order.
    QStringList values;
    for (QTreeWidgetItem *leaf : leaves())
        if (leaf->checkState(0) == Qt::Checked)
            values.append(leaf->data(0, Qt::UserRole).toString());
    return values.join(QLatin1Char('\n'));
}

void CheckTree::setCheckedText(const QString &text)
{
    // Matches a literal backslash-n, a real newline or a comma. For example, "a\nb, c" gives a, b
    // and c.
    static const QRegularExpression separators(QStringLiteral("\\\\n|\\n|,"));
    QSet<QString> values;
    // Pieces are trimmed, blank ones are skipped, and duplicates collapse into one entry in the
    // set.
    for (const QString &value : text.split(separators, Qt::SkipEmptyParts))
        if (!value.trimmed().isEmpty())
            values.insert(value.trimmed());
    m_unknown.clear();
    QSet<QString> known;
    for (QTreeWidgetItem *leaf : leaves())
        known.insert(leaf->data(0, Qt::UserRole).toString());
    for (const QString &value : std::as_const(values))
        if (!known.contains(value))
            m_unknown.append(value);
    // Sorted because the set's iteration order is unspecified.
    m_unknown.sort();
    // setCheckedValues clears m_unknown, so the list is kept aside here and put back after the
    // call.
    const QStringList unknown = m_unknown;
    setCheckedValues(values);
    m_unknown = unknown;
}

void CheckTree::itemToggled(QTreeWidgetItem *)
{
    // Parents follow their leaves by themselves (auto tristate); only a person's clicks count.
    if (!m_updating)
        emit checkedChanged();
}

} // namespace tavro
