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

class QThreadPool;
class QTimer;

namespace tavro {

class IConnection;
class TDataEnvironment;
class TListCounter;

// The rows of a table or view shown a page at a time: the first page is read when the list
// opens, further pages as the view scrolls towards the end (canFetchMore/fetchMore), so a list of
// 100,000 rows opens as fast as one of 200. In key order the pages come from the connection's
// keyset paging; in any other order the model first reads the ordered keys alone and then the
// rows of each page by key.
//
// The first page is shown before the rows are counted: the count runs on a worker thread over a
// connection of its own (or, where no second connection reaches the data, on this thread once the
// event loop is idle) and totalChanged() tells when it is in. Paging does not wait for it: a short
// page is the last one.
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

    // Reads the structure and the first page, and starts counting the rows unless the first page
    // holds them all; a count still running is abandoned. Throws DbError.
    void reload();
    void clear();

    // Rows matching the condition and the search, whether loaded or not; -1 while they are being
    // counted.
    qint64 totalCount() const { return m_total; }
    bool isTotalKnown() const { return m_total >= 0; }
    // Whether a count is under way (it stops being when a count fails).
    bool isCounting() const;
    // For callers that need the exact figure now: waits for the running count, or counts here.
    // Throws DbError.
    qint64 waitForTotal();
    // Counts within reload() itself, on this connection: for runs without a screen, which need the
    // figure at once and gain nothing from a second connection.
    void setCountAtOnce(bool atOnce) { m_countAtOnce = atOnce; }
    // The threads the counts of every list run on (a count waits while they are all busy).
    static QThreadPool &countThreads();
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
    // The total became known after reload() returned, or counting it failed (see totalCount(),
    // isCounting()).
    void totalChanged();

private:
    // The WHERE clause of the condition and the search, with the values its placeholders take.
    struct Filter {
        QString where;
        QVariantMap params;
    };
    Filter filter() const;
    QString selectSql(const Filter &filter) const;
    QString orderClause() const;
    bool keyOrder() const;
    void loadPage(DataSet &target, qint64 offset, const Filter &filter);
    void startCount(const Filter &filter);
    void abandonCount();
    void countHere();
    void setTotal(qint64 total);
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
    bool m_atEnd = false; // a short page came: there is nothing more to fetch
    bool m_countAtOnce = false;

    std::unique_ptr<TListCounter> m_counter;
    QTimer *m_countHereTimer = nullptr;
    QString m_countStatement; // what the running count runs
    QVariantMap m_countParams;
};

} // namespace tavro
