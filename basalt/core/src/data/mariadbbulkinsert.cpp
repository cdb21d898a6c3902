#include "mariadbbulkinsert.h"

#include "basalt/connection.h"
#include "fieldvalue.h"
#include "mysqlsession.h"

#include <QDateTime>
#include <QStringEncoder>

#include <mysql.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace tavro {

namespace {

const QVariant None;

// A run stays well inside the packet size every server takes by default.
constexpr qsizetype MaxRunBytes = 2 * 1024 * 1024;

// About the bytes a value takes in a run's packet.
qsizetype valueBytes(const QVariant &value)
{
    if (Utf8Text::isIn(value))
        return 16 + Utf8Text::bytesOf(value).size();
    switch (value.typeId()) {
    case QMetaType::QString:
        return 16 + 3 * static_cast<const QString *>(value.constData())->size();
    case QMetaType::QByteArray:
        return 16 + static_cast<const QByteArray *>(value.constData())->size();
    default:
        return 16;
    }
}

// The types the Qt driver binds these values as, so that the server converts them to the columns
// exactly as it does for the rows that go through the driver.
enum_field_types bufferType(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
        return MYSQL_TYPE_LONGLONG;
    case FieldType::Float:
    case FieldType::Currency:
        return MYSQL_TYPE_DOUBLE;
    case FieldType::Boolean:
        return MYSQL_TYPE_TINY;
    case FieldType::Date:
        return MYSQL_TYPE_DATE;
    case FieldType::DateTime:
        return MYSQL_TYPE_DATETIME;
    case FieldType::Time:
        return MYSQL_TYPE_TIME;
    case FieldType::Blob:
        return MYSQL_TYPE_BLOB;
    case FieldType::String:
    case FieldType::Memo:
        break;
    }
    return MYSQL_TYPE_STRING;
}

bool isText(enum_field_types type)
{
    return type == MYSQL_TYPE_STRING || type == MYSQL_TYPE_BLOB;
}

// Date and time as the wall clock shows them, milliseconds included, as the Qt driver sends them.
MYSQL_TIME serverTime(const QDate &date, const QTime &time, enum_mysql_timestamp_type kind)
{
    MYSQL_TIME t{};
    t.time_type = kind;
    if (kind != MYSQL_TIMESTAMP_TIME) {
        t.year = unsigned(date.year());
        t.month = unsigned(date.month());
        t.day = unsigned(date.day());
    }
    if (kind != MYSQL_TIMESTAMP_DATE) {
        t.hour = unsigned(time.hour());
        t.minute = unsigned(time.minute());
        t.second = unsigned(time.second());
        t.second_part = unsigned(time.msec()) * 1000;
    }
    return t;
}

} // namespace

// The arrays a run binds, kept from run to run so that their memory is reused.
struct MariaDbBulkInsert::Buffers {
    struct Column {
        enum_field_types type = MYSQL_TYPE_STRING;
        std::vector<char> indicators;
        std::vector<qint64> integers;
        std::vector<double> doubles;
        std::vector<signed char> flags;
        std::vector<MYSQL_TIME> times;
        std::vector<MYSQL_TIME *> timePointers; // the library takes dates and times by pointer, like texts
        std::vector<size_t> offsets; // of texts in the arena, made pointers once the arena is complete
        std::vector<char *> texts;
        std::vector<unsigned long> lengths;
    };
    std::vector<Column> columns;
    std::vector<MYSQL_BIND> binds;
    std::string arena; // the texts and bytes of a run, one after the other
    QStringEncoder utf8{QStringEncoder::Utf8};
};

// Executes a prepared statement on a thread of its own, one execution at a time, so that the thread
// that asked for it can go on while the server works. The statement's connection is left alone by
// everyone else until wait() has returned.
class MariaDbBulkInsert::Sender {
public:
    Sender() : m_thread([this] { serve(); }) {}
    ~Sender()
    {
        wait();
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Sender(const Sender &) = delete;
    Sender &operator=(const Sender &) = delete;

    void execute(st_mysql_stmt *stmt)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stmt = stmt;
            m_done = false;
        }
        m_changed.notify_all();
    }

    // Whether the last execution succeeded; the statement holds its error when it did not.
    bool wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_done; });
        return m_succeeded;
    }

private:
    void serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stop || m_stmt; });
            if (m_stop)
                return;
            st_mysql_stmt *stmt = std::exchange(m_stmt, nullptr);
            lock.unlock();
            const bool succeeded = mysql_stmt_execute(stmt) == 0;
            lock.lock();
            m_succeeded = succeeded;
            m_done = true;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    st_mysql_stmt *m_stmt = nullptr;
    bool m_done = true;
    bool m_succeeded = true;
    bool m_stop = false;
    std::thread m_thread; // last: it starts once the members it uses are made
};

std::unique_ptr<MariaDbBulkInsert> MariaDbBulkInsert::open(const QSqlDatabase &db, const QString &sql,
                                                           std::vector<Column> columns)
{
    MYSQL *mysql = mysqlsession::clientHandle(db);
    if (!mysql || columns.empty())
        return nullptr;
    unsigned long capabilities = 0;
    unsigned long extended = 0;
    if (mariadb_get_infov(mysql, MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities) != 0
        || mariadb_get_infov(mysql, MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &extended) != 0)
        return nullptr;
    // CLIENT_MYSQL is the flag of MySQL servers, which MariaDB servers leave out.
    if ((capabilities & CLIENT_MYSQL) != 0 || (extended & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32)) == 0)
        return nullptr;
    return std::unique_ptr<MariaDbBulkInsert>(new MariaDbBulkInsert(db, sql, std::move(columns)));
}

MariaDbBulkInsert::MariaDbBulkInsert(const QSqlDatabase &db, const QString &sql, std::vector<Column> columns)
    : m_db(db), m_sql(sql.toUtf8()), m_columns(std::move(columns)), m_buffers(std::make_unique<Buffers>())
{
    m_buffers->columns.resize(m_columns.size());
    m_buffers->binds.resize(m_columns.size());
    for (size_t c = 0; c < m_columns.size(); ++c)
        m_buffers->columns[c].type = bufferType(m_columns[c].type);
}

MariaDbBulkInsert::~MariaDbBulkInsert()
{
    m_sender.reset();
    if (m_stmt)
        mysql_stmt_close(m_stmt);
}

bool MariaDbBulkInsert::fitsOneRun(const QList<QVariantList> &rows) const
{
    return rows.isEmpty() || runEnd(rows, 0) == rows.size();
}

std::optional<QSqlError> MariaDbBulkInsert::insert(const QList<QVariantList> &rows)
{
    if (rows.isEmpty())
        return {};
    if (auto error = prepare())
        return error;
    for (qsizetype first = 0; first < rows.size();) {
        const qsizetype end = runEnd(rows, first);
        if (auto error = run(rows, first, end))
            return error;
        first = end;
    }
    return {};
}

std::optional<QSqlError> MariaDbBulkInsert::start(const QList<QVariantList> &rows)
{
    if (auto error = prepare())
        return error;
    if (auto error = bind(rows, 0, rows.size()))
        return error;
    if (!m_sender)
        m_sender = std::make_unique<Sender>();
    m_sender->execute(m_stmt);
    m_sending = true;
    return {};
}

std::optional<QSqlError> MariaDbBulkInsert::finish()
{
    if (!std::exchange(m_sending, false) || m_sender->wait())
        return {};
    return statementError("Unable to execute statement");
}

// The statement lives on the connection it was prepared on: when the connection was opened again (after
// a server restart) it is prepared anew there.
std::optional<QSqlError> MariaDbBulkInsert::prepare()
{
    MYSQL *mysql = mysqlsession::clientHandle(m_db);
    if (m_stmt && mysql && m_stmt->mysql == mysql)
        return {};
    if (m_stmt) {
        mysql_stmt_close(m_stmt);
        m_stmt = nullptr;
    }
    if (!mysql)
        return QSqlError(QStringLiteral("QMYSQL: Unable to prepare statement"), QStringLiteral("no client handle"),
                         QSqlError::ConnectionError);
    m_stmt = mysql_stmt_init(mysql);
    if (!m_stmt)
        return QSqlError(QStringLiteral("QMYSQL: Unable to prepare statement"), QString::fromUtf8(mysql_error(mysql)),
                         QSqlError::StatementError, QString::number(mysql_errno(mysql)));
    if (mysql_stmt_prepare(m_stmt, m_sql.constData(), static_cast<unsigned long>(m_sql.size())) != 0) {
        const QSqlError error = statementError("Unable to prepare statement");
        mysql_stmt_close(m_stmt);
        m_stmt = nullptr;
        return error;
    }
    return {};
}

qsizetype MariaDbBulkInsert::runEnd(const QList<QVariantList> &rows, qsizetype first) const
{
    qsizetype bytes = 0;
    qsizetype end = first;
    for (; end < rows.size(); ++end) {
        qsizetype rowBytes = 0;
        for (const Column &column : m_columns)
            if (column.value < rows[end].size())
                rowBytes += valueBytes(rows[end][column.value]);
        if (end > first && bytes + rowBytes > MaxRunBytes)
            break;
        bytes += rowBytes;
    }
    return end;
}

std::optional<QSqlError> MariaDbBulkInsert::run(const QList<QVariantList> &rows, qsizetype first, qsizetype end)
{
    if (auto error = bind(rows, first, end))
        return error;
    if (mysql_stmt_execute(m_stmt) != 0)
        return statementError("Unable to execute statement");
    return {};
}

std::optional<QSqlError> MariaDbBulkInsert::bind(const QList<QVariantList> &rows, qsizetype first, qsizetype end)
{
    Buffers &b = *m_buffers;
    const size_t n = size_t(end - first);
    b.arena.clear();
    for (size_t c = 0; c < m_columns.size(); ++c) {
        Buffers::Column &column = b.columns[c];
        const FieldType type = m_columns[c].type;
        const qsizetype at = m_columns[c].value;
        column.indicators.assign(n, STMT_INDICATOR_NONE);
        switch (column.type) {
        case MYSQL_TYPE_LONGLONG:
            column.integers.resize(n);
            break;
        case MYSQL_TYPE_DOUBLE:
            column.doubles.resize(n);
            break;
        case MYSQL_TYPE_TINY:
            column.flags.resize(n);
            break;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIME:
            column.times.resize(n);
            column.timePointers.resize(n);
            break;
        default:
            column.offsets.resize(n);
            column.lengths.resize(n);
            column.texts.resize(n);
            break;
        }
        for (size_t i = 0; i < n; ++i) {
            // Bytes as they are, for a blob or a text already in UTF-8.
            const auto appendBytes = [&](const QByteArray &bytes) {
                column.offsets[i] = b.arena.size();
                column.lengths[i] = static_cast<unsigned long>(bytes.size());
                b.arena.append(bytes.constData(), size_t(bytes.size()));
            };
            const QVariantList &row = rows[first + qsizetype(i)];
            const QVariant &value = at < row.size() ? row[at] : None;
            if (fieldvalue::isNullForDatabase(value)) {
                // A null variant leaves the column to its default, as when the column is left out of the
                // statement; a null text is NULL, as the Qt driver sends it.
                column.indicators[i] = value.isNull() ? STMT_INDICATOR_DEFAULT : STMT_INDICATOR_NULL;
                if (isText(column.type))
                    column.offsets[i] = column.lengths[i] = 0;
                continue;
            }
            switch (type) {
            case FieldType::Integer:
                column.integers[i] = value.toLongLong();
                break;
            case FieldType::Float:
            case FieldType::Currency:
                column.doubles[i] = value.toDouble();
                break;
            case FieldType::Boolean:
                column.flags[i] = value.toBool() ? 1 : 0;
                break;
            case FieldType::Date:
                column.times[i] = serverTime(value.toDate(), {}, MYSQL_TIMESTAMP_DATE);
                break;
            case FieldType::DateTime: {
                const QDateTime dt = value.toDateTime();
                column.times[i] = serverTime(dt.date(), dt.time(), MYSQL_TIMESTAMP_DATETIME);
                break;
            }
            case FieldType::Time:
                column.times[i] = serverTime({}, value.toTime(), MYSQL_TIMESTAMP_TIME);
                break;
            case FieldType::Blob:
                appendBytes(value.toByteArray());
                break;
            case FieldType::String:
            case FieldType::Memo: {
                if (Utf8Text::isIn(value)) {
                    appendBytes(Utf8Text::bytesOf(value));
                    break;
                }
                const QString text = value.toString();
                const size_t from = b.arena.size();
                b.arena.resize(from + size_t(b.utf8.requiredSpace(text.size())));
                char *stop = b.utf8.appendToBuffer(b.arena.data() + from, text);
                b.arena.resize(size_t(stop - b.arena.data()));
                column.offsets[i] = from;
                column.lengths[i] = static_cast<unsigned long>(b.arena.size() - from);
                break;
            }
            }
        }
    }

    for (size_t c = 0; c < m_columns.size(); ++c) {
        Buffers::Column &column = b.columns[c];
        MYSQL_BIND &bind = b.binds[c];
        std::memset(&bind, 0, sizeof bind);
        bind.buffer_type = column.type;
        bind.u.indicator = column.indicators.data();
        switch (column.type) {
        case MYSQL_TYPE_LONGLONG:
            bind.buffer = column.integers.data();
            break;
        case MYSQL_TYPE_DOUBLE:
            bind.buffer = column.doubles.data();
            break;
        case MYSQL_TYPE_TINY:
            bind.buffer = column.flags.data();
            break;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIME:
            for (size_t i = 0; i < n; ++i)
                column.timePointers[i] = &column.times[i];
            bind.buffer = column.timePointers.data();
            break;
        default:
            for (size_t i = 0; i < n; ++i)
                column.texts[i] = b.arena.data() + column.offsets[i];
            bind.buffer = column.texts.data();
            bind.length = column.lengths.data();
            break;
        }
    }

    unsigned int arraySize = static_cast<unsigned int>(n);
    if (mysql_stmt_attr_set(m_stmt, STMT_ATTR_ARRAY_SIZE, &arraySize) != 0
        || mysql_stmt_bind_param(m_stmt, b.binds.data()) != 0)
        return statementError("Unable to bind value");
    return {};
}

// Worded as the Qt driver words a failed statement, so that a failure reads the same whichever way the
// rows went; the server's text is UTF-8.
QSqlError MariaDbBulkInsert::statementError(const char *what) const
{
    return QSqlError(QStringLiteral("QMYSQL: ") + QLatin1String(what), QString::fromUtf8(mysql_stmt_error(m_stmt)),
                     QSqlError::StatementError, QString::number(mysql_stmt_errno(m_stmt)));
}

} // namespace tavro
