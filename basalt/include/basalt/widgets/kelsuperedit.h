#pragma once

#include "basalt/uiexport.h"

#include <QLineEdit>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QFrame;
class QListWidget;

namespace tavro {

class IConnection;

// The framework's lookup edit: a line edit whose drop-down lists the rows of a list query
// (a number field and a value field, e.g. "select iNo,vDepartment from Dic_Department" with
// "iNo" and "vDepartment"). The drop-down searches the list and offers 添加 (take the typed
// text as a value of its own), 清除 (empty the field), 查找 (search) and 刷新 (read the list
// again). Typing completes from the list.
//
// The text is the value: a value that is not in the list stays as typed (ItemIndex -1).
// The list is read on first need (Items, the drop-down, selecting by value or number).
class BASALT_EXPORT TKELSuperEdit : public QLineEdit {
    Q_OBJECT
public:
    struct Item {
        QVariant number; // null for a value added by hand
        QString value;
    };

    // Rows of items whose value or number contains the search text (case-insensitive), in list
    // order; all rows for an empty search.
    static QList<int> filterItems(const QList<Item> &items, const QString &search);

    explicit TKELSuperEdit(QWidget *parent = nullptr);

    void SetConnection(IConnection *connection) { m_connection = connection; }
    IConnection *Connection() const { return m_connection; }
    // The list query and its fields (names as the query returns them, any letter case).
    void SetListSQL(const QString &sql, const QVariantMap &params = {});
    void SetNumberField(const QString &field) { m_numberField = field; }
    void SetValueField(const QString &field) { m_valueField = field; }

    // Reads the list again (failures reach the framework's error display; the old list stays).
    void Refresh();
    // Replaces the list without a query (forms that fill it themselves).
    void SetItemList(const QList<Item> &items);
    const QList<Item> &ItemList();
    QStringList Items();

    // The chosen row; -1 when the text is no row's value. Setting it shows that row's value
    // (-1 or out of range empties the field).
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int index);
    QString Text() const { return text(); }
    void SetText(const QString &value) { setText(value); }
    // The chosen row's number; null when no row is chosen.
    QVariant Number() const;
    // Chooses the first row with this value; otherwise the value is shown as it is. True when found.
    bool SelectByValue(const QString &value);
    // Chooses the row with this number; false (field unchanged) when there is none.
    bool SelectByNumber(const QVariant &number);
    // Empties the field.
    void ClearValue();
    // Takes text as a value of its own: added to the list (without number) and chosen.
    void AddValue(const QString &text);

    // The drop-down (created on first use) and showing it under the field.
    QFrame *dropDown();
    void showDropDown();

signals:
    // The chosen value changed (by picking, typing, clearing or adding).
    void Change();

private:
    void ensureLoaded();
    void fillList(const QString &search);
    void pick(int index);
    void updateCompleter();
    void syncIndexToText();
    int indexOfValue(const QString &value) const;

    IConnection *m_connection = nullptr;
    QString m_sql;
    QVariantMap m_params;
    QString m_numberField;
    QString m_valueField;
    QSize m_dropDownSize{300, 200};
    QList<Item> m_items;
    bool m_loaded = false;
    int m_itemIndex = -1;
    bool m_picking = false;

    QFrame *m_popup = nullptr;
    QLineEdit *m_search = nullptr;
    QListWidget *m_list = nullptr;
};

} // namespace tavro
