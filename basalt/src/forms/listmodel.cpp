/*
 * Serves the rows of one table to a view page by page, with an optional condition, search text and
 * sort order. setSource() and setSearchText() only record what to show. reload() builds the WHERE
 * clause in filter(), reads the first page into m_rows and, while the total is unknown, counts it
 * on a TListCounter worker or else on this thread after a zero timer. When sorting by a column
 * other than the key, reload() reads the sorted keys once and loadPage() reads each page's rows by
 * those keys. fetchMore() appends later pages as the view scrolls, and code columns are shown and
 * searched by their texts.
 */
#include "basalt/forms/listmodel.h"
#include "listcounter.h"

#include "basalt/connection.h"
#include "basalt/errors.h"
#include "basalt/forms/dataenvironment.h"
#include "basalt/schemaregistry.h"

#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <unordered_map>

namespace tavro {

namespace {

// Base name of the search parameter; code matches use it with a running number appended.
const QString SearchParam = QStringLiteral("tavro_search");

// Only text and number columns take part in the LIKE search.
bool searchable(FieldType type)
{
    return type == FieldType::String || type == FieldType::Memo || type == FieldType::Integer
        || type == FieldType::Float || type == FieldType::Currency;
}

// Used only by statementText() to write a bound value in place of its placeholder: numbers go as
// they are, flags as 1 or 0, and dates and all other values as quoted strings.
QString literal(const Dialect &dialect, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDate:
        return dialect.quoteString(value.toDate().toString(Qt::ISODate));
    case QMetaType::QDateTime:
        return dialect.quoteString(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    default:
        return dialect.quoteString(value.toString());
    }
}

} // namespace

TListModel::TListModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_rows(std::make_unique<DataSet>())
    , m_counter(std::make_unique<TListCounter>())
    , m_countHereTimer(new QTimer(this))
{
    // A zero timer fires once the event loop has nothing else to do: after the first page is painted.
    m_countHereTimer->setSingleShot(true);
    m_countHereTimer->setInterval(0);
    connect(m_countHereTimer, &QTimer::timeout, this, [this] {
        if (!guarded([this] { countHere(); }))
            emit totalChanged(); // no longer counting
    });
}

TListModel::~TListModel() = default;

void TListModel::setSource(IConnection *connection, const QString &table, const QString &keyField,
                           const QString &condition, const QVariantMap &params)
{
    // Forms hand the source over again on every refresh: the same table keeps its columns and the
    // order the header shows, and only another table starts afresh.
    if (connection != m_connection || table != m_table) {
        abandonCount(); // it counts on the old source
        m_structure.clear();
        m_sortColumn = -1;
        m_sortOrder = Qt::AscendingOrder;
        // The code texts are loaded only when the table changes.
        m_codeTexts = SchemaRegistry::codeTexts(table);
    }
    m_connection = connection;
    m_table = table;
    m_keyField = keyField;
    m_condition = condition;
    m_params = params;
}

void TListModel::setSearchText(const QString &text)
{
    m_search = text.trimmed();
}

const QHash<QString, QString> *TListModel::codeTextsOf(const QString &field) const
{
    if (m_codeTexts.isEmpty()) // most tables: no name to fold for every painted cell
        return nullptr;
    // Keys are lower-cased field names.
    const auto codes = m_codeTexts.constFind(field.toLower());
    return codes != m_codeTexts.cend() ? &*codes : nullptr;
}

void TListModel::clear()
{
    abandonCount();
    beginResetModel();
    m_rows->Close();
    m_orderedKeys.clear();
    m_total = 0;
    m_wholeRead = false;
    m_atEnd = false;
    endResetModel();
}

// Needs a connection. Example: condition "a=1" and search "ab" over visible text columns Name and
// Note give " WHERE (a=1) AND (Name LIKE :tavro_search OR Note LIKE :tavro_search)", with
// tavro_search bound to "%ab%" and the identifiers quoted by the dialect.
TListModel::Filter TListModel::filter() const
{
    const Dialect &dialect = m_connection->dialect();
    Filter filter{QString(), m_params};
    QStringList parts;
    if (!m_condition.trimmed().isEmpty())
        parts << QLatin1Char('(') + m_condition + QLatin1Char(')');
    if (!m_search.isEmpty()) {
        QStringList any;
        for (const FieldDef &def : m_structure) {
            if (!def.visible || !searchable(def.type))
                continue;
            any << dialect.quoteIdentifier(def.name) + QStringLiteral(" LIKE :") + SearchParam;
        }
        filter.params.insert(SearchParam, QLatin1Char('%') + m_search + QLatin1Char('%'));
        // A code column shows texts: the search finds the codes whose text it names.
        int n = 0;
        for (const auto &[name, codes] : searchedCodes()) {
            QStringList params;
            for (const QString &code : codes) {
                // Numbers run on across all code columns, so every code gets its own parameter
                // name.
                const QString param = SearchParam + QString::number(n++);
                params << QLatin1Char(':') + param;
                filter.params.insert(param, code);
            }
            any << dialect.quoteIdentifier(name) + QStringLiteral(" IN (") + params.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        // With no searchable column and no matching code text, the search matches nothing, which
        // is written as 1=0.
        parts << (any.isEmpty() ? QStringLiteral("1=0") : QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
    }
    if (!parts.isEmpty())
        filter.where = QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    return filter;
}

QList<QPair<QString, QStringList>> TListModel::searchedCodes() const
{
    QList<QPair<QString, QStringList>> found;
    for (const FieldDef &def : m_structure) {
        // Hidden columns are not searched by their texts either.
        const QHash<QString, QString> *codes = def.visible ? codeTextsOf(def.name) : nullptr;
        if (!codes)
            continue;
        QStringList matching;
        for (auto it = codes->cbegin(); it != codes->cend(); ++it)
            if (it.value().contains(m_search, Qt::CaseInsensitive))
                matching << it.key();
        if (!matching.isEmpty()) {
            // Sorted because QHash order varies, so the same search always builds the same
            // statement.
            matching.sort();
            found.append({def.name, matching});
        }
    }
    return found;
}

QString TListModel::selectSql(const Filter &filter) const
{
    return QStringLiteral("SELECT * FROM ") + m_connection->dialect().quoteIdentifier(m_table) + filter.where;
}

bool TListModel::keyOrder() const
{
    // True when pages can be read straight in key order, that is with no sort column or when
    // sorting ascending on the key column itself.
    if (m_sortColumn < 0)
        return true;
    return m_sortOrder == Qt::AscendingOrder && m_sortColumn < m_structure.size()
        && m_structure.at(m_sortColumn).name.compare(m_keyField, Qt::CaseInsensitive) == 0;
}

void TListModel::reload()
{
    if (!m_connection || m_table.isEmpty()) {
        clear();
        return;
    }
    const Dialect &dialect = m_connection->dialect();
    // The structure is read once per table with an empty query. Captions are applied before the
    // definitions are copied, so the visibility they give is what filter() searches by.
    if (m_structure.isEmpty()) {
        auto empty = m_connection->OpenQuery(dialect.emptyStructureQuery(m_table));
        if (m_environment)
            m_environment->ApplyCaptions(*empty, m_table);
        for (Field *f : empty->Fields())
            m_structure << f->Def();
    }

    const Filter filter = this->filter();
    abandonCount();
    beginResetModel();
    m_orderedKeys.clear();
    m_wholeRead = false;
    m_atEnd = false;
    // -1 means the total is not known yet.
    m_total = -1;
    m_rows->Close();
    try {
        const QString &where = filter.where;
        const QVariantMap &params = filter.params;
        if (m_keyField.isEmpty()) {
            // Without a key there is nothing to page by: read the rows at once.
            m_connection->OpenInto(*m_rows, selectSql(filter), params);
            m_wholeRead = true;
        } else {
            // Sorting by another column: all matching keys are read in that order, with ties
            // broken by the key, so the total is simply their number.
            if (!keyOrder()) {
                const QString dir = m_sortOrder == Qt::AscendingOrder ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
                const QString key = dialect.quoteIdentifier(m_keyField);
                // The sort column is taken as an index into the stored structure, whose order the
                // SELECT * rows follow.
                const QString col = dialect.quoteIdentifier(m_structure.at(m_sortColumn).name);
                auto keys = m_connection->OpenQuery(QStringLiteral("SELECT ") + key + QStringLiteral(" FROM ")
                                                        + dialect.quoteIdentifier(m_table) + where
                                                        + QStringLiteral(" ORDER BY ") + col + dir + QStringLiteral(", ")
                                                        + key + dir,
                                                    params);
                m_orderedKeys.reserve(size_t(keys->RecordCount()));
                for (int r = 0; r < keys->RecordCount(); ++r)
                    m_orderedKeys.push_back(keys->Value(r, 0));
                m_total = qint64(m_orderedKeys.size());
            }
            loadPage(*m_rows, 0, filter);
        }
        if (m_environment)
            m_environment->ApplyCaptions(*m_rows, m_table);
        // An empty result may come without columns; the stored structure keeps the headers in
        // place.
        if (m_rows->FieldCount() == 0)
            m_rows->SetFields(m_structure);
        // Example with page size 50: a first page of 20 rows in key order, with the total unknown,
        // means 20 rows in all and no further page. After a whole read, m_atEnd stays false
        // because canFetchMore() already stops on m_wholeRead.
        if (m_wholeRead || (m_total < 0 && m_rows->RecordCount() < m_pageSize)) {
            // Every row is here: nothing to count.
            m_atEnd = !m_wholeRead;
            m_total = m_rows->RecordCount();
        }
        m_rows->First();
    } catch (...) {
        // The reset is still ended before rethrowing, so the view is never left inside a begin/end
        // pair.
        m_rows->Close();
        m_total = 0;
        endResetModel();
        throw;
    }
    endResetModel();
    // The count starts only after the reset, so the view shows the first page while the count
    // runs.
    if (m_total < 0)
        startCount(filter);
    emit reloaded();
}

void TListModel::startCount(const Filter &filter)
{
    m_countStatement = QStringLiteral("SELECT COUNT(*) AS n FROM ") + m_connection->dialect().quoteIdentifier(m_table)
                        + filter.where;
    m_countParams = filter.params;
    // With m_countAtOnce set, the count runs on this thread before reload() returns.
    if (m_countAtOnce) {
        countHere();
        return;
    }
    // Another connection would not see what this one's open transaction wrote.
    const TListCounter::Reopener reopen = m_connection->InTransaction() ? TListCounter::Reopener()
                                                                         : m_connection->reopener();
    // With no reopener, whether none is offered or a transaction is open, the count runs on this
    // thread once the event loop is idle.
    if (!reopen) {
        m_countHereTimer->start();
        return;
    }
    // The callback runs on this thread; a count abandoned before it finishes never calls it.
    m_counter->start(reopen, m_countStatement, m_countParams, [this](std::optional<qint64> total) {
        if (total)
            setTotal(*total);
        else
            m_countHereTimer->start(); // the worker could not count: do it here, as without one
    });
}

void TListModel::abandonCount()
{
    m_counter->abandon();
    m_countHereTimer->stop();
}

// Blocks on the model's own connection; the statement and parameters are the ones fixed by the
// last startCount().
void TListModel::countHere()
{
    const auto count = m_connection->OpenQuery(m_countStatement, m_countParams);
    setTotal(count->IsEmpty() ? 0 : count->FieldAt(0).AsInteger());
}

void TListModel::setTotal(qint64 total)
{
    m_total = total;
    emit totalChanged();
}

bool TListModel::isCounting() const
{
    // True only while the total is unknown and either the worker or the zero timer is still
    // pending.
    return m_total < 0 && (m_counter->isRunning() || m_countHereTimer->isActive());
}

qint64 TListModel::waitForTotal()
{
    // Waiting delivers the worker's result. If the worker failed, its callback has started the
    // zero timer, which is stopped here so the count runs at once instead.
    if (m_total < 0)
        m_counter->wait();
    if (m_total < 0) {
        m_countHereTimer->stop();
        countHere();
    }
    return m_total;
}

QThreadPool &TListModel::countThreads()
{
    return TListCounter::threads();
}

void TListModel::loadPage(DataSet &target, qint64 offset, const Filter &filter)
{
    // In key order, the connection's own paging reads the page from offset.
    if (m_orderedKeys.empty() && keyOrder()) {
        m_connection->OpenPage(target, selectSql(filter), m_keyField, offset, m_pageSize, filter.params);
        return;
    }
    // Sorted by another column: the page's keys are known, read their rows and put them in order.
    const qint64 end = qMin<qint64>(offset + m_pageSize, qint64(m_orderedKeys.size()));
    QStringList names;
    QVariantMap params;
    std::unordered_map<QString, int> position;
    for (qint64 i = offset; i < end; ++i) {
        const QString name = QStringLiteral("k%1").arg(i - offset);
        names << QLatin1Char(':') + name;
        params.insert(name, m_orderedKeys[size_t(i)]);
        position[m_orderedKeys[size_t(i)].toString()] = int(i - offset);
    }
    const Dialect &dialect = m_connection->dialect();
    // An offset past the last key gives an empty page that still has the table's columns.
    if (names.isEmpty()) {
        m_connection->OpenInto(target, dialect.emptyStructureQuery(m_table));
        return;
    }
    auto page = m_connection->OpenQuery(QStringLiteral("SELECT * FROM ") + dialect.quoteIdentifier(m_table)
                                            + QStringLiteral(" WHERE ") + dialect.quoteIdentifier(m_keyField)
                                            + QStringLiteral(" IN (") + names.join(QLatin1Char(',')) + QLatin1Char(')'),
                                        params);
    const int keyIndex = page->FieldIndex(m_keyField);
    std::vector<int> order(size_t(page->RecordCount()));
    for (int r = 0; r < page->RecordCount(); ++r)
        order[size_t(r)] = r;
    // The IN query may return rows in any order; sorting by position restores the order of the key
    // list.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return position[page->Value(a, keyIndex).toString()] < position[page->Value(b, keyIndex).toString()];
    });
    QList<FieldDef> defs;
    for (Field *f : page->Fields())
        defs << f->Def();
    // The target is rebuilt with the page's columns and its rows in that order.
    target.BeginLoad(defs);
    for (int r : order) {
        QVariantList values;
        values.reserve(page->FieldCount());
        for (int c = 0; c < page->FieldCount(); ++c)
            values << page->Value(r, c);
        target.LoadRow(std::move(values));
    }
    target.EndLoad();
}

bool TListModel::canFetchMore(const QModelIndex &parent) const
{
    if (parent.isValid() || m_wholeRead || m_atEnd || !m_connection)
        return false;
    // While the total is unknown, another page is always tried; a short or empty page then sets
    // m_atEnd.
    return m_total < 0 || m_rows->RecordCount() < m_total;
}

void TListModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    DataSet page;
    // Reads from the number of rows already loaded, with the filter built afresh from the current
    // settings.
    loadPage(page, m_rows->RecordCount(), filter());
    if (page.RecordCount() > 0) {
        const int first = m_rows->RecordCount();
        // Remembered so that the current record can be restored after the rows are appended.
        const int recNo = m_rows->RecNo();
        beginInsertRows(QModelIndex(), first, first + page.RecordCount() - 1);
        m_rows->AppendFrom(page);
        endInsertRows();
        if (recNo > 0)
            m_rows->SetRecNo(recNo);
    }
    // A short page in key order is the last one (an empty one also when the table shrank since it
    // was counted): the rows loaded are the total, whatever a count would still say.
    if (page.RecordCount() == 0 || (m_orderedKeys.empty() && page.RecordCount() < m_pageSize)) {
        m_atEnd = true;
        if (m_total != m_rows->RecordCount()) {
            // A count still running would overwrite the exact figure, so it is dropped.
            abandonCount();
            setTotal(m_rows->RecordCount());
        }
    }
}

QVariant TListModel::keyAt(int row) const
{
    // Null for a row out of range or when the rows have no key column.
    const int key = m_rows->FieldIndex(m_keyField);
    if (key < 0 || row < 0 || row >= m_rows->RecordCount())
        return QVariant();
    return m_rows->Value(row, key);
}

// Looks for key among the loaded rows, comparing keys as text, and fetches up to maxPages more
// pages. Example: with maxPages 2, the loaded rows are searched, then one more page, then another,
// and -1 follows if none matched.
int TListModel::rowOfKey(const QVariant &key, int maxPages)
{
    const int keyIndex = m_rows->FieldIndex(m_keyField);
    if (keyIndex < 0 || !key.isValid())
        return -1;
    const QString wanted = key.toString();
    int checked = 0;
    for (int pages = 0;; ++pages) {
        for (; checked < m_rows->RecordCount(); ++checked)
            if (m_rows->Value(checked, keyIndex).toString() == wanted)
                return checked;
        if (pages >= maxPages || !canFetchMore())
            return -1;
        fetchMore();
    }
}

// Returns the list statement with each bound value written in by literal(), plus the order clause;
// placeholders without a value stay as they are.
QString TListModel::statementText() const
{
    if (!m_connection)
        return QString();
    const Dialect &dialect = m_connection->dialect();
    const Filter filter = this->filter();
    const QVariantMap &params = filter.params;
    // One pass over the placeholders, so a value written in can never be mistaken for one.
    static const QRegularExpression placeholder(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    const QString select = selectSql(filter);
    QString sql;
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(select); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!params.contains(m.captured(1)))
            continue;
        sql += select.mid(last, m.capturedStart() - last) + literal(dialect, params.value(m.captured(1)));
        last = m.capturedEnd();
    }
    sql += select.mid(last);
    return sql + orderClause();
}

QString TListModel::boundStatement() const
{
    // The same statement with its placeholders kept, to be run with boundValues().
    return m_connection ? selectSql(filter()) + orderClause() : QString();
}

QVariantMap TListModel::boundValues() const
{
    // Without a connection the filter cannot be built, so the source's own parameters are
    // returned.
    return m_connection ? filter().params : m_params;
}

QString TListModel::orderClause() const
{
    // With no key field there is no ORDER BY. Otherwise the statement orders by the key alone, or
    // by the sort column and then the key, both in the chosen direction.
    if (m_keyField.isEmpty())
        return QString();
    const Dialect &dialect = m_connection->dialect();
    QString order = dialect.quoteIdentifier(m_keyField);
    const QString dir = m_sortOrder == Qt::AscendingOrder ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    if (m_sortColumn >= 0 && m_sortColumn < m_structure.size())
        order = dialect.quoteIdentifier(m_structure.at(m_sortColumn).name) + dir + QStringLiteral(", ") + order + dir;
    return QStringLiteral(" ORDER BY ") + order;
}

int TListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows->RecordCount();
}

int TListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows->FieldCount();
}

QVariant TListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const QVariant v = m_rows->Value(index.row(), index.column());
        // The edit role and null values give the stored value; the display role turns it into
        // text.
        if (role == Qt::EditRole || v.isNull())
            return v;
        const Field &field = m_rows->FieldAt(index.column());
        if (const QHash<QString, QString> *codes = codeTextsOf(field.FieldName())) {
            // A flag reads as true/false from some databases and as 1/0 from others.
            const QString code = field.DataType() == FieldType::Boolean ? QString::number(int(v.toBool()))
                                                                        : v.toString().trimmed();
            return codes->value(code, v.toString());
        }
        switch (field.DataType()) {
        case FieldType::Date:
            // Dates show without a time, and date-times show to the minute.
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        case FieldType::DateTime:
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        case FieldType::Boolean:
            // Flags show as one of two fixed texts.
            return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
        case FieldType::Blob:
            // Binary content is not shown in a cell.
            return QVariant();
        default:
            return v;
        }
    }
    if (role == Qt::TextAlignmentRole) {
        switch (m_rows->FieldAt(index.column()).DataType()) {
        case FieldType::Integer:
        case FieldType::Float:
        case FieldType::Currency:
            // Numbers are right-aligned, and everything else is left-aligned.
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    return QVariant();
}

QVariant TListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_rows->FieldCount())
        return m_rows->FieldAt(section).DisplayLabel();
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TListModel::sort(int column, Qt::SortOrder order)
{
    // Repeating the current order does nothing.
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    // Rows read whole are sorted in memory. Otherwise they are read again in the new order through
    // reload(), which may throw.
    if (m_wholeRead) {
        // Everything is here already: sort in memory.
        beginResetModel();
        m_rows->Sort(column, order == Qt::AscendingOrder);
        endResetModel();
        return;
    }
    reload();
}

} // namespace tavro
