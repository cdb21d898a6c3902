#pragma once

#include "basalt/dataset.h"
#include "basalt/dialect.h"
#include "basalt/export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>

class QIODevice;

namespace tavro {

// Rows appended to one table as SaveDataSet inserts them (null values left to the column's default, an
// empty key made by the database, values made to fit their fields as a dataset's fields make them), with
// no dataset in between: for imports of many rows. Statements are prepared once and kept; on MySQL the
// rows go to the server many per statement. It starts and ends no transaction: the caller's holds the
// rows. It must not outlive its connection.
// A text value given as its UTF-8 bytes (well-formed UTF-8), for an inserter that takes texts so: a
// text read as UTF-8 and written as UTF-8 is then not made a QString in between.
struct Utf8Text {
    QByteArray bytes;

    static bool isIn(const QVariant &value);
    // The bytes of a value isIn() holds.
    static const QByteArray &bytesOf(const QVariant &value);
};

} // namespace tavro

// Relocatable, so that a QVariant keeps it inside itself: handing a text over allocates nothing more.
Q_DECLARE_TYPEINFO(tavro::Utf8Text, Q_RELOCATABLE_TYPE);

namespace tavro {

inline bool Utf8Text::isIn(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<Utf8Text>();
}

inline const QByteArray &Utf8Text::bytesOf(const QVariant &value)
{
    return static_cast<const Utf8Text *>(value.constData())->bytes;
}

class BASALT_CORE_EXPORT RowInserter {
public:
    virtual ~RowInserter();
    // Whether add() takes a Utf8Text value for a text field (String, Memo) as the text it spells.
    virtual bool takesUtf8Text() const { return false; }
    // One row, values in the order of the fields it was opened with; it waits for send(). Throws DbError
    // when a value does not fit its field.
    virtual void add(const QVariantList &values) = 0;
    // The same, for a row the caller no longer needs.
    virtual void add(QVariantList &&values) { add(std::as_const(values)); }
    // Writes the rows added since the last send, all or none: when one fails, those written before it
    // are undone (the caller's transaction goes on) and DbError is thrown. When the database has undone
    // the caller's transaction itself, it is ended, so that committing it fails.
    virtual void send() = 0;
    // send() in two halves, for a caller that has the next rows to make ready while the database writes:
    // startSend() may return before the rows are written (it says so), finishSend() waits until they are
    // and throws as send() does. In between the connection takes no statement (it throws DbError); add()
    // may be called for the next rows. Each startSend() is followed by a finishSend() before anything
    // else but add().
    virtual bool startSend()
    {
        send();
        return false;
    }
    virtual void finishSend() {}
};

// A result read one row at a time, holding no row before the current one, so that a result of any
// size takes the memory of a row (or of a page where the database hands rows over in pages). The
// connection runs nothing else while it is open, and it must not outlive the connection.
class BASALT_CORE_EXPORT RowCursor {
public:
    virtual ~RowCursor();
    // The result's fields as a dataset of the same statement gets them.
    virtual const QList<FieldDef> &fields() const = 0;
    // Moves to the next row, the first on the first call; false at the end. Throws DbError.
    virtual bool next() = 0;
    // A column of the current row as a dataset holds it.
    virtual QVariant value(int column) const = 0;
    // A column of the current row as a reader of many rows takes it without a QVariant made of it.
    struct Cell {
        enum class Kind : quint8 {
            Other,   // any value not below: value() tells
            Null,    // value() is null
            Integer, // value() is the whole number `integer`
            Real,    // value() is the floating number `real`
            Flag,    // value() is the flag `flag`
            Day,     // value() is the date `day`
            Text     // value() is the text whose UTF-8 bytes `text` holds (valid UTF-8), until next()
        };
        Kind kind = Kind::Other;
        bool flag = false;
        qint64 integer = 0;
        double real = 0;
        QDate day;
        QByteArrayView text;
    };
    // Fills cell with the column of the current row, as exactly what value() gives; Other where the
    // cursor cannot tell without making the value.
    virtual void cell(int column, Cell &cell) const;
};

// The database connection the modules use. Values typed by users or passed in links are bound
// parameters (":name" placeholders with the values in params); table and column names are
// checked and quoted through dialect(). Every failure throws DbError.
// Queries (OpenQuery, OpenInto, OpenReadOnlyInto, OpenPage) do not send notes that follow a "$" outside quotes
// when they start with name=value ("Select * From T$Table=T"), as export links write them.
class BASALT_CORE_EXPORT IConnection {
public:
    virtual ~IConnection();

    virtual const Dialect &dialect() const = 0;

    // A new dataset holding the statement's result; the caller owns it.
    virtual std::unique_ptr<DataSet> OpenQuery(const QString &sql, const QVariantMap &params = {}) = 0;
    // A new, empty, inactive dataset; the caller owns it.
    virtual std::unique_ptr<DataSet> NewDataSet() = 0;
    // Replaces the dataset's fields and rows with the statement's result.
    virtual void OpenInto(DataSet &dataSet, const QString &sql, const QVariantMap &params = {}) = 0;
    // OpenInto for a statement that is meant only to read and comes from a link or stored configuration:
    // one statement that changes no data, no file and no state of the connection runs; anything else
    // throws DbError(readOnlyRefusal()) without running. On MySQL it runs in a read-only transaction
    // (when none is open); through ODBC only its text is checked (basalt/readonlystatement.h).
    virtual void OpenReadOnlyInto(DataSet &dataSet, const QString &sql, const QVariantMap &params = {}) = 0;
    // The same into a new dataset the caller owns.
    std::unique_ptr<DataSet> OpenReadOnlyQuery(const QString &sql, const QVariantMap &params = {});
    // Returns the number of rows affected.
    virtual int ExecSQL(const QString &sql, const QVariantMap &params = {}) = 0;

    // Writes the dataset's pending inserts, updates and deletes to table in one transaction.
    // On success the dataset's changes are committed and inserted rows whose auto key was empty
    // (null or 0) carry their new key; on failure everything is rolled back, the changes stay
    // pending and DbError is thrown. A changed row is written only while the stored row still holds
    // the values read for the columns it changes, and a deleted row must still be there: otherwise
    // RecordConflict (basalt/recordconflict.h) says whether someone else changed or deleted it.
    virtual void SaveDataSet(DataSet &dataSet, const QString &table, const QString &keyField) = 0;
    // Inserts one row and returns its key (the new auto key when values leave it empty).
    virtual QVariant InsertWithNewKey(const QString &table, const QString &keyField, const QVariantMap &values) = 0;
    // Rows for table, each holding the fields given; fields that are no column of the table are not
    // written. The keys the database makes are not read back.
    virtual std::unique_ptr<RowInserter> OpenRowInserter(const QString &table, const QString &keyField,
                                                         const QList<FieldDef> &fields) = 0;

    // Blob column of the row meeting condition (SQL text; a text value in it stands as a literal
    // made by dialect().quoteString, or as a ":name" placeholder with params).
    // LoadBlob gives an empty array for a null blob and throws when no row matches.
    virtual QByteArray LoadBlob(const QString &table, const QString &column, const QString &condition,
                                const QVariantMap &params = {}) = 0;
    virtual void SaveBlob(const QString &table, const QString &column, const QString &condition,
                          const QByteArray &data, const QVariantMap &params = {}) = 0;
    void LoadBlob(const QString &table, const QString &column, const QString &condition, QIODevice &out,
                  const QVariantMap &params = {});
    void SaveBlob(const QString &table, const QString &column, const QString &condition, QIODevice &in,
                  const QVariantMap &params = {});

    // Rows offset..offset+size-1 of sql in keyField order. Reading pages one after the other
    // costs in proportion to the page, not to the offset.
    virtual void OpenPage(DataSet &dataSet, const QString &sql, const QString &keyField, qint64 offset, int size,
                          const QVariantMap &params = {}) = 0;

    // OpenQuery's rows one at a time, for results too large to hold. With keyField they come in that
    // field's order, read page by page (OpenPage) where the database would hand the whole result over at once.
    virtual std::unique_ptr<RowCursor> OpenCursor(const QString &sql, const QString &keyField = {},
                                                  const QVariantMap &params = {});
    // The same for a statement under the rules of OpenReadOnlyInto, in the statement's own order. On
    // MySQL it may stream on a connection of its own, which interrupt() does not reach.
    virtual std::unique_ptr<RowCursor> OpenReadOnlyCursor(const QString &sql, const QVariantMap &params = {});

    // A stored procedure's result (an empty dataset when it returns none).
    virtual std::unique_ptr<DataSet> CallProcedure(const QString &name, const QVariantList &args) = 0;

    virtual bool InTransaction() const = 0;
    virtual void BeginTrans() = 0;
    virtual void CommitTrans() = 0;
    virtual void RollbackTrans() = 0;

    virtual QStringList tableColumns(const QString &table) = 0;
    virtual bool tableExists(const QString &table) = 0;

    // Opens another connection to the same database, for work on another thread (a Qt SQL connection
    // belongs to the thread that opened it): the function may run on any thread, as often as needed,
    // and throws DbError when the database cannot be opened. Empty where no other connection reaches
    // the same data, as with an in-memory SQLite database.
    virtual std::function<std::unique_ptr<IConnection>()> reopener() const;
    // Makes the statement this connection runs on another thread stop with DbError as soon as the
    // database can; callable from any thread while the connection exists, and returns at once. MySQL
    // (also through ODBC) is told over a second connection that opens for it on a thread of its own, so
    // the statement ends a moment later; on SQL Server it runs to its end. As that kill may arrive after
    // the statement ended and stop the next one, an interrupted connection is only closed afterwards.
    virtual void interrupt();
};

// The one implementation, over Qt SQL.
//
// On SQLite dates are stored as ISO text ("2024-03-15", "2024-03-15T08:30:00").
class BASALT_CORE_EXPORT SqlConnection : public IConnection {
public:
    // A procedure implemented in C++ (for databases without stored procedures, like SQLite).
    using Procedure = std::function<std::unique_ptr<DataSet>(IConnection &connection, const QVariantList &args)>;

    // "sqlite:PATH", "mysql://user:pass@host:port/db[?socket=PATH]" (also "mariadb://"),
    // "odbc:DSN or connection string". Throws DbError when the database cannot be opened.
    static std::unique_ptr<SqlConnection> open(const QString &url);
    ~SqlConnection() override;

    const Dialect &dialect() const override;
    using IConnection::LoadBlob;
    using IConnection::SaveBlob;

    std::unique_ptr<DataSet> OpenQuery(const QString &sql, const QVariantMap &params = {}) override;
    std::unique_ptr<DataSet> NewDataSet() override;
    void OpenInto(DataSet &dataSet, const QString &sql, const QVariantMap &params = {}) override;
    void OpenReadOnlyInto(DataSet &dataSet, const QString &sql, const QVariantMap &params = {}) override;
    int ExecSQL(const QString &sql, const QVariantMap &params = {}) override;
    void SaveDataSet(DataSet &dataSet, const QString &table, const QString &keyField) override;
    QVariant InsertWithNewKey(const QString &table, const QString &keyField, const QVariantMap &values) override;
    std::unique_ptr<RowInserter> OpenRowInserter(const QString &table, const QString &keyField,
                                                 const QList<FieldDef> &fields) override;
    QByteArray LoadBlob(const QString &table, const QString &column, const QString &condition,
                        const QVariantMap &params = {}) override;
    void SaveBlob(const QString &table, const QString &column, const QString &condition, const QByteArray &data,
                  const QVariantMap &params = {}) override;
    void OpenPage(DataSet &dataSet, const QString &sql, const QString &keyField, qint64 offset, int size,
                  const QVariantMap &params = {}) override;
    std::unique_ptr<DataSet> CallProcedure(const QString &name, const QVariantList &args) override;
    std::unique_ptr<RowCursor> OpenCursor(const QString &sql, const QString &keyField = {},
                                          const QVariantMap &params = {}) override;
    std::unique_ptr<RowCursor> OpenReadOnlyCursor(const QString &sql, const QVariantMap &params = {}) override;
    bool InTransaction() const override;
    void BeginTrans() override;
    void CommitTrans() override;
    void RollbackTrans() override;
    QStringList tableColumns(const QString &table) override;
    bool tableExists(const QString &table) override;
    std::function<std::unique_ptr<IConnection>()> reopener() const override;
    void interrupt() override;

    // Starts a transaction that holds the write lock at once (serialises writers on SQLite).
    void BeginWriteTrans();
    void registerProcedure(const QString &name, Procedure procedure);
    // Qt SQL connection name of this object (unique per object).
    QString connectionName() const;
    // SQLite results are read from the library directly unless this is turned off; both ways give the
    // same datasets (the Qt driver's way is slower on large results).
    void setDirectSqliteReads(bool direct);
    // How long a write waits for a lock another program holds before it fails saying so, in
    // milliseconds (MySQL waits whole seconds, at least one). Connections opened later start with
    // the default, 30 seconds unless set.
    void setLockWait(int milliseconds);
    static void setDefaultLockWait(int milliseconds);
    // The caption users know a column by, for messages about its value; without one they name the column.
    void setColumnCaptions(std::function<QString(const QString &column)> caption);

private:
    QStringList columnsForSave(const QString &table);
    // One pending row of SaveDataSet; columnOf names the table column of each field (empty for none).
    void updateUnlessChanged(const QString &table, const std::vector<QString> &columnOf, int keyIndex,
                             const DataSet::PendingRow &row);
    void deleteUnlessGone(const QString &table, const QString &keyColumn, const QVariant &key);

    struct Private;
    class Inserter;
    class SqliteCursor;
    class QueryCursor;
    explicit SqlConnection(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};

} // namespace tavro
