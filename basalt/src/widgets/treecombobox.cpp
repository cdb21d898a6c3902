#include "basalt/widgets/treecombobox.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"

#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTreeView>

namespace tavro {

namespace {

const QChar kBar(u'|');
constexpr int CodeRole = Qt::UserRole + 1;

QModelIndex findIn(const QStandardItemModel *model, const QString &value, int role)
{
    const QModelIndexList hits = model->match(model->index(0, 0), role, value, 1,
                                              Qt::MatchExactly | Qt::MatchCaseSensitive | Qt::MatchRecursive);
    return hits.isEmpty() ? QModelIndex() : hits.first();
}

} // namespace

QString TTreeComboBox::nodeText(const QString &code, const QString &name)
{
    return code + kBar + name;
}

QList<TTreeComboBox::Node> TTreeComboBox::buildTree(const QList<Row> &rows)
{
    // Unique rows in input order.
    QList<Row> unique;
    QHash<QString, int> byCode;
    for (const Row &r : rows) {
        if (r.code.isEmpty() || byCode.contains(r.code))
            continue;
        byCode.insert(r.code, int(unique.size()));
        unique << r;
    }
    const int n = int(unique.size());
    QList<int> parent(n, -1);
    for (int i = 0; i < n; ++i) {
        const int p = byCode.value(unique[i].parent, -1);
        parent[i] = p == i ? -1 : p;
    }

    // Walk up from every node; meeting a node of the walk itself means a cycle, which is cut
    // at its earliest row so that row heads the rest of the cycle.
    enum { Unseen, OnPath, Done };
    QList<int> state(n, Unseen);
    for (int i = 0; i < n; ++i) {
        QList<int> path;
        int j = i;
        while (j != -1 && state[j] == Unseen) {
            state[j] = OnPath;
            path << j;
            j = parent[j];
        }
        if (j != -1 && state[j] == OnPath) {
            int head = j;
            for (qsizetype k = path.indexOf(j); k < path.size(); ++k)
                head = qMin(head, path[k]);
            parent[head] = -1;
        }
        for (int k : path)
            state[k] = Done;
    }

    QList<QList<int>> children(n);
    QList<int> roots;
    for (int i = 0; i < n; ++i)
        (parent[i] == -1 ? roots : children[parent[i]]) << i;

    QList<Node> nodes;
    nodes.reserve(n);
    // Depth-first with an explicit stack: deep trees from bad data must not exhaust the stack.
    struct Pending { int row; int parentNode; int depth; };
    QList<Pending> stack;
    for (qsizetype k = roots.size() - 1; k >= 0; --k)
        stack.append({roots[k], -1, 0});
    while (!stack.isEmpty()) {
        const Pending p = stack.takeLast();
        const int self = int(nodes.size());
        nodes.append({unique[p.row], p.parentNode, p.depth});
        const QList<int> &kids = children[p.row];
        for (qsizetype k = kids.size() - 1; k >= 0; --k)
            stack.append({kids[k], self, p.depth + 1});
    }
    return nodes;
}

TTreeComboBox::TTreeComboBox(QWidget *parent)
    : QComboBox(parent), m_model(new QStandardItemModel(this)), m_tree(new QTreeView(this))
{
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setView(m_tree);
    setModel(m_model);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    lineEdit()->setReadOnly(true);
    lineEdit()->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);
}

void TTreeComboBox::SetRows(const QList<Row> &rows)
{
    const QString keep = Text();
    // Refilling leaves the text as it was: no change event for the form.
    const QSignalBlocker quiet(this);
    m_model->clear();
    QList<QStandardItem *> items;
    for (const Node &node : buildTree(rows)) {
        auto *item = new QStandardItem(nodeText(node.row.code, node.row.name));
        item->setData(node.row.code, CodeRole);
        item->setEditable(false);
        if (node.parent < 0)
            m_model->appendRow(item);
        else
            items[node.parent]->appendRow(item);
        items << item;
    }
    // Filling the model makes the first node current; the text the form had must stay.
    setCurrentIndex(-1);
    SetText(keep);
}

void TTreeComboBox::SetItemsBySQL(IConnection &connection, const QString &sql, const QVariantMap &params)
{
    const auto ds = connection.OpenQuery(sql, params);
    QList<Row> rows;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        rows.append({ds->FieldAt(0).AsString().trimmed(), ds->FieldAt(1).AsString().trimmed(),
                     ds->FieldCount() > 2 ? ds->FieldAt(2).AsString().trimmed() : QString()});
    }
    SetRows(rows);
}

QModelIndex TTreeComboBox::findNode(const QString &text) const
{
    if (text.isEmpty())
        return {};
    QModelIndex found = findIn(m_model, text, Qt::DisplayRole);
    if (!found.isValid())
        found = findIn(m_model, text.section(kBar, 0, 0), CodeRole);
    return found;
}

void TTreeComboBox::SetText(const QString &text)
{
    const QModelIndex node = findNode(text);
    m_tree->setCurrentIndex(node);
    setEditText(text);
}

QModelIndex TTreeComboBox::currentNode() const
{
    return findNode(Text());
}

QString TTreeComboBox::Code() const
{
    return Text().section(kBar, 0, 0);
}

QString TTreeComboBox::Name() const
{
    const QString text = Text();
    const qsizetype bar = text.indexOf(kBar);
    return bar < 0 ? QString() : text.mid(bar + 1);
}

void TTreeComboBox::showPopup()
{
    m_tree->expandAll();
    const QModelIndex node = currentNode();
    QComboBox::showPopup();
    // The combo box puts its own row into the view; the node the text names is the truth.
    m_tree->setCurrentIndex(node);
    if (node.isValid())
        m_tree->scrollTo(node);
    if (QWidget *popup = m_tree->parentWidget())
        popup->resize(qMax(m_dropDownSize.width(), width()), m_dropDownSize.height());
}

void TTreeComboBox::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_F4:
    case Qt::Key_Space:
        showPopup();
        event->accept();
        return;
    default:
        QComboBox::keyPressEvent(event);
    }
}

void TTreeComboBox::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

bool TTreeComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress && isEnabled()) {
        showPopup();
        return true;
    }
    if (watched == m_tree->viewport()) {
        // A click on a branch arrow only opens or closes that branch; the combo box would
        // otherwise take the release as a choice of the current row and close the tree.
        if (event->type() == QEvent::MouseButtonPress) {
            const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
            const QModelIndex hit = m_tree->indexAt(pos);
            m_pressOnItem = hit.isValid() && m_tree->visualRect(hit).contains(pos);
        } else if (event->type() == QEvent::MouseButtonRelease && !m_pressOnItem) {
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace tavro
