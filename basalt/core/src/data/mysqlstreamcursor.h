#pragma once

#include "basalt/connection.h"
#include "basalt/dberror.h"

#include <QMetaType>
#include <QSqlError>

#include <functional>
#include <memory>
#include <vector>

struct st_mysql;
struct st_mysql_res;

namespace tavro {

// A statement's rows read from a MySQL server as they arrive: the client library holds the current row
// only, where Qt's driver receives the whole result before the first. The statement runs in a read-only
// transaction on a connection of its own, which ends with the cursor. Fields and values are those Qt's
// driver gives for the same statement prepared, but for doubles whose digits the driver cuts short.
class MySqlStreamCursor final : public RowCursor {
public:
    // Words a failure of the server as the connection the cursor reads for does.
    using Failure = std::function<DbError(const QSqlError &)>;

    // Runs sql on connection, whose client handle mysql is; the cursor owns the connection from then on.
    // Throws DbError when the statement cannot run.
    MySqlStreamCursor(std::unique_ptr<IConnection> connection, st_mysql *mysql, const QString &sql,
                      const Dialect &dialect, Failure failure);
    ~MySqlStreamCursor() override;
    MySqlStreamCursor(const MySqlStreamCursor &) = delete;
    MySqlStreamCursor &operator=(const MySqlStreamCursor &) = delete;

    const QList<FieldDef> &fields() const override { return m_fields; }
    bool next() override;
    QVariant value(int column) const override;
    void cell(int column, Cell &cell) const override;

private:
    struct Column {
        QMetaType type;  // as the driver types the field
        bool timeOrDate; // a date, or a date with time, read as the driver's prepared statements read it
    };
    void run(const QByteArray &sql, const char *what);
    DbError failure(const char *what) const;

    std::unique_ptr<IConnection> m_connection;
    st_mysql *m_mysql;
    Failure m_failure;
    st_mysql_res *m_result = nullptr;
    QList<FieldDef> m_fields;
    std::vector<Column> m_columns;
    char **m_row = nullptr;
    const unsigned long *m_lengths = nullptr;
    bool m_atEnd = false;
};

} // namespace tavro
