#pragma once

#include "basalt/uiexport.h"

#include <QComboBox>
#include <QList>
#include <QModelIndex>
#include <QSize>
#include <QString>
#include <QVariantMap>

class QStandardItemModel;
class QTreeView;

namespace tavro {

class IConnection;

// A drop-down whose list is a tree (departments, kinds). Every node reads "code|name" and may
// be chosen, leaves and inner nodes alike. The text is what counts: it is the chosen node's
// "code|name", or any text a form set that names no node (a record whose department has since
// left the tree keeps its value through read and save). currentTextChanged is the change event.
//
// The line is read-only; a click on it, the arrow button, F4, Alt+Down or an arrow key opens
// the tree.
class BASALT_EXPORT TTreeComboBox : public QComboBox {
    Q_OBJECT
public:
    struct Row {
        QString code;
        QString name;
        QString parent; // code of the parent; empty for a top node
    };
    // One node of a built tree, in display order (each parent before its children).
    struct Node {
        Row row;
        int parent = -1; // index into the node list, -1 for a top node
        int depth = 0;
    };

    // The tree of rows: duplicates of a code after its first row and rows without code are
    // dropped; a row whose parent is missing, itself, or part of a parent cycle becomes a top
    // node (in a cycle the member that comes first in the rows is cut loose); siblings keep the
    // rows' order.
    static QList<Node> buildTree(const QList<Row> &rows);
    // "code|name"
    static QString nodeText(const QString &code, const QString &name);

    explicit TTreeComboBox(QWidget *parent = nullptr);

    void SetRows(const QList<Row> &rows);
    // Rows from a statement whose first three columns are code, name and parent code.
    void SetItemsBySQL(IConnection &connection, const QString &sql, const QVariantMap &params = {});

    QString Text() const { return currentText(); }
    // Selects the node whose text is text, else the node whose code is the part of text before
    // its first "|"; the text itself is shown either way.
    void SetText(const QString &text);
    // Parts of the text at its first "|".
    QString Code() const;
    QString Name() const;
    // The node the text names; invalid when none does.
    QModelIndex currentNode() const;
    QModelIndex findNode(const QString &text) const;
    QStandardItemModel *treeModel() const { return m_model; }
    QTreeView *treeView() const { return m_tree; }

    void showPopup() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // QComboBox would step through the top level only; arrows open the tree instead, and the
    // wheel leaves the value alone.
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QStandardItemModel *m_model;
    QTreeView *m_tree;
    QSize m_dropDownSize{300, 300};
    bool m_pressOnItem = false;
};

} // namespace tavro
