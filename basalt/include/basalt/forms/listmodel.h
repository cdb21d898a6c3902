#pragma once

#include "basalt/dataset.h"
#include "basalt/uiexport.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace tavro {

class IConnection;
class TDataEnvironment;

// The rows of a table or view shown a page at a time: the first page is read when the list
// opens, further pages as the view scrolls towards the end (canFetchMore/fetchMore), so a list of
// 100,000 rows opens as fast as one of 200. In key order the pages come from the connection's
// keyset paging; in any other order the model first reads the ordered keys alone and then the
// rows of each page by key.
//
// The loaded rows live in one DataSet (rows()) that stays the same object across reloads, so
// forms keep a pointer to it as their list dataset.
class BASALT_EXPORT TListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TListModel(QObject *parent = nullptr);
    ~TListModel() override;

    // table: table or view (checked and quoted); keyField may be empty for a view without key,
    // which is then read whole. condition: an extra SQL condition with its bound parameters.
    void setSource(IConnection *connection, const QString &table, const QString &keyField,
                   const QString &condition = {}, const QVariantMap &params = {});
    void setEnvironment(TDataEnvironment *environment) { m_environment = environment; }
    // Rows whose visible columns contain text (case as the database compares), or whose code
    // columns show a text that contains it; empty shows all.
    void setSearchText(const QString &text);
    void setPageSize(int size) { m_pageSize = qMax(1, size); }
    int pageSize() const { return m_pageSize; }

    // Reads the structure, the total and the first page. Throws DbError.
    void reload();
    void clear();

    // Rows matching the condition and the search, whether loaded or not.
    qint64 totalCount() const { return m_total; }
    DataSet &rows() { return *m_rows; }
    const DataSet &rows() const { return *m_rows; }
    QString table() const { return m_table; }
    QString keyField() const { return m_keyField; }
    QVariant keyAt(int row) const;
    // Loads pages until the row with that key is there (at most maxPages more); -1 when not found.
    int rowOfKey(const QVariant &key, int maxPages = 50);

    // The list's statement as one text with every value written as a literal (for handing to
    // another module, as the export does), ordered like the list.
    QString statementText() const;
    // The same statement with its values as ":name" placeholders, and those values (the search text
    // among them), for running it here.
    QString boundStatement() const;
    QVariantMap boundValues() const;
    bool isSearching() const { return !m_search.isEmpty(); }

    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void reloaded();

private:
    QString whereClause() const;
    QVariantMap allParams() const;
    QString selectSql() const;
    QString orderClause() const;
    bool keyOrder() const;
    void loadPage(DataSet &target, qint64 offset);
    const QHash<QString, QString> *codeTextsOf(const QString &field) const;
    // The visible code columns with the codes whose text holds the search text.
    QList<QPair<QString, QStringList>> searchedCodes() const;

    IConnection *m_connection = nullptr;
    TDataEnvironment *m_environment = nullptr;
    QString m_table;
    QString m_keyField;
    QString m_condition;
    QVariantMap m_params;
    QString m_search;
    // What the code columns of the table show for their codes ("4" shows "座席"), as the schema
    // components register them; other values show as stored.
    QHash<QString, QHash<QString, QString>> m_codeTexts; // by lower-case field name
    int m_pageSize = 200;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QList<FieldDef> m_structure;

    std::unique_ptr<DataSet> m_rows;
    std::vector<QVariant> m_orderedKeys; // only when sorted by another column than the key
    qint64 m_total = 0;
    bool m_wholeRead = false;
};

} // namespace tavro
