#pragma once

#include <QSet>
#include <QStringList>
#include <QTreeWidget>

namespace tavro {

// A tree of check boxes, each leaf standing for one value (a menu path, a group name); a parent
// checks or clears all of its leaves. The checked values are the widget's user property, so the
// batch runner reads them with --get and sets them with --set NAME=a\nb (or a,b).
class CheckTree : public QTreeWidget {
    Q_OBJECT
    Q_PROPERTY(QString checkedValues READ checkedText WRITE setCheckedText USER true)
public:
    explicit CheckTree(QWidget *parent = nullptr);

    // Adds a leaf under the parent of that caption (made on first use; an empty caption puts the
    // leaf at the top level).
    void addValue(const QString &parentCaption, const QString &caption, const QString &value);
    void clearValues();

    QSet<QString> checkedValues() const;
    void setCheckedValues(const QSet<QString> &values);

    QString checkedText() const;
    void setCheckedText(const QString &text);
    // Values of the last setCheckedText that no leaf stands for: a caller refuses to store them.
    QStringList unknownValues() const { return m_unknown; }

signals:
    void checkedChanged();

private:
    QList<QTreeWidgetItem *> leaves() const;
    void itemToggled(QTreeWidgetItem *item);

    bool m_updating = false;
    QStringList m_unknown;
};

} // namespace tavro
