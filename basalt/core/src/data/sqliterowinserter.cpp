#include "sqliterowinserter.h"

#include "fieldvalue.h"

#include <QScopeGuard>

#include <sqlite3.h>

#include <algorithm>

namespace tavro {

namespace {

// Rows per statement at most: beyond a few hundred a longer statement saves nothing more.
constexpr int MaxRowsPerStatement = 256;
// Statements kept for runs of other lengths and columns; a sheet whose rows leave different cells
// empty would otherwise prepare without end.
constexpr size_t MaxKeptInserts = 64;

SqliteStatement::Bound utf8Bound(const QVariant &value)
{
    SqliteStatement::Bound b;
    b.kind = SqliteStatement::Bound::Kind::Text;
    b.bytes = Utf8Text::bytesOf(value);
    return b;
}

} // namespace

SqliteRowInserter::SqliteRowInserter(Target target)
    : m_target(std::move(target))
{
    m_maxBound = std::max(1, sqlite3_limit(m_target.db, SQLITE_LIMIT_VARIABLE_NUMBER, -1));
}

SqliteRowInserter::~SqliteRowInserter() = default;

void SqliteRowInserter::add(const QVariantList &values)
{
    add(QVariantList(values));
}

void SqliteRowInserter::add(QVariantList &&values)
{
    // A text given as UTF-8 bytes is already what a text field binds.
    fieldvalue::coerceRow(m_target.fields, values, true);
    const QByteArray *signature = nullptr;
    const QVariantList *written = nullptr;
    m_target.describe(values, signature, written);
    const size_t rows = m_signatures.size();
    const size_t boundBefore = m_bound.size();
    try {
        for (const QVariant &value : *written)
            m_bound.push_back(Utf8Text::isIn(value) ? utf8Bound(value) : SqliteStatement::bound(value));
        m_signatures.push_back(*signature);
        m_boundEnd.push_back(qsizetype(m_bound.size()));
    } catch (...) {
        // A row is added whole or not at all: the rows after it must find their values in place.
        m_bound.resize(boundBefore);
        m_signatures.resize(rows);
        m_boundEnd.resize(rows);
        throw;
    }
}

void SqliteRowInserter::run(std::unique_ptr<SqliteStatement> &cached, const QString &sql)
{
    if (!cached)
        cached = std::make_unique<SqliteStatement>(m_target.db, sql);
    cached->exec({});
}

// The INSERT of rows rows that all write the columns of signature.
SqliteStatement &SqliteRowInserter::insert(const QByteArray &signature, int rows)
{
    auto &cached = m_inserts[{signature, rows}];
    if (cached)
        return *cached;
    auto statement = std::make_unique<SqliteStatement>(m_target.db, m_target.insertStatement(signature, rows));
    if (m_inserts.size() > MaxKeptInserts) {
        m_inserts.clear();
        return *(m_inserts[{signature, rows}] = std::move(statement));
    }
    cached = std::move(statement);
    return *cached;
}

// Each run of rows writing the same columns goes in statements of as many rows as SQLite binds.
void SqliteRowInserter::insertRows()
{
    const size_t count = m_signatures.size();
    size_t first = 0;
    while (first < count) {
        const QByteArray &signature = m_signatures[first];
        const qsizetype begin = first == 0 ? 0 : m_boundEnd[first - 1];
        const qsizetype perRow = m_boundEnd[first] - begin;
        const int fit = perRow > 0 ? int(std::min<qsizetype>(MaxRowsPerStatement, m_maxBound / perRow))
                                   : MaxRowsPerStatement;
        size_t end = first + 1;
        while (end < count && end - first < size_t(fit) && m_signatures[end] == signature)
            ++end;
        insert(signature, int(end - first)).exec(m_bound.data() + begin, m_boundEnd[end - 1] - begin);
        first = end;
    }
}

void SqliteRowInserter::send()
{
    if (m_signatures.empty())
        return;
    const auto sent = qScopeGuard([this] {
        m_signatures.clear();
        m_boundEnd.clear();
        m_bound.clear();
    });
    try {
        run(m_savepoint, m_target.savepoint);
        insertRows();
        if (!m_target.releaseSavepoint.isEmpty())
            run(m_release, m_target.releaseSavepoint);
    } catch (...) {
        undo();
        throw;
    }
}

// After a failed send: back to before it. When SQLite has undone the whole transaction itself, the
// caller is told, so that its commit fails instead of reporting the rows before as saved.
void SqliteRowInserter::undo() noexcept
{
    try {
        if (!sqlite3_get_autocommit(m_target.db)) {
            run(m_rollbackTo, m_target.rollbackToSavepoint);
            return;
        }
    } catch (const std::exception &) {
    }
    if (m_target.transactionLost)
        m_target.transactionLost();
}

} // namespace tavro
