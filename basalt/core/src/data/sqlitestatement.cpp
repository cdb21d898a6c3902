#include "sqlitestatement.h"

#include "basalt/datetext.h"
#include "basalt/dberror.h"
#include "basalt/readonlystatement.h"
#include "dberrortext.h"
#include "fieldvalue.h"
#include "statementscan.h"

#include <QSqlDriver>
#include <QStringDecoder>

#include <sqlite3.h>

namespace tavro {

sqlite3 *SqliteStatement::handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

namespace {

// What a statement that only reads may do while it is prepared: anything else (a write, ATTACH, a
// transaction, a PRAGMA, which may change the connection) is refused, and noted in *refused.
int onlyReads(void *refused, int action, const char *, const char *, const char *, const char *)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        *static_cast<bool *>(refused) = true;
        return SQLITE_DENY;
    }
}

} // namespace

SqliteStatement::SqliteStatement(sqlite3 *db, const QString &sql, Kind kind)
    : m_db(db)
{
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    bool refused = false;
    if (kind == Kind::ReadOnly)
        sqlite3_set_authorizer(m_db, onlyReads, &refused);
    const int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_stmt, &tail);
    if (kind == Kind::ReadOnly)
        sqlite3_set_authorizer(m_db, nullptr, nullptr);
    if (refused)
        refuse(readOnlyRefusal());
    if (rc != SQLITE_OK)
        fail();
    if (!m_stmt)
        throw DbError(QStringLiteral("数据库错误: 没有要执行的语句"));
    if (kind == Kind::ReadOnly) {
        // VACUUM INTO and writes the authorizer is not asked about are known from the statement itself.
        if (!sqlite3_stmt_readonly(m_stmt) || !statementscan::onlySeparators(QString::fromUtf8(tail), Dialect::Kind::SQLite))
            refuse(readOnlyRefusal());
        return;
    }
    // One statement a call, as through the Qt driver: a second one after ";" is refused, not dropped.
    for (; tail && *tail; ++tail)
        if (!QChar::isSpace(uchar(*tail)) && *tail != ';')
            refuse(QStringLiteral("数据库错误: Unable to execute multiple statements at a time"));
}

void SqliteStatement::refuse(const QString &message)
{
    // The destructor does not run for an object whose constructor throws.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    throw DbError(message);
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::fail() const
{
    throw DbError(dberrortext::fromSqlite(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db))));
}

SqliteStatement::Bound SqliteStatement::bound(const QVariant &value)
{
    Bound b;
    if (fieldvalue::isNullForDatabase(value))
        return b;
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        b.kind = Bound::Kind::Integer;
        b.integer = value.toLongLong();
        break;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        // Beyond the signed range SQLite keeps the number as a real, as Qt's driver does.
        const qulonglong n = value.toULongLong();
        if (n > qulonglong(std::numeric_limits<qint64>::max())) {
            b.kind = Bound::Kind::Real;
            b.real = double(n);
        } else {
            b.kind = Bound::Kind::Integer;
            b.integer = qint64(n);
        }
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        b.kind = Bound::Kind::Real;
        b.real = value.toDouble();
        break;
    case QMetaType::QByteArray:
        b.kind = Bound::Kind::Blob;
        b.bytes = value.toByteArray();
        break;
    case QMetaType::QString:
        b.kind = Bound::Kind::Text;
        b.bytes = static_cast<const QString *>(value.constData())->toUtf8();
        break;
    default:
        b.kind = Bound::Kind::Text;
        b.bytes = value.toString().toUtf8();
        break;
    }
    return b;
}

void SqliteStatement::bindAt(int slot, const Bound &value)
{
    // SQLite neither copies nor converts what it binds: the values outlive the run.
    int rc = SQLITE_OK;
    switch (value.kind) {
    case Bound::Kind::Null:
        rc = sqlite3_bind_null(m_stmt, slot);
        break;
    case Bound::Kind::Integer:
        rc = sqlite3_bind_int64(m_stmt, slot, value.integer);
        break;
    case Bound::Kind::Real:
        rc = sqlite3_bind_double(m_stmt, slot, value.real);
        break;
    case Bound::Kind::Text:
        rc = sqlite3_bind_text(m_stmt, slot, value.bytes.constData(), int(value.bytes.size()), SQLITE_STATIC);
        break;
    case Bound::Kind::Blob:
        rc = sqlite3_bind_blob64(m_stmt, slot, value.bytes.constData(), sqlite3_uint64(value.bytes.size()), SQLITE_STATIC);
        break;
    }
    if (rc != SQLITE_OK)
        fail();
}

void SqliteStatement::bindAt(int slot, const QVariant &value)
{
    // Kept here until the next run, as the statement reads it then.
    m_bound.push_back(bound(value));
    bindAt(slot, m_bound.back());
}

void SqliteStatement::exec(const QVariantList &values)
{
    run(values.constData(), values.size());
}

void SqliteStatement::exec(const Bound *values, qsizetype count)
{
    run(values, count);
}

template <typename Value>
void SqliteStatement::run(const Value *values, qsizetype count)
{
    sqlite3_reset(m_stmt);
    m_bound.clear(); // every parameter is bound again below
    for (int i = 0; i < count; ++i)
        bindAt(i + 1, values[i]);
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        // The message belongs to the step; reset would replace it with its own.
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        const int code = sqlite3_extended_errcode(m_db);
        sqlite3_reset(m_stmt);
        throw DbError(dberrortext::fromSqlite(code, message));
    }
    sqlite3_reset(m_stmt);
}

qint64 SqliteStatement::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

bool SqliteStatement::bindNamed(const QString &placeholder, const QVariant &value)
{
    const int slot = sqlite3_bind_parameter_index(m_stmt, placeholder.toUtf8().constData());
    if (slot == 0)
        return false;
    bindAt(slot, value);
    ++m_boundNamed;
    return true;
}

bool SqliteStatement::next()
{
    // Stepping a finished statement would start it again: a statement without rows would run twice.
    if (m_done)
        return false;
    if (!m_stepped) {
        m_stepped = true;
        if (m_boundNamed < sqlite3_bind_parameter_count(m_stmt))
            throw DbError(QStringLiteral("数据库错误: Parameter count mismatch"));
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fail();
    m_done = true;
    return false;
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString SqliteStatement::columnName(int column) const
{
    // As the Qt driver names them: an expression without an alias loses its identifier quotes.
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column)).remove(QLatin1Char('"'));
}

QString SqliteStatement::declaredType(int column) const
{
    const char *declared = sqlite3_column_decltype(m_stmt, column);
    return declared ? QString::fromUtf8(declared) : QString();
}

int SqliteStatement::columnType(int column) const
{
    return sqlite3_column_type(m_stmt, column);
}

QVariant SqliteStatement::columnValue(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, column);
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(m_stmt, column);
        return QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(m_stmt, column));
    }
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        const QByteArrayView bytes(text, sqlite3_column_bytes(m_stmt, column));
        // A text that begins with a byte order mark keeps it, as the Qt driver reads it: QString::fromUtf8
        // would drop it.
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
            return QString(decoder(bytes));
        }
        return QString::fromUtf8(bytes);
    }
    default:
        return {};
    }
}

void SqliteStatement::stored(int column, Stored &value) const
{
    // One call that takes the statement's lock instead of one for the type and one for the value: the
    // value stays with this statement, which one thread uses at a time.
    sqlite3_value *held = sqlite3_column_value(m_stmt, column);
    value.type = sqlite3_value_type(held);
    switch (value.type) {
    case SQLITE_INTEGER:
        value.integer = sqlite3_value_int64(held);
        break;
    case SQLITE_FLOAT:
        value.real = sqlite3_value_double(held);
        break;
    case SQLITE_TEXT: {
        // The text first: its length is that of the text in the encoding just asked for.
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(held));
        value.text = QByteArrayView(text, sqlite3_value_bytes(held));
        break;
    }
    default:
        break;
    }
}

bool SqliteStatement::columnDay(int column, QDate &day) const
{
    if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT)
        return false;
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return textDay(QByteArrayView(text, sqlite3_column_bytes(m_stmt, column)), day);
}

bool SqliteStatement::textDay(QByteArrayView text, QDate &day)
{
    const qsizetype size = text.size();
    // The way dates are stored ("2024-03-15") is read without the general reader's detour through
    // UTF-16; what it does not take goes that way.
    if (size == 10 && (text[4] == '-' || text[4] == '/') && text[7] == text[4]) {
        int digits[8];
        int n = 0;
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
            if (text[i] < '0' || text[i] > '9')
                break;
            digits[n++] = text[i] - '0';
        }
        if (n == 8) {
            const QDate read(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3],
                             digits[4] * 10 + digits[5], digits[6] * 10 + digits[7]);
            if (!read.isValid())
                return false;
            day = read;
            return true;
        }
    }
    char16_t wide[32];
    if (size <= 0 || size > qsizetype(std::size(wide)))
        return false;
    for (qsizetype i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
        wide[i] = char16_t(text[i]);
    }
    DateTimeText read;
    if (!readDateTimeText(QStringView(wide, size), u"-/", read))
        return false;
    day = read.date;
    return true;
}

} // namespace tavro
