/*
 * Runs one prepared SQLite statement on the raw handle behind a Qt connection. handleOf gets that
 * handle from the driver, the constructor prepares the text once, exec binds a row of values and
 * steps the statement to its end, and the destructor finalizes it. The statement can be run again
 * and again, because exec resets it before binding and after running. Every SQLite failure becomes
 * a DbError carrying SQLite's own message.
 */
#include "sqlitestatement.h"

#include "basalt/dberror.h"

#include <QSqlDriver>

#include <sqlite3.h>

namespace tavro {

sqlite3 *SqliteStatement::handleOf(const QSqlDatabase &db)
{
    // A closed connection or one without a driver has no handle to hand out.
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // Only the SQLite driver stores its handle as a "sqlite3*" variant; any other type name means
    // another driver, and the null result tells the caller so.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant's data is the stored pointer, so one dereference yields the handle itself.
    return *static_cast<sqlite3 *const *>(handle.constData());
}

SqliteStatement::SqliteStatement(sqlite3 *db, const QString &sql)
    : m_db(db)
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
        fail();
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::fail() const
{
    throw DbError(QStringLiteral("数据库错误: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
}

void SqliteStatement::exec(const QVariantList &values)
{
    // Rewinds the statement so that it can be bound and run again after an earlier exec.
    sqlite3_reset(m_stmt);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &value = values[i];
        // SQLite numbers its parameters from 1, so the first value binds to slot 1.
        const int slot = i + 1;
        int rc = SQLITE_OK;
        if (value.isNull()) {
            rc = sqlite3_bind_null(m_stmt, slot);
        } else {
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
                // Bools and all the signed or small integer types go in as 64-bit integers; true
                // binds as 1.
                rc = sqlite3_bind_int64(m_stmt, slot, value.toLongLong());
                break;
            case QMetaType::ULong:
            case QMetaType::ULongLong: {
                // Beyond the signed range SQLite keeps the number as a real, as Qt's driver does.
                const qulonglong n = value.toULongLong();
                // For example, 2^63 is above 9223372036854775807, so it binds as the real
                // 9.223372036854776e18; smaller values stay exact integers.
                rc = n > qulonglong(std::numeric_limits<qint64>::max()) ? sqlite3_bind_double(m_stmt, slot, double(n))
                                                                         : sqlite3_bind_int64(m_stmt, slot, qint64(n));
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_stmt, slot, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, since the local array is gone once
                // this case ends.
                rc = sqlite3_bind_blob64(m_stmt, slot, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QString text = value.toString();
                // size() counts UTF-16 units, and the length is given in bytes: "ab" is 2 units,
                // so 4 bytes.
                rc = sqlite3_bind_text16(m_stmt, slot, text.utf16(), int(text.size() * sizeof(char16_t)),
                                         SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            fail();
    }
    int rc;
    // Steps until the statement ends, so an insert or update runs fully; any rows it yields are
    // dropped.
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        // The message belongs to the step; reset would replace it with its own.
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_reset(m_stmt);
        throw DbError(QStringLiteral("数据库错误: %1").arg(message));
    }
    // Resetting after success leaves the statement idle until the next exec.
    sqlite3_reset(m_stmt);
}

qint64 SqliteStatement::lastInsertId() const
{
    // The rowid of the latest successful insert on the whole connection, not only on this
    // statement.
    return sqlite3_last_insert_rowid(m_db);
}

} // namespace tavro
