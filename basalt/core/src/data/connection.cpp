#include "basalt/connection.h"
#include "basalt/statementnotes.h"

#include "basalt/dberror.h"
#include "basalt/readonlystatement.h"
#include "basalt/recordconflict.h"
#include "columntypes.h"
#include "dberrortext.h"
#include "fieldvalue.h"
#include "mariadbbulkinsert.h"
#include "mysqlsession.h"
#include "mysqlstreamcursor.h"
#include "odbcinfo.h"
#include "odbcparameters.h"
#include "sqliterowinserter.h"
#include "sqlitestatement.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QHash>
#include <QIODevice>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThreadPool>
#include <QUrl>
#include <QUrlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>

namespace tavro {

namespace {

QAtomicInt connectionCounter;

constexpr int maxRememberedPages = 32;

// Writers from other programs are waited for this long before a write fails.
std::atomic<int> defaultLockWaitMs = 30000;

QString errorText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (text.isEmpty())
        text = driver;
    else if (!driver.isEmpty() && !text.contains(driver))
        text = driver + QStringLiteral(": ") + text;
    return text.isEmpty() ? QStringLiteral("未知错误") : text;
}

int mysqlCode(const QSqlError &error)
{
    return error.nativeErrorCode().toInt();
}

// Whether a statement only reads, so that running it again after a broken connection cannot do twice
// what the server may have done once.
bool onlyReads(const QString &sql)
{
    try {
        checkReadOnlyText(sql, Dialect::Kind::MySQL);
        return true;
    } catch (const DbError &) {
        return false;
    }
}

// Stored configuration may carry "$name=value" notes after the statement (export links do);
// they are for the caller, not for the database.
QString statementOnly(const QString &sql)
{
    return splitStatementNotes(sql).statement;
}

// The position of the key column among columns (the last that names it), or -1.
qsizetype keyPositionOf(const std::vector<QString> &columns, const QString &keyColumn)
{
    qsizetype position = -1;
    for (size_t i = 0; i < columns.size() && !keyColumn.isEmpty(); ++i)
        if (columns[i].compare(keyColumn, Qt::CaseInsensitive) == 0)
            position = qsizetype(i);
    return position;
}

// The column a key names. A key naming no column is refused: for ordering, SQLite would take a quoted
// name that is no column for a text and order by nothing.
int checkedKeyColumn(int index, const QString &keyField)
{
    if (index < 0)
        throw DbError(QStringLiteral("字段不存在: %1").arg(keyField));
    return index;
}

bool isEmptyKey(const QVariant &value)
{
    if (value.isNull())
        return true;
    if (Utf8Text::isIn(value)) {
        const QByteArray key = Utf8Text::bytesOf(value).trimmed();
        return key.isEmpty() || key == "0";
    }
    if (value.typeId() == QMetaType::QString)
        return value.toString().trimmed().isEmpty() || value.toString().trimmed() == QLatin1String("0");
    bool ok = false;
    return value.toLongLong(&ok) == 0 && ok;
}

// "yyyy-MM-dd" as Qt's ISO form writes it, without its general formatter (dates are saved by the
// hundred thousand in imports).
QString isoDate(const QDate &date)
{
    const int y = date.year();
    if (!date.isValid() || y < 0 || y > 9999)
        return date.toString(Qt::ISODate);
    const char16_t text[10] = {char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
                               char16_t(u'0' + y % 10),   u'-',
                               char16_t(u'0' + date.month() / 10), char16_t(u'0' + date.month() % 10), u'-',
                               char16_t(u'0' + date.day() / 10),   char16_t(u'0' + date.day() % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

bool isMemoryDatabase(const QString &name)
{
    return name.isEmpty() || name == QLatin1String(":memory:") || name.startsWith(QLatin1String("file::memory:"));
}

QString paramsKey(const QVariantMap &params)
{
    QString key;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        key += it.key() + QLatin1Char('=') + fieldvalue::toText(it.value()) + QLatin1Char('\x1f');
    return key;
}

} // namespace

// ---------------------------------------------------------------- IConnection helpers

IConnection::~IConnection() = default;
RowInserter::~RowInserter() = default;

std::unique_ptr<DataSet> IConnection::OpenReadOnlyQuery(const QString &sql, const QVariantMap &params)
{
    auto ds = NewDataSet();
    OpenReadOnlyInto(*ds, sql, params);
    return ds;
}

std::function<std::unique_ptr<IConnection>()> IConnection::reopener() const
{
    return {};
}

void IConnection::interrupt()
{
}

void IConnection::LoadBlob(const QString &table, const QString &column, const QString &condition, QIODevice &out,
                           const QVariantMap &params)
{
    const QByteArray data = LoadBlob(table, column, condition, params);
    if (out.write(data) != data.size())
        throw DbError(QStringLiteral("写入文件失败: %1").arg(out.errorString()));
}

void IConnection::SaveBlob(const QString &table, const QString &column, const QString &condition, QIODevice &in,
                           const QVariantMap &params)
{
    const QByteArray data = in.readAll();
    if (in.bytesAvailable() > 0 || (!in.atEnd() && !in.isSequential()))
        throw DbError(QStringLiteral("读取文件失败: %1").arg(in.errorString()));
    SaveBlob(table, column, condition, data, params);
}

// ---------------------------------------------------------------- SqlConnection

struct SqlConnection::Private {
    // Opens the database url names; connectSeconds > 0 bounds the wait for a server to answer.
    static std::unique_ptr<Private> connect(const QString &url, int connectSeconds);

    QString name;
    QString url; // for reopener(); holds the password, so it is never shown
    QSqlDatabase db;
    std::unique_ptr<Dialect> dialect;
    sqlite3 *sqliteHandle = nullptr; // set for SQLite, whose inserts and reads bypass the Qt driver
    bool directSqliteReads = true;
    int transDepth = 0;
    // An inserter's bulk run is at the server on a thread of its own: the connection is not to be used.
    bool bulkRunInFlight = false;
    int lockWaitMs = defaultLockWaitMs;
    dberrortext::ColumnCaption columnCaption;
    std::map<QString, Procedure> procedures; // lower-case name
    std::unique_ptr<OdbcParameters> odbcParameters; // set where Qt's ODBC driver would bind texts wrongly
    std::atomic<quint64> serverThreadId = 0; // MySQL's id of the session, read by interrupt() on any thread

    struct PageMark {
        QVariant lastKey;
        qint64 nextOffset = 0;
    };
    QHash<QString, PageMark> pages;

    QVariant toDb(const QVariant &value) const
    {
        if (value.isNull())
            return value;
        if (dialect->datesAsText()) {
            switch (value.typeId()) {
            case QMetaType::QDate:
                return isoDate(value.toDate());
            case QMetaType::QDateTime: {
                const QDateTime dt = value.toDateTime();
                return dt.time().msec() ? dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                                        : dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
            }
            case QMetaType::QTime:
                return value.toTime().toString(QStringLiteral("HH:mm:ss"));
            case QMetaType::Bool:
                return value.toBool() ? 1 : 0;
            default:
                break;
            }
        }
        return value;
    }

    QVariant fromDb(const QVariant &value, FieldType type) const
    {
        if (value.isNull())
            return {};
        switch (type) {
        case FieldType::Date:
        case FieldType::DateTime:
        case FieldType::Time:
        case FieldType::Boolean:
            if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::LongLong
                || value.typeId() == QMetaType::Int || value.typeId() == QMetaType::Char
                || value.typeId() == QMetaType::SChar || value.typeId() == QMetaType::UChar) {
                try {
                    return fieldvalue::coerce(type, value, QString());
                } catch (const DbError &) {
                    return value; // a text that is no date stays as stored
                }
            }
            return value;
        case FieldType::Integer:
            if (value.typeId() == QMetaType::Char || value.typeId() == QMetaType::SChar
                || value.typeId() == QMetaType::UChar || value.typeId() == QMetaType::Bool)
                return qint64(value.toInt());
            return value;
        default:
            return value;
        }
    }

    // Columns of the SQLite tables saved into, so that a save in many batches asks once. They stand as long
    // as the database's schema version (which any change of any table by anyone raises) stays the same.
    struct SavedColumns {
        QStringList columns;
        qint64 schemaVersion = -1;
    };
    QHash<QString, SavedColumns> savedTableColumns;

    qint64 sqliteSchemaVersion()
    {
        SqliteStatement version(sqliteHandle, QStringLiteral("PRAGMA schema_version"));
        return version.next() ? version.columnValue(0).toLongLong() : -1;
    }

    // A prepared statement is one statement on MySQL whatever its text holds.
    enum class Run { AsGiven, Prepared };

    // A statement while an inserter's run is in flight would meet the run's answer on the wire.
    void checkFree() const
    {
        if (bulkRunInFlight)
            throw DbError(QStringLiteral("数据库连接正忙：上一批数据仍在写入。"));
    }

    QSqlQuery run(const QString &sql, const QVariantMap &params, Run how = Run::AsGiven)
    {
        checkFree();
        QSqlQuery query(db);
        bool unsent = false;
        if (attempt(query, sql, params, how, unsent))
            return query;
        const QSqlError error = query.lastError();
        query.clear(); // nothing of a broken connection outlives its reopening
        if (!mayRunAgain(error, unsent || onlyReads(sql)))
            throw failure(error);
        QSqlQuery again(db);
        if (!attempt(again, sql, params, how, unsent))
            throw failure(again.lastError());
        return again;
    }

    // Runs the statement once; false on failure, with unsent telling whether it failed before the
    // server had it to run.
    bool attempt(QSqlQuery &query, const QString &sql, const QVariantMap &params, Run how, bool &unsent)
    {
        query.setForwardOnly(true);
        // Exact decimals come back as text otherwise; a double is what the fields hold.
        query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        unsent = false;
        if (params.isEmpty() && how == Run::AsGiven) {
            // A statement the ODBC driver would misread goes prepared; one the server does not prepare
            // (CREATE PROCEDURE, ...) goes as it always went.
            if (odbcParameters && odbcParameters->misreadUnits(sql) > 0 && odbcParameters->prepare(query, sql))
                return odbcParameters->exec(query, {});
            return query.exec(sql);
        }
        QVariantMap named;
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            const QString placeholder = it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key();
            if (mentions(sql, placeholder))
                named.insert(placeholder, toDb(it.value()));
        }
        QVariantList values;
        if (!(odbcParameters ? odbcParameters->prepare(query, odbcParameters->positional(sql, named, values))
                             : query.prepare(sql))) {
            unsent = true;
            return false;
        }
        if (odbcParameters)
            return odbcParameters->exec(query, values);
        for (auto it = named.cbegin(); it != named.cend(); ++it)
            query.bindValue(it.key(), it.value());
        return query.exec();
    }

    // Runs a prepared query with values for its "?" in order.
    bool execPositional(QSqlQuery &query, const QVariantList &values)
    {
        if (odbcParameters)
            return odbcParameters->exec(query, values);
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values[i]);
        return query.exec();
    }

    // After a MySQL server restarts, its old connections are dead: outside a transaction the connection
    // is opened again, and true is returned when the statement may then run once more (repeatable says
    // it may: it was not sent or only reads; one that was sent may have been done before the break).
    // Inside a transaction nothing is reopened or repeated: the transaction's earlier statements are lost.
    bool mayRunAgain(const QSqlError &error, bool repeatable)
    {
        if (dialect->kind() != Dialect::Kind::MySQL || transDepth > 0 || !dberrortext::isLostConnection(mysqlCode(error)))
            return false;
        reopen(error);
        return repeatable || mysqlCode(error) == 2006;
    }

    void reopen(const QSqlError &cause)
    {
        db.close();
        if (!db.open())
            throw DbError(dberrortext::fromMySql(mysqlCode(cause), errorText(db.lastError())));
        // Through ODBC there is no client handle to prepare: the session only gets its lock wait, as at open.
        if (db.driverName() == QLatin1String("QODBC"))
            mysqlsession::setLockWait(db, lockWaitMs);
        else
            mysqlsession::prepare(db, lockWaitMs);
        serverThreadId = mysqlsession::serverThreadId(db);
        pages.clear();
    }

    DbError failure(const QSqlError &error) const
    {
        // MySQL's refusal of a write in a read-only transaction, which only read-only queries open.
        if (error.nativeErrorCode() == QLatin1String("1792"))
            return DbError(readOnlyRefusal());
        const QString text = errorText(error);
        switch (dialect->kind()) {
        case Dialect::Kind::SQLite: {
            // The driver reports the primary code; the library still holds the exact one.
            int code = error.nativeErrorCode().toInt();
            if (sqliteHandle && (sqlite3_extended_errcode(sqliteHandle) & 0xff) == (code & 0xff))
                code = sqlite3_extended_errcode(sqliteHandle);
            return DbError(dberrortext::fromSqlite(code, text));
        }
        case Dialect::Kind::MySQL: {
            const QString server = dberrortext::serverText(text);
            if (transDepth > 0 && dberrortext::isLostConnection(mysqlCode(error)))
                return DbError(dberrortext::lostInTransaction(server));
            return DbError(dberrortext::fromMySql(mysqlCode(error), server, columnCaption));
        }
        default:
            return DbError(QStringLiteral("数据库错误: %1").arg(text));
        }
    }

    static bool mentions(const QString &sql, const QString &placeholder)
    {
        qsizetype from = 0;
        while ((from = sql.indexOf(placeholder, from, Qt::CaseInsensitive)) >= 0) {
            const qsizetype end = from + placeholder.size();
            if (end >= sql.size() || !(sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))
                return true;
            from = end;
        }
        return false;
    }

    // Column i of the query's current row, asked for once per row.
    QVariant valueOf(QSqlQuery &query, int i) const
    {
        return odbcParameters ? odbcParameters->value(query, i) : query.value(i);
    }

    void load(QSqlQuery &query, DataSet &dataSet)
    {
        const QList<FieldDef> defs = resultFields(query, *dialect);
        loadRows(dataSet, defs, [&] { return query.next(); }, [&](int i) { return fromDb(valueOf(query, i), defs[i].type); });
        if (query.lastError().isValid())
            throw failure(query.lastError());
    }

    // Reads a result into dataSet: on SQLite from the library directly (the Qt driver copies every row
    // into its own cache first, which doubles the cost of large reads), elsewhere through the driver.
    // A read-only query is refused before it runs unless it is one statement that only reads.
    void openInto(const QString &sql, const QVariantMap &params, DataSet &dataSet, bool readOnly = false)
    {
        if (readOnly) {
            checkReadOnlyText(sql, dialect->kind());
            if (dialect->kind() == Dialect::Kind::MySQL) {
                readOnlyOnMySql(sql, params, dataSet);
                return;
            }
        }
        // A read-only statement is read from the very statement SQLite judged.
        if (!sqliteHandle || (!directSqliteReads && !readOnly)) {
            QSqlQuery query = run(sql, params);
            load(query, dataSet);
            return;
        }
        const auto statement = sqliteStatement(sql, params, readOnly);
        // The first row is stepped to before the fields are known: it types the expression columns.
        bool first = statement->next();
        const QList<FieldDef> defs = resultFields(*statement, first);
        const auto nextRow = [&] {
            const bool onRow = first || statement->next();
            first = false;
            return onRow;
        };
        loadRows(dataSet, defs, nextRow, [&](int i) { return sqliteValue(*statement, i, defs[i].type); });
    }

    // A statement run on the SQLite library directly, its named parameters bound.
    std::unique_ptr<SqliteStatement> sqliteStatement(const QString &sql, const QVariantMap &params, bool readOnly) const
    {
        auto statement = std::make_unique<SqliteStatement>(
            sqliteHandle, sql, readOnly ? SqliteStatement::Kind::ReadOnly : SqliteStatement::Kind::Any);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            statement->bindNamed(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(),
                                 toDb(it.value()));
        return statement;
    }

    // Column i of the statement's row as a dataset holds it.
    QVariant sqliteValue(const SqliteStatement &statement, int i, FieldType type) const
    {
        QDate day;
        if (type == FieldType::Date && statement.columnDay(i, day))
            return QVariant(day);
        return fromDb(statement.columnValue(i), type);
    }

    // A read-only transaction of MySQL around a statement that is meant only to read; inside the
    // caller's transaction nothing is started. Ended by endReadOnly.
    bool beginReadOnly()
    {
        const bool own = dialect->kind() == Dialect::Kind::MySQL && transDepth == 0;
        if (own)
            execRaw(QStringLiteral("START TRANSACTION READ ONLY"));
        return own;
    }

    void endReadOnly(bool own) noexcept
    {
        if (!own)
            return;
        try {
            execRaw(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // A rollback fails on a broken connection, whose transaction the server has ended already.
        }
    }

    // Whatever the statement calls, nothing it does outlives it: the read-only transaction refuses writes,
    // also those of stored functions. Inside the caller's transaction only the text's words guard.
    void readOnlyOnMySql(const QString &sql, const QVariantMap &params, DataSet &dataSet)
    {
        const bool own = beginReadOnly();
        try {
            QSqlQuery query = run(sql, params, Run::Prepared);
            load(query, dataSet);
        } catch (...) {
            endReadOnly(own);
            throw;
        }
        if (own)
            execRaw(QStringLiteral("ROLLBACK"));
    }

    // Fills dataSet with the rows of a result: nextRow() moves to the next row (false at the end),
    // value(i) reads column i of it.
    template <typename NextRow, typename Value>
    static void loadRows(DataSet &dataSet, const QList<FieldDef> &defs, NextRow nextRow, Value value)
    {
        dataSet.BeginLoad(defs);
        try {
            const int n = int(defs.size());
            while (nextRow()) {
                QVariantList values;
                values.reserve(n);
                for (int i = 0; i < n; ++i)
                    values.append(value(i));
                dataSet.LoadRow(std::move(values));
            }
        } catch (...) {
            dataSet.EndLoad();
            throw;
        }
        dataSet.EndLoad();
    }

    // The savepoint a send of rows goes back to when it fails.
    static inline const QString rowsSavepoint = QStringLiteral("tavro_rows");

    // After the database has undone the whole transaction itself (a deadlock, a broken connection, a
    // full disk): it is ended here too, so that the caller's commit fails instead of reporting the
    // rows before as saved.
    void dropTransaction() noexcept
    {
        transDepth = 0;
        try {
            execRaw(QStringLiteral("ROLLBACK"));
        } catch (const std::exception &) {
        }
    }

    // Transaction statements. On SQLite they go to the library directly: an import commits every hundred
    // rows, and a Qt query object per statement costs more than the statement.
    void execRaw(const QString &sql)
    {
        checkFree();
        if (sqliteHandle) {
            SqliteStatement(sqliteHandle, sql).exec({});
            return;
        }
        QSqlQuery query(db);
        if (query.exec(sql))
            return;
        // Starting, or rolling back on a connection that broke (the server has undone the work then).
        const QSqlError error = query.lastError();
        query.clear();
        if (!mayRunAgain(error, true))
            throw failure(error);
        QSqlQuery again(db);
        if (!again.exec(sql))
            throw failure(again.lastError());
    }

    // Statements of the inserts into one table, for rows that name the same columns in the same order:
    // one prepared statement per set of columns that hold a value, so a batch is prepared once or twice.
    struct InsertStatements {
        // Keyed by a signature: "1" for each column written, "0" for each left out.
        QHash<QByteArray, QSqlQuery> bySignature;
        std::map<QByteArray, std::unique_ptr<SqliteStatement>> sqliteBySignature;
        qsizetype keyPosition = -2; // of the key among the columns; -1 none, -2 not looked up yet
        QByteArray signature;       // of the row being inserted, kept to reuse its memory
        QVariantList bound;
        // MySQL: rows of one signature waiting to go to the server in one statement, and the dataset
        // rows among them whose key the server makes.
        QByteArray runSignature;
        QVariantList runBound;
        QList<int> runNewKeyRows;
        int runRows = 0;
        qsizetype runBytes = 0;
        // Off for a writer that never asks which keys the database made: no round trip to read them.
        bool readNewKeys = true;

        void clear()
        {
            bySignature.clear();
            sqliteBySignature.clear();
        }

        void dropRun()
        {
            runBound.clear();
            runNewKeyRows.clear();
            runRows = 0;
            runBytes = 0;
        }
    };

    // Fills statements.signature and statements.bound for one row; key tells the key the row gives.
    // Returns whether it gives one.
    bool describeRow(const QString &keyColumn, const std::vector<QString> &columns, const QVariantList &values,
                     InsertStatements &statements, QVariant &key) const
    {
        if (statements.keyPosition == -2)
            statements.keyPosition = keyPositionOf(columns, keyColumn);
        QByteArray &signature = statements.signature;
        signature.fill('0', values.size());
        QVariantList &bound = statements.bound;
        bound.clear();
        bool keyGiven = false;
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QVariant &value = values[i];
            if (columns[size_t(i)].isEmpty())
                continue;
            if (i == statements.keyPosition) {
                if (isEmptyKey(value))
                    continue;
                key = value;
                keyGiven = true;
            }
            if (value.isNull())
                continue; // let the column's default apply
            signature[i] = '1';
            bound << toDb(value);
        }
        return keyGiven;
    }

    // A prepared insert of the statements, made on first use.
    QSqlQuery &preparedInsert(InsertStatements &statements, const QByteArray &cacheKey, const QString &sql)
    {
        auto it = statements.bySignature.find(cacheKey);
        if (it != statements.bySignature.end())
            return it.value();
        const auto prepare = [&](QSqlQuery &query) {
            return odbcParameters ? odbcParameters->prepare(query, sql) : query.prepare(sql);
        };
        QSqlQuery fresh(db);
        if (!prepare(fresh)) {
            const QSqlError error = fresh.lastError();
            fresh.clear();
            if (!mayRunAgain(error, true))
                throw failure(error);
            fresh = QSqlQuery(db);
            if (!prepare(fresh))
                throw failure(fresh.lastError());
        }
        return statements.bySignature.insert(cacheKey, fresh).value();
    }

    QVariant insertedId(QSqlQuery &query)
    {
        // Qt's ODBC driver knows the query only for the databases it recognises by name (not MariaDB); the
        // dialect's query asks the others, without the driver's warning each time.
        QVariant id = db.driver()->hasFeature(QSqlDriver::LastInsertId) ? query.lastInsertId() : QVariant();
        if (!id.isValid() || id.isNull()) {
            QSqlQuery last = run(dialect->lastInsertIdQuery(), {});
            if (last.next())
                id = last.value(0);
        }
        return id.isNull() ? QVariant() : QVariant(id.toLongLong());
    }

    // Whether inserted rows may go to the server many at a time: MySQL takes many rows per INSERT (one
    // round trip instead of one per row), and gives such a statement consecutive keys from
    // LAST_INSERT_ID() in steps of auto_increment_increment unless its lock mode interleaves them.
    std::optional<qint64> multiRowKeyStep;
    bool multiRowChecked = false;

    bool multiRowInserts()
    {
        if (dialect->kind() != Dialect::Kind::MySQL)
            return false;
        if (!multiRowChecked) {
            multiRowChecked = true;
            try {
                QSqlQuery q = run(QStringLiteral("SELECT @@auto_increment_increment, @@innodb_autoinc_lock_mode"), {});
                if (q.next() && q.value(1).toInt() < 2 && q.value(0).toLongLong() > 0)
                    multiRowKeyStep = q.value(0).toLongLong();
            } catch (const DbError &) {
                // A server without the variables takes the rows one by one.
            }
        }
        return multiRowKeyStep.has_value();
    }

    // Adds one row to the run waiting for the server, sending the run first when the row names other
    // columns; a full run is sent at once. The keys the server makes are appended to newKeys when sent.
    void queueInsert(const QString &table, const QString &keyColumn, const std::vector<QString> &columns,
                     const QVariantList &values, int row, InsertStatements &statements,
                     QList<QPair<int, QVariant>> &newKeys)
    {
        QVariant key;
        const bool keyGiven = describeRow(keyColumn, columns, values, statements, key);
        if (statements.runRows > 0 && statements.runSignature != statements.signature)
            sendRun(table, keyColumn, columns, statements, newKeys);
        if (statements.runRows == 0)
            statements.runSignature = statements.signature;
        statements.runBytes += boundBytes(statements.bound);
        statements.runBound.append(statements.bound);
        if (!keyGiven && !keyColumn.isEmpty() && statements.readNewKeys)
            statements.runNewKeyRows.append(row);
        ++statements.runRows;
        if (runIsFull(statements.runRows, statements.runBound.size() + statements.bound.size(), statements.runBytes))
            sendRun(table, keyColumn, columns, statements, newKeys);
    }

    // About the bytes the values take in a statement's packet.
    static qsizetype boundBytes(const QVariantList &bound)
    {
        qsizetype bytes = 0;
        for (const QVariant &v : bound) {
            bytes += 16;
            if (v.typeId() == QMetaType::QString)
                bytes += 3 * v.toString().size();
            else if (v.typeId() == QMetaType::QByteArray)
                bytes += v.toByteArray().size();
        }
        return bytes;
    }

    // Whether a run goes to the server now: it stays well inside the server's packet size and the
    // protocol's count of placeholders. boundWithNext counts the values of the run and one more row.
    static bool runIsFull(int rows, qsizetype boundWithNext, qsizetype bytes)
    {
        constexpr int MaxRows = 1000;
        constexpr qsizetype MaxBound = 30000;
        constexpr qsizetype MaxBytes = 2 * 1024 * 1024;
        return rows >= MaxRows || boundWithNext > MaxBound || bytes >= MaxBytes;
    }

    // Whether the rows go to the server as one statement: they name the same columns and fit one run.
    bool formOneRun(const QString &keyColumn, const std::vector<QString> &columns, const QList<QVariantList> &rows,
                    InsertStatements &statements) const
    {
        QByteArray first;
        qsizetype bound = 0;
        qsizetype bytes = 0;
        QVariant key;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            describeRow(keyColumn, columns, rows[r], statements, key);
            if (r == 0)
                first = statements.signature;
            else if (statements.signature != first)
                return false;
            bound += statements.bound.size();
            bytes += boundBytes(statements.bound);
            if (r + 1 < rows.size() && runIsFull(int(r + 1), bound + statements.bound.size(), bytes))
                return false;
        }
        return true;
    }

    // The INSERT of rows rows from the INSERT of one: its tuple of values repeated.
    static QString multiRowInsert(QString oneRowSql, int rows)
    {
        const QString tuple =
            QStringLiteral(", ") + oneRowSql.mid(oneRowSql.lastIndexOf(QStringLiteral(" VALUES (")) + 8);
        oneRowSql.reserve(oneRowSql.size() + tuple.size() * (rows - 1));
        for (int r = 1; r < rows; ++r)
            oneRowSql += tuple;
        return oneRowSql;
    }

    void sendRun(const QString &table, const QString &keyColumn, const std::vector<QString> &columns,
                 InsertStatements &statements, QList<QPair<int, QVariant>> &newKeys)
    {
        const int rows = statements.runRows;
        if (rows == 0)
            return;
        const QString sql = multiRowInsert(insertStatement(table, keyColumn, columns, statements.runSignature), rows);
        QSqlQuery &query = preparedInsert(statements, statements.runSignature + ':' + QByteArray::number(rows), sql);
        if (!execPositional(query, statements.runBound))
            throw failure(query.lastError());
        if (!statements.runNewKeyRows.isEmpty()) {
            // Every row of the run had the server make its key (the key's presence is part of the signature).
            const qint64 first = insertedId(query).toLongLong();
            for (int i = 0; i < statements.runNewKeyRows.size(); ++i)
                newKeys.append({statements.runNewKeyRows[i], first ? first + i * *multiRowKeyStep : 0});
        }
        statements.dropRun();
    }

    // Inserts one row; an empty key and null values are left to the database and the new key returned.
    // columns[i] names the column of values[i]; values whose column is empty are not written.
    QVariant insertRow(const QString &table, const QString &keyColumn, const std::vector<QString> &columns,
                       const QVariantList &values, InsertStatements &statements)
    {
        QVariant key;
        const bool keyGiven = describeRow(keyColumn, columns, values, statements, key);
        const QByteArray &signature = statements.signature;
        const QVariantList &bound = statements.bound;
        if (sqlite3 *handle = sqliteHandle) {
            auto &statement = statements.sqliteBySignature[signature];
            if (!statement)
                statement = std::make_unique<SqliteStatement>(handle, insertStatement(table, keyColumn, columns, signature));
            statement->exec(bound);
            if (keyGiven || keyColumn.isEmpty() || !statements.readNewKeys)
                return key;
            return statement->lastInsertId();
        }
        QSqlQuery &query = preparedInsert(statements, signature, insertStatement(table, keyColumn, columns, signature));
        if (!execPositional(query, bound))
            throw failure(query.lastError());
        if (keyGiven || keyColumn.isEmpty() || !statements.readNewKeys)
            return key;
        return insertedId(query);
    }

    QString insertStatement(const QString &table, const QString &keyColumn, const std::vector<QString> &columns,
                            const QByteArray &signature) const
    {
        QStringList written, holders;
        for (qsizetype i = 0; i < signature.size(); ++i) {
            if (signature[i] != '1')
                continue;
            written << dialect->quoteIdentifier(columns[size_t(i)]);
            holders << QStringLiteral("?");
        }
        if (written.isEmpty()) {
            if (keyColumn.isEmpty())
                throw DbError(QStringLiteral("没有要保存的字段: %1").arg(table));
            written << dialect->quoteIdentifier(keyColumn);
            holders << QStringLiteral("NULL");
        }
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(dialect->quoteIdentifier(table), written.join(QStringLiteral(", ")), holders.join(QStringLiteral(", ")));
    }

    void begin(bool writeLock)
    {
        if (transDepth == 0)
            execRaw(dialect->beginTransaction(writeLock));
        ++transDepth;
    }
};

SqlConnection::SqlConnection(std::unique_ptr<Private> p)
    : d(std::move(p))
{
}

SqlConnection::~SqlConnection()
{
    if (d->transDepth > 0) {
        try {
            d->execRaw(QStringLiteral("ROLLBACK"));
        } catch (const DbError &) {
        }
    }
    d->db.close();
    d->db = QSqlDatabase();
    QSqlDatabase::removeDatabase(d->name);
}

std::unique_ptr<SqlConnection> SqlConnection::open(const QString &url)
{
    return std::unique_ptr<SqlConnection>(new SqlConnection(Private::connect(url, 0)));
}

std::unique_ptr<SqlConnection::Private> SqlConnection::Private::connect(const QString &url, int connectSeconds)
{
    auto p = std::make_unique<Private>();
    p->name = QStringLiteral("tavro-connection-%1").arg(connectionCounter.fetchAndAddRelaxed(1) + 1);
    p->url = url;
    const QString lower = url.trimmed().toLower();
    bool odbc = false;
    if (lower.startsWith(QLatin1String("sqlite:"))) {
        p->dialect = Dialect::create(Dialect::Kind::SQLite);
        p->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), p->name);
        p->db.setDatabaseName(url.trimmed().mid(7));
        // Writers from other processes wait for each other instead of failing at once.
        p->db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(p->lockWaitMs));
    } else if (lower.startsWith(QLatin1String("mysql://")) || lower.startsWith(QLatin1String("mariadb://"))) {
        const QUrl u(url.trimmed());
        if (!u.isValid())
            throw DbError(QStringLiteral("无效的数据库地址"));
        p->dialect = Dialect::create(Dialect::Kind::MySQL);
        p->db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), p->name);
        p->db.setHostName(u.host().isEmpty() ? QStringLiteral("localhost") : u.host());
        if (u.port() > 0)
            p->db.setPort(u.port());
        p->db.setUserName(u.userName());
        p->db.setPassword(u.password());
        p->db.setDatabaseName(u.path().mid(1));
        QStringList options;
        const QString socket = QUrlQuery(u).queryItemValue(QStringLiteral("socket"), QUrl::FullyDecoded);
        if (!socket.isEmpty())
            options << QStringLiteral("UNIX_SOCKET=") + socket;
        if (connectSeconds > 0) // also covers a server that takes the connection and never greets
            options << QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(connectSeconds)
                    << QStringLiteral("MYSQL_OPT_READ_TIMEOUT=%1").arg(connectSeconds)
                    << QStringLiteral("MYSQL_OPT_WRITE_TIMEOUT=%1").arg(connectSeconds);
        p->db.setConnectOptions(options.join(QLatin1Char(';')));
    } else if (lower.startsWith(QLatin1String("odbc:"))) {
        odbc = true;
        p->dialect = Dialect::create(Dialect::Kind::MSSQL);
        p->db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), p->name);
        p->db.setDatabaseName(url.trimmed().mid(5));
        if (connectSeconds > 0) // the login, and each statement after it
            p->db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(connectSeconds));
    } else {
        throw DbError(QStringLiteral("不支持的数据库地址"));
    }
    if (!p->db.isValid() || !p->db.open()) {
        const QString text = errorText(p->db.lastError());
        const QString name = p->name;
        p->db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw DbError(QStringLiteral("无法连接数据库: %1").arg(text));
    }
    if (odbc) {
        // Statements follow the database the driver reaches, whatever the DSN is called.
        p->dialect = Dialect::create(odbcinfo::dialectFor(odbcinfo::dbmsName(p->db)));
        if (OdbcParameters::needed(p->db))
            p->odbcParameters = std::make_unique<OdbcParameters>(p->db, p->dialect->kind());
        if (p->dialect->kind() == Dialect::Kind::MySQL)
            mysqlsession::setLockWait(p->db, p->lockWaitMs);
    } else if (p->dialect->kind() == Dialect::Kind::MySQL) {
        try {
            mysqlsession::prepare(p->db, p->lockWaitMs);
        } catch (const DbError &) {
            p->db.close();
            p->db = QSqlDatabase();
            QSqlDatabase::removeDatabase(p->name);
            throw;
        }
    }
    if (p->dialect->kind() == Dialect::Kind::MySQL)
        p->serverThreadId = mysqlsession::serverThreadId(p->db);
    p->sqliteHandle = SqliteStatement::handleOf(p->db);
    if (p->dialect->kind() == Dialect::Kind::SQLite && !isMemoryDatabase(p->db.databaseName())) {
        // A write-ahead log lets readers go on while one writes, and a commit costs no disk flush (the log
        // is flushed at checkpoints); a power cut may lose the last commits but never damages the file.
        // Imports commit every hundred rows, which the default journal makes a flush each time.
        QSqlQuery q(p->db);
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    return p;
}

const Dialect &SqlConnection::dialect() const { return *d->dialect; }

std::function<std::unique_ptr<IConnection>()> SqlConnection::reopener() const
{
    // Another connection to an in-memory database would see a database of its own.
    if (d->dialect->kind() == Dialect::Kind::SQLite && isMemoryDatabase(d->db.databaseName()))
        return {};
    return [url = d->url]() -> std::unique_ptr<IConnection> { return open(url); };
}

namespace {

// Long enough for a busy server on a slow network, short enough that a vanished one soon lets the
// application end: its end waits for the kills on their way.
constexpr int killConnectSeconds = 5;

// Threads of their own: a kill must not wait behind long statements, nor take a thread that painting
// waits for. None without an application (no event loop to end with), where kills run at once.
QThreadPool *killThreads()
{
    static QMutex mutex; // interrupt() is called on any thread
    static QPointer<QThreadPool> pool;
    QMutexLocker lock(&mutex);
    if (!pool && QCoreApplication::instance()) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(2);
    }
    return pool;
}

} // namespace

void SqlConnection::interrupt()
{
    if (d->sqliteHandle) {
        sqlite3_interrupt(d->sqliteHandle);
        return;
    }
    const quint64 session = d->serverThreadId;
    if (!session)
        return;
    // MySQL stops a statement only when another session tells it to; a short-lived one does. Its
    // connect may take seconds (a slow or vanished server) and the caller is often the GUI thread, so
    // it is made elsewhere from the address and the id alone: this connection may be gone by then.
    // Nothing to stop (it ended meanwhile) or no server to reach: the statement ends as it would have.
    const auto kill = [url = d->url, session] {
        try {
            SqlConnection(Private::connect(url, killConnectSeconds)).ExecSQL(QStringLiteral("KILL QUERY %1").arg(session));
        } catch (...) { // an exception left on a pool thread would end the program
        }
    };
    if (QThreadPool *pool = killThreads())
        pool->start(kill);
    else
        kill();
}

QString SqlConnection::connectionName() const { return d->name; }

std::unique_ptr<DataSet> SqlConnection::OpenQuery(const QString &sql, const QVariantMap &params)
{
    auto ds = std::make_unique<DataSet>();
    OpenInto(*ds, sql, params);
    return ds;
}

std::unique_ptr<DataSet> SqlConnection::NewDataSet() { return std::make_unique<DataSet>(); }

void SqlConnection::OpenInto(DataSet &dataSet, const QString &sql, const QVariantMap &params)
{
    d->openInto(statementOnly(sql), params, dataSet);
}

void SqlConnection::OpenReadOnlyInto(DataSet &dataSet, const QString &sql, const QVariantMap &params)
{
    d->openInto(statementOnly(sql), params, dataSet, true);
}

void SqlConnection::setDirectSqliteReads(bool direct)
{
    d->directSqliteReads = direct;
}

int SqlConnection::ExecSQL(const QString &sql, const QVariantMap &params)
{
    QSqlQuery query = d->run(sql, params);
    return query.numRowsAffected();
}

void SqlConnection::SaveDataSet(DataSet &dataSet, const QString &table, const QString &keyField)
{
    Dialect::checkIdentifier(table);
    Dialect::checkIdentifier(keyField);
    if (dataSet.State() == DataSetState::Edit || dataSet.State() == DataSetState::Insert)
        dataSet.Post();
    if (!dataSet.HasPendingChanges())
        return;
    const int keyIndex = checkedKeyColumn(dataSet.FieldIndex(keyField), keyField);

    // Only fields that are columns of the table are written (datasets may carry joined or
    // computed columns); the table's own spelling is used.
    const QStringList tableCols = columnsForSave(table);
    std::vector<QString> columnOf(size_t(dataSet.FieldCount()));
    for (int f = 0; f < dataSet.FieldCount(); ++f)
        for (const QString &c : tableCols)
            if (c.compare(dataSet.FieldAt(f).FieldName(), Qt::CaseInsensitive) == 0)
                columnOf[size_t(f)] = c;
    const QString keyColumn = columnOf[size_t(keyIndex)];
    if (keyColumn.isEmpty())
        throw DbError(QStringLiteral("字段不存在: %1.%2").arg(table, keyField));

    const QList<DataSet::PendingRow> pending = dataSet.PendingChanges();
    QList<QPair<int, QVariant>> newKeys;
    Private::InsertStatements prepared;
    const bool together = d->multiRowInserts();
    const bool own = d->transDepth == 0;
    d->begin(false);
    try {
        for (const DataSet::PendingRow &row : pending) {
            if (together && row.state == DataSet::RowState::Inserted) {
                d->queueInsert(table, keyColumn, columnOf, row.values, row.row, prepared, newKeys);
                continue;
            }
            if (together && row.state != DataSet::RowState::Unchanged)
                d->sendRun(table, keyColumn, columnOf, prepared, newKeys); // the changes keep their order
            switch (row.state) {
            case DataSet::RowState::Deleted: {
                const QVariant key = row.original.value(keyIndex, row.values.value(keyIndex));
                if (!key.isNull())
                    deleteUnlessGone(table, keyColumn, key);
                break;
            }
            case DataSet::RowState::Modified:
                updateUnlessChanged(table, columnOf, keyIndex, row);
                break;
            case DataSet::RowState::Inserted: {
                const QVariant key = d->insertRow(table, keyColumn, columnOf, row.values, prepared);
                if (isEmptyKey(row.values[keyIndex]) && !key.isNull())
                    newKeys.append({row.row, key});
                break;
            }
            case DataSet::RowState::Unchanged:
                break;
            }
        }
        d->sendRun(table, keyColumn, columnOf, prepared, newKeys);
        prepared.clear(); // statements are finished before the transaction ends
        if (own)
            CommitTrans();
        else
            --d->transDepth;
    } catch (...) {
        if (own && d->transDepth > 0)
            RollbackTrans();
        else if (!own)
            --d->transDepth;
        throw;
    }
    dataSet.CommitChanges();
    for (const auto &[row, key] : newKeys)
        dataSet.StoreLoadedValue(row, keyIndex, key);
}

// Two users on one record: the later save must not silently undo the earlier one. The update names the
// values it read for the columns it changes, so it finds no row once another save changed them.
void SqlConnection::updateUnlessChanged(const QString &table, const std::vector<QString> &columnOf, int keyIndex,
                                        const DataSet::PendingRow &row)
{
    const Dialect &dialect = *d->dialect;
    const QVariant key = row.original.value(keyIndex);
    QStringList columns;
    QStringList sets;
    QStringList asRead;
    QList<int> changed;
    QVariantMap params{{QStringLiteral("tavro_key"), key}};
    for (int f = 0; f < int(columnOf.size()); ++f) {
        if (columnOf[size_t(f)].isEmpty() || fieldvalue::same(row.values[f], row.original.value(f)))
            continue;
        const QString column = dialect.quoteIdentifier(columnOf[size_t(f)]);
        sets << column + QStringLiteral(" = :v%1").arg(f);
        asRead << dialect.nullSafeEquals(column, QStringLiteral(":o%1").arg(f));
        params.insert(QStringLiteral("v%1").arg(f), row.values[f]);
        params.insert(QStringLiteral("o%1").arg(f), row.original.value(f));
        columns << column;
        changed << f;
    }
    if (sets.isEmpty())
        return;
    const QString quotedTable = dialect.quoteIdentifier(table);
    const QString keyCondition = dialect.quoteIdentifier(columnOf[size_t(keyIndex)]) + QStringLiteral(" = :tavro_key");
    const QString update = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(quotedTable, sets.join(QStringLiteral(", ")));
    const QString whileAsRead = keyCondition + QStringLiteral(" AND ") + asRead.join(QStringLiteral(" AND "));
    if (d->run(update.arg(whileAsRead), params).numRowsAffected() > 0)
        return;

    // No row counted: it is gone, holds other values, or already holds ours (MySQL counts only the rows
    // it changed). Read it as last committed to tell which.
    DataSet stored;
    d->openInto(QStringLiteral("SELECT %1 FROM %2 WHERE %3%4")
                    .arg(columns.join(QStringLiteral(", ")), quotedTable, keyCondition, dialect.lockingReadSuffix()),
                {{QStringLiteral("tavro_key"), key}}, stored);
    if (stored.IsEmpty())
        throw RecordConflict(RecordConflict::Kind::Deleted, table, key);
    bool holdsNew = true;
    bool holdsRead = true;
    for (int i = 0; i < changed.size(); ++i) {
        const QVariant now = stored.Value(0, i);
        holdsNew = holdsNew && fieldvalue::same(now, row.values[changed[i]]);
        holdsRead = holdsRead && fieldvalue::same(now, row.original.value(changed[i]));
    }
    if (holdsNew)
        return;
    if (!holdsRead)
        throw RecordConflict(RecordConflict::Kind::Changed, table, key);
    // The row holds what was read, in a form the database does not compare equal to ours (a time another
    // program wrote as "2024-03-15 08:30:00"): it is still the row the user edited.
    d->run(update.arg(keyCondition), params);
}

// A row someone else deleted is reported, not taken as deleted by this save.
void SqlConnection::deleteUnlessGone(const QString &table, const QString &keyColumn, const QVariant &key)
{
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = :tavro_key")
                            .arg(d->dialect->quoteIdentifier(table), d->dialect->quoteIdentifier(keyColumn));
    if (d->run(sql, {{QStringLiteral("tavro_key"), key}}).numRowsAffected() == 0)
        throw RecordConflict(RecordConflict::Kind::Deleted, table, key);
}

QVariant SqlConnection::InsertWithNewKey(const QString &table, const QString &keyField, const QVariantMap &values)
{
    Dialect::checkIdentifier(table);
    if (!keyField.isEmpty())
        Dialect::checkIdentifier(keyField);
    std::vector<QString> columns;
    QVariantList list;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns.push_back(it.key());
        list.append(it.value());
    }
    Private::InsertStatements statements;
    return d->insertRow(table, keyField, columns, list, statements);
}

class SqlConnection::Inserter final : public RowInserter {
public:
    Inserter(Private &d, const QString &table, const QString &keyColumn, std::vector<QString> columnOf,
             const QList<FieldDef> &fields)
        : m_d(d), m_table(table), m_keyColumn(keyColumn), m_columnOf(std::move(columnOf)), m_fields(fields),
          m_keyField(keyPositionOf(m_columnOf, keyColumn)), m_bulk(openBulk()), m_together(d.multiRowInserts())
    {
        m_statements.readNewKeys = false;
    }

    // A run still in flight is waited for, so that the connection is free again; the caller that
    // gave up on it learns nothing more of it.
    ~Inserter() override
    {
        if (std::exchange(m_d.bulkRunInFlight, false))
            m_bulk->finish();
    }

    // The server's bulk execution sends texts as UTF-8: it takes them so.
    bool takesUtf8Text() const override { return m_bulk != nullptr; }

    void add(const QVariantList &values) override { add(QVariantList(values)); }

    void add(QVariantList &&row) override
    {
        fieldvalue::coerceRow(m_fields, row, m_bulk != nullptr);
        // An empty key is the database's to make, as a null is.
        if (m_keyField >= 0 && m_keyField < row.size() && isEmptyKey(row[m_keyField]))
            row[m_keyField] = QVariant();
        m_rows.append(std::move(row));
    }

    // Rows the server takes in one bulk run are sent while the caller goes on; any others are written
    // here and now.
    bool startSend() override
    {
        finishSend();
        if (!m_bulk || m_rows.isEmpty() || !takesAllInBulk(m_rows) || !m_bulk->fitsOneRun(m_rows)) {
            send();
            return false;
        }
        // The run holds copies of the values: the rows are done with.
        if (const std::optional<QSqlError> error = m_bulk->start(std::exchange(m_rows, {})))
            failSending(*error);
        m_d.bulkRunInFlight = true;
        return true;
    }

    void finishSend() override
    {
        if (!std::exchange(m_d.bulkRunInFlight, false))
            return;
        if (const std::optional<QSqlError> error = m_bulk->finish())
            failSending(*error);
    }

    void send() override
    {
        finishSend();
        if (m_rows.isEmpty())
            return;
        QList<QVariantList> rows = std::exchange(m_rows, {});
        const bool bulk = m_bulk && takesAllInBulk(rows);
        // The other ways bind texts as QString.
        if (m_bulk && !bulk) {
            for (QVariantList &row : rows)
                for (QVariant &value : row)
                    if (Utf8Text::isIn(value))
                        value = QString::fromUtf8(Utf8Text::bytesOf(value));
        }
        // One statement is undone by the database when it fails; more need a savepoint to go back to.
        const bool guarded = bulk ? !m_bulk->fitsOneRun(rows)
                                  : !m_together || !m_d.formOneRun(m_keyColumn, m_columnOf, rows, m_statements);
        if (guarded)
            m_d.execRaw(m_d.dialect->savepoint(Private::rowsSavepoint));
        try {
            if (bulk) {
                if (const std::optional<QSqlError> error = m_bulk->insert(rows))
                    throw m_d.failure(*error);
            } else {
                for (const QVariantList &row : rows) {
                    if (m_together)
                        m_d.queueInsert(m_table, m_keyColumn, m_columnOf, row, 0, m_statements, m_newKeys);
                    else
                        m_d.insertRow(m_table, m_keyColumn, m_columnOf, row, m_statements);
                }
                if (m_together)
                    m_d.sendRun(m_table, m_keyColumn, m_columnOf, m_statements, m_newKeys);
            }
            if (guarded && !m_d.dialect->releaseSavepoint(Private::rowsSavepoint).isEmpty())
                m_d.execRaw(m_d.dialect->releaseSavepoint(Private::rowsSavepoint));
        } catch (...) {
            m_statements.dropRun();
            undo(guarded);
            throw;
        }
        m_newKeys.clear();
    }

private:
    // The server's bulk execution where it has one: every column of the fields in one statement, the
    // nulls of a row left to the columns' defaults.
    std::unique_ptr<MariaDbBulkInsert> openBulk()
    {
        if (m_d.dialect->kind() != Dialect::Kind::MySQL || m_d.odbcParameters)
            return nullptr;
        std::vector<MariaDbBulkInsert::Column> columns;
        QByteArray signature(qsizetype(m_columnOf.size()), '0');
        for (size_t f = 0; f < m_columnOf.size(); ++f) {
            if (m_columnOf[f].isEmpty())
                continue;
            signature[qsizetype(f)] = '1';
            columns.push_back({qsizetype(f), m_fields[qsizetype(f)].type});
        }
        if (columns.empty())
            return nullptr;
        return MariaDbBulkInsert::open(m_d.db, m_d.insertStatement(m_table, m_keyColumn, m_columnOf, signature),
                                       std::move(columns));
    }

    // Rows that give their key go the other ways: in bulk the server reserves keys ahead for rows whose
    // number it does not know, and a key given beside them may meet one it made. Without a key to leave
    // to the database, a row giving no column a value is refused the other ways.
    bool takesInBulk(const QVariantList &row) const
    {
        if (m_keyField >= 0 && !row[m_keyField].isNull())
            return false;
        if (!m_keyColumn.isEmpty())
            return true;
        for (qsizetype f = 0; f < row.size(); ++f)
            if (!row[f].isNull() && !m_columnOf[size_t(f)].isEmpty())
                return true;
        return false;
    }

    bool takesAllInBulk(const QList<QVariantList> &rows) const
    {
        return std::all_of(rows.cbegin(), rows.cend(), [this](const QVariantList &row) { return takesInBulk(row); });
    }

    // A bulk run that failed was one statement, undone by the server.
    [[noreturn]] void failSending(const QSqlError &error)
    {
        // Worded before the undoing, which forgets the transaction a lost connection had.
        const DbError failure = m_d.failure(error);
        undo(false);
        throw failure;
    }

    // After a failed send: back to before it, or out of the transaction the database has undone.
    void undo(bool guarded) noexcept
    {
        try {
            if (guarded) {
                m_d.execRaw(m_d.dialect->rollbackToSavepoint(Private::rowsSavepoint));
                return;
            }
            QSqlQuery open = m_d.run(QStringLiteral("SELECT @@in_transaction"), {});
            if (open.next() && open.value(0).toInt() == 1)
                return;
        } catch (const std::exception &) {
        }
        m_d.dropTransaction();
    }

    Private &m_d;
    const QString m_table;
    const QString m_keyColumn;
    const std::vector<QString> m_columnOf;
    const QList<FieldDef> m_fields;
    const qsizetype m_keyField; // of the key among the fields, -1 without one
    const std::unique_ptr<MariaDbBulkInsert> m_bulk;
    const bool m_together;
    Private::InsertStatements m_statements;
    QList<QVariantList> m_rows;
    QList<QPair<int, QVariant>> m_newKeys;
};

std::unique_ptr<RowInserter> SqlConnection::OpenRowInserter(const QString &table, const QString &keyField,
                                                            const QList<FieldDef> &fields)
{
    Dialect::checkIdentifier(table);
    if (!keyField.isEmpty())
        Dialect::checkIdentifier(keyField);
    const QStringList tableCols = columnsForSave(table);
    std::vector<QString> columnOf(size_t(fields.size()));
    QString keyColumn;
    for (qsizetype f = 0; f < fields.size(); ++f)
        for (const QString &c : tableCols)
            if (c.compare(fields[f].name, Qt::CaseInsensitive) == 0)
                columnOf[size_t(f)] = c;
    for (const QString &c : tableCols)
        if (!keyField.isEmpty() && c.compare(keyField, Qt::CaseInsensitive) == 0)
            keyColumn = c;
    if (!d->sqliteHandle)
        return std::make_unique<Inserter>(*d, table, keyColumn, std::move(columnOf), fields);
    // SQLite: many rows per statement, straight on the library (sqliterowinserter.h).
    Private &p = *d;
    auto statements = std::make_shared<Private::InsertStatements>();
    auto columns = std::make_shared<const std::vector<QString>>(std::move(columnOf));
    SqliteRowInserter::Target target;
    target.db = p.sqliteHandle;
    target.fields = fields;
    target.describe = [&p, keyColumn, columns, statements](const QVariantList &row, const QByteArray *&signature,
                                                          const QVariantList *&values) {
        QVariant key;
        p.describeRow(keyColumn, *columns, row, *statements, key);
        signature = &statements->signature;
        values = &statements->bound;
    };
    target.insertStatement = [&p, table, keyColumn, columns](const QByteArray &signature, int rows) {
        return Private::multiRowInsert(p.insertStatement(table, keyColumn, *columns, signature), rows);
    };
    target.savepoint = p.dialect->savepoint(Private::rowsSavepoint);
    target.releaseSavepoint = p.dialect->releaseSavepoint(Private::rowsSavepoint);
    target.rollbackToSavepoint = p.dialect->rollbackToSavepoint(Private::rowsSavepoint);
    target.transactionLost = [&p] { p.dropTransaction(); };
    return std::make_unique<SqliteRowInserter>(std::move(target));
}

QByteArray SqlConnection::LoadBlob(const QString &table, const QString &column, const QString &condition,
                                   const QVariantMap &params)
{
    const QString where = condition.trimmed().isEmpty() ? QStringLiteral("1=1") : condition;
    QSqlQuery query = d->run(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                 .arg(d->dialect->quoteIdentifier(column), d->dialect->quoteIdentifier(table), where),
                             params);
    if (!query.next())
        throw DbError(QStringLiteral("记录不存在: %1 WHERE %2").arg(table, condition));
    const QVariant v = d->valueOf(query, 0);
    if (v.isNull())
        return {};
    return v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
}

void SqlConnection::SaveBlob(const QString &table, const QString &column, const QString &condition,
                             const QByteArray &data, const QVariantMap &params)
{
    const QString where = condition.trimmed().isEmpty() ? QStringLiteral("1=1") : condition;
    const QString quotedTable = d->dialect->quoteIdentifier(table);
    QVariantMap all = params;
    // A non-null empty array: the column then holds an empty blob, not NULL.
    all.insert(QStringLiteral("tavro_blob"), data.isNull() ? QByteArray("") : data);
    const int affected = d->run(QStringLiteral("UPDATE %1 SET %2 = :tavro_blob WHERE %3")
                                    .arg(quotedTable, d->dialect->quoteIdentifier(column), where),
                                all)
                             .numRowsAffected();
    if (affected > 0)
        return;
    // MySQL counts only rows it changed; an identical blob is not a missing row.
    QSqlQuery count = d->run(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(quotedTable, where), params);
    if (!count.next() || count.value(0).toLongLong() == 0)
        throw DbError(QStringLiteral("记录不存在: %1 WHERE %2").arg(table, condition));
}

void SqlConnection::OpenPage(DataSet &dataSet, const QString &sql, const QString &keyField, qint64 offset, int size,
                             const QVariantMap &params)
{
    if (size <= 0 || offset < 0)
        throw DbError(QStringLiteral("分页参数无效"));
    const QString statement = statementOnly(sql);
    if (keyField.isEmpty()) {
        OpenInto(dataSet, d->dialect->offsetPageQuery(statement, QString(), offset, size), params);
        return;
    }
    const QString memo = statement + QLatin1Char('\x1e') + keyField + QLatin1Char('\x1e') + paramsKey(params);
    const auto mark = d->pages.constFind(memo);
    QVariantMap all = params;
    QString query;
    if (offset == 0) {
        query = d->dialect->keysetPageQuery(statement, keyField, true, size);
    } else if (mark != d->pages.cend() && mark->nextOffset == offset) {
        // The page right after the one read last: continue after its last key.
        query = d->dialect->keysetPageQuery(statement, keyField, false, size);
        all.insert(QStringLiteral("tavro_lastkey"), mark->lastKey);
    } else {
        query = d->dialect->offsetPageQuery(statement, keyField, offset, size);
    }
    OpenInto(dataSet, query, all);
    const int keyIndex = checkedKeyColumn(dataSet.FieldIndex(keyField), keyField);
    if (dataSet.RecordCount() == 0) {
        d->pages.remove(memo);
        return;
    }
    if (d->pages.size() >= maxRememberedPages && !d->pages.contains(memo))
        d->pages.clear();
    d->pages.insert(memo, {dataSet.Value(dataSet.RecordCount() - 1, keyIndex), offset + dataSet.RecordCount()});
}

// Rows stepped on the SQLite library directly: nothing of the result is held but the current row.
class SqlConnection::SqliteCursor final : public RowCursor {
public:
    SqliteCursor(const Private &d, std::unique_ptr<SqliteStatement> statement)
        : m_d(d), m_statement(std::move(statement))
    {
        // The first row is stepped to before the fields are known: it types the expression columns.
        m_onFirst = m_statement->next();
        m_fields = resultFields(*m_statement, m_onFirst);
        m_shapes.reserve(size_t(m_fields.size()));
        for (const FieldDef &f : m_fields)
            m_shapes.push_back(shapeOf(f.type));
    }

    const QList<FieldDef> &fields() const override { return m_fields; }

    bool next() override
    {
        if (!m_started) {
            m_started = true;
            return m_onFirst;
        }
        return m_statement->next();
    }

    QVariant value(int column) const override { return m_d.sqliteValue(*m_statement, column, m_fields[column].type); }

    // What sqliteValue() makes of the stored value, without making it.
    void cell(int column, Cell &cell) const override
    {
        using Kind = Cell::Kind;
        const Shape shape = m_shapes[size_t(column)];
        cell.kind = Kind::Other;
        SqliteStatement::Stored stored; // its text stays SQLite's, valid until next()
        m_statement->stored(column, stored);
        switch (stored.type) {
        case SQLITE_NULL:
            cell.kind = Kind::Null;
            break;
        case SQLITE_INTEGER:
            if (shape == Shape::Plain) {
                cell.kind = Kind::Integer;
                cell.integer = stored.integer;
            } else if (shape == Shape::Flag) {
                cell.kind = Kind::Flag;
                cell.flag = stored.integer != 0;
            }
            break;
        case SQLITE_FLOAT:
            if (shape == Shape::Plain) {
                cell.kind = Kind::Real;
                cell.real = stored.real;
            }
            break;
        case SQLITE_TEXT:
            // Bytes that are no UTF-8 reach a dataset with replacement characters: value() makes them.
            if (shape == Shape::Plain && stored.text.isValidUtf8()) {
                cell.kind = Kind::Text;
                cell.text = stored.text;
            } else if (shape == Shape::Day && SqliteStatement::textDay(stored.text, cell.day)) {
                cell.kind = Kind::Day;
            }
            break;
        default:
            break;
        }
    }

private:
    const Private &m_d;
    std::unique_ptr<SqliteStatement> m_statement;
    // How sqliteValue() treats a column's stored values.
    enum class Shape : quint8 {
        Plain,    // keeps them as stored
        Flag,     // a whole number is a flag, anything else is converted
        Day,      // a text of a date is that date, anything else is converted
        Converted // anything but null is converted
    };
    static Shape shapeOf(FieldType type)
    {
        switch (type) {
        case FieldType::Boolean:
            return Shape::Flag;
        case FieldType::Date:
            return Shape::Day;
        case FieldType::DateTime:
        case FieldType::Time:
            return Shape::Converted;
        default:
            return Shape::Plain;
        }
    }

    QList<FieldDef> m_fields;
    std::vector<Shape> m_shapes;
    bool m_onFirst = false;
    bool m_started = false;
};

// A forward-only query through the Qt driver. MySQL's driver still receives the whole result before
// the first row (but holds it far smaller than a dataset does), which read-only cursors avoid where
// they can (MySqlStreamCursor); ODBC fetches row by row.
class SqlConnection::QueryCursor final : public RowCursor {
public:
    QueryCursor(Private &d, const QString &sql, const QVariantMap &params, bool readOnly)
        : m_d(d), m_ownReadOnly(readOnly && d.beginReadOnly())
    {
        try {
            // On MySQL prepared, as OpenReadOnlyInto runs it: one statement whatever the text holds.
            const bool prepared = readOnly && d.dialect->kind() == Dialect::Kind::MySQL;
            m_query = d.run(sql, params, prepared ? Private::Run::Prepared : Private::Run::AsGiven);
        } catch (...) {
            d.endReadOnly(m_ownReadOnly);
            throw;
        }
        m_fields = resultFields(m_query, *d.dialect);
    }

    ~QueryCursor() override
    {
        m_query.clear();
        m_d.endReadOnly(m_ownReadOnly);
    }

    const QList<FieldDef> &fields() const override { return m_fields; }

    bool next() override
    {
        if (m_query.next()) {
            if (m_d.odbcParameters) {
                // Such a driver gives a text column once per row: the row is read whole, in order.
                m_row.resize(m_fields.size());
                for (int i = 0; i < m_fields.size(); ++i)
                    m_row[i] = m_d.fromDb(m_d.valueOf(m_query, i), m_fields[i].type);
            }
            return true;
        }
        if (m_query.lastError().isValid())
            throw m_d.failure(m_query.lastError());
        return false;
    }

    QVariant value(int column) const override
    {
        return m_d.odbcParameters ? m_row.value(column) : m_d.fromDb(m_query.value(column), m_fields[column].type);
    }

private:
    Private &m_d;
    const bool m_ownReadOnly; // a read-only transaction of MySQL ended with the cursor
    QSqlQuery m_query;
    QList<FieldDef> m_fields;
    QVariantList m_row; // the current row, where it is read ahead of the caller
};

std::unique_ptr<RowCursor> SqlConnection::OpenCursor(const QString &sql, const QString &keyField,
                                                     const QVariantMap &params)
{
    const QString statement = statementOnly(sql);
    if (d->sqliteHandle && d->directSqliteReads) {
        if (keyField.isEmpty())
            return std::make_unique<SqliteCursor>(*d, d->sqliteStatement(statement, params, false));
        auto ordered = d->sqliteStatement(d->dialect->orderedQuery(statement, keyField), params, false);
        int keyIndex = -1;
        for (int c = 0; c < ordered->columnCount() && keyIndex < 0; ++c)
            if (ordered->columnName(c).compare(keyField, Qt::CaseInsensitive) == 0)
                keyIndex = c;
        checkedKeyColumn(keyIndex, keyField);
        return std::make_unique<SqliteCursor>(*d, std::move(ordered));
    }
    // Without a key the driver's forward-only query is the least memory; with one, pages hold less than
    // the driver's copy of the whole result.
    if (keyField.isEmpty())
        return std::make_unique<QueryCursor>(*d, statement, params, false);
    return IConnection::OpenCursor(statement, keyField, params);
}

std::unique_ptr<RowCursor> SqlConnection::OpenReadOnlyCursor(const QString &sql, const QVariantMap &params)
{
    const QString statement = statementOnly(sql);
    checkReadOnlyText(statement, d->dialect->kind());
    // A read-only statement is read from the very statement SQLite judged.
    if (d->sqliteHandle)
        return std::make_unique<SqliteCursor>(*d, d->sqliteStatement(statement, params, true));
    // Qt's MySQL driver receives a whole result before its first row; a connection of the cursor's own
    // streams it. Inside the caller's transaction the statement must see what the transaction changed.
    std::unique_ptr<SqlConnection> own;
    if (params.isEmpty() && d->transDepth == 0 && mysqlsession::clientHandle(d->db)) {
        try {
            own = open(d->url);
        } catch (const DbError &) {
            // No connection to spare (the server's or the account's limit): the driver's way, as before.
        }
    }
    if (own) {
        st_mysql *mysql = mysqlsession::clientHandle(own->d->db);
        Private &ownD = *own->d; // lives as long as the cursor's connection, and words its failures
        return std::make_unique<MySqlStreamCursor>(std::move(own), mysql, statement, *ownD.dialect,
                                                   [&ownD](const QSqlError &error) { return ownD.failure(error); });
    }
    return std::make_unique<QueryCursor>(*d, statement, params, true);
}

std::unique_ptr<DataSet> SqlConnection::CallProcedure(const QString &name, const QVariantList &args)
{
    const auto it = d->procedures.find(name.toLower());
    if (it != d->procedures.end()) {
        std::unique_ptr<DataSet> result = it->second(*this, args);
        return result ? std::move(result) : NewDataSet();
    }
    QVariantMap params;
    for (int i = 0; i < args.size(); ++i)
        params.insert(QStringLiteral("p%1").arg(i), args[i]);
    const QString setup = d->dialect->procedureSetup(int(args.size()));
    if (!setup.isEmpty())
        d->run(setup, params);
    QSqlQuery query = d->run(d->dialect->procedureCall(name, int(args.size())), setup.isEmpty() ? params : QVariantMap());
    auto ds = NewDataSet();
    if (query.isSelect())
        d->load(query, *ds);
    return ds;
}

void SqlConnection::registerProcedure(const QString &name, Procedure procedure)
{
    Dialect::checkIdentifier(name);
    d->procedures[name.toLower()] = std::move(procedure);
}

bool SqlConnection::InTransaction() const { return d->transDepth > 0; }

void SqlConnection::setLockWait(int milliseconds)
{
    d->lockWaitMs = qMax(0, milliseconds);
    if (d->sqliteHandle)
        sqlite3_busy_timeout(d->sqliteHandle, d->lockWaitMs);
    else if (d->dialect->kind() == Dialect::Kind::MySQL)
        mysqlsession::setLockWait(d->db, d->lockWaitMs);
}

void SqlConnection::setDefaultLockWait(int milliseconds)
{
    defaultLockWaitMs = qMax(0, milliseconds);
}

void SqlConnection::setColumnCaptions(std::function<QString(const QString &column)> caption)
{
    d->columnCaption = std::move(caption);
}

void SqlConnection::BeginTrans() { d->begin(false); }
void SqlConnection::BeginWriteTrans() { d->begin(true); }

void SqlConnection::CommitTrans()
{
    if (d->transDepth == 0)
        throw DbError(QStringLiteral("没有活动的事务"));
    if (d->transDepth > 1) {
        --d->transDepth;
        return;
    }
    try {
        d->execRaw(QStringLiteral("COMMIT"));
    } catch (...) {
        RollbackTrans();
        throw;
    }
    d->transDepth = 0;
}

void SqlConnection::RollbackTrans()
{
    if (d->transDepth == 0)
        return;
    d->transDepth = 0;
    d->execRaw(QStringLiteral("ROLLBACK"));
}

QStringList SqlConnection::columnsForSave(const QString &table)
{
    if (!d->sqliteHandle)
        return tableColumns(table);
    const qint64 version = d->sqliteSchemaVersion();
    Private::SavedColumns &saved = d->savedTableColumns[table];
    if (saved.schemaVersion != version || version < 0) {
        saved.columns = tableColumns(table);
        saved.schemaVersion = version;
    }
    return saved.columns;
}

QStringList SqlConnection::tableColumns(const QString &table)
{
    QSqlQuery query = d->run(d->dialect->emptyStructureQuery(table), {});
    QStringList names;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

bool SqlConnection::tableExists(const QString &table)
{
    Dialect::checkIdentifier(table);
    const QStringList tables = d->db.tables(QSql::AllTables);
    for (const QString &t : tables)
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    if (!table.contains(QLatin1Char('.')))
        return false;
    try {
        tableColumns(table);
        return true;
    } catch (const DbError &) {
        return false;
    }
}

} // namespace tavro
