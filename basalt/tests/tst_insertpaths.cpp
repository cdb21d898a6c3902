// Rows written by a row inserter (the way imports write) against rows written by a dataset save, on
// every database: the same values and defaults whatever way the database takes the rows, each send all
// or nothing, and an inserter that goes on after the server restarted.

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dberror.h"

#include "mariadbserver.h"
#include "queries.h"
#include "sqlitedb.h"

#include <QtTest>

using namespace tavro;
using test::failureOf;

namespace {

// Columns of the table by position.
constexpr int Key = 0;
constexpr int Note = 9;
constexpr int LongText = 10;

// Of every kind of column, with a unique name and a default for vNote.
void createKinds(SqlConnection &c, const QString &table)
{
    const Dialect &d = c.dialect();
    c.ExecSQL(QStringLiteral("CREATE TABLE %1 (%2, vName %3 NOT NULL, iQty %4, fRate %5, cPrice %6, dDay %7, "
                             "dtSeen %8, tAt %9, bOk %10, vNote %11 DEFAULT '无', vLong %12, bData %13)")
                  .arg(table, d.autoKeyColumn(QStringLiteral("iNo")), d.columnType(FieldType::String, 20),
                       d.columnType(FieldType::Integer), d.columnType(FieldType::Float),
                       d.columnType(FieldType::Currency), d.columnType(FieldType::Date),
                       d.columnType(FieldType::DateTime), d.columnType(FieldType::Time),
                       d.columnType(FieldType::Boolean), d.columnType(FieldType::String, 8),
                       d.columnType(FieldType::Memo), d.columnType(FieldType::Blob)));
    c.ExecSQL(QStringLiteral("CREATE UNIQUE INDEX UX_%1 ON %1 (vName)").arg(table));
}

QString nameOf(int i)
{
    return QStringLiteral("行%1").arg(i, 4, 10, QLatin1Char('0'));
}

// Row i in the fields' order (iNo, vName, iQty, fRate, cPrice, dDay, dtSeen, tAt, bOk, vNote, vLong, bData),
// values in the forms imports and forms hand over: texts for numbers and dates, empty and null texts,
// keys left empty or "0", and past row 200 given beside them.
QVariantList kindRow(int i)
{
    const QVariant key = i > 200 && i % 2 == 0 ? QVariant(5000 + i) : i % 10 == 1 ? QVariant(QStringLiteral("0")) : QVariant();
    const QVariant qty = i % 6 == 0 ? QVariant() : i % 2 ? QVariant(QString::number(i * 7)) : QVariant(qint64(i) * 100000);
    const QVariant price = i % 5 ? QVariant(i + 0.005) : QVariant(QStringLiteral(" 12.34567 "));
    const QVariant day = i % 9 ? QVariant(QDate(2020, 1, 1).addDays(i * 13)) : QVariant(QStringLiteral("2021-02-03"));
    const QVariant seen = i % 8 ? QVariant(QDateTime(QDate(2024, 3, 15), QTime(i % 24, i % 60, 5, i % 1000)))
                                : QVariant(QStringLiteral("2023-12-31 23:59:59"));
    const QVariant ok = i % 3 == 0 ? QVariant(true) : i % 3 == 1 ? QVariant(QStringLiteral("1")) : QVariant(false);
    // vNote: the column's default for a null value, an empty text, and an SQL NULL for a null text.
    const QVariant note = i % 4 == 0 ? QVariant() : i % 4 == 1 ? QVariant(QStringLiteral("")) : i % 4 == 2 ? QVariant(QString())
                                                                                                   : QVariant(QStringLiteral("备注%1").arg(i));
    // Past 255 bytes in UTF-8 every other row.
    const QVariant text = i % 2 ? QVariant(QString(120, QChar(0x6587)) + QString::number(i)) : QVariant(QStringLiteral("短"));
    const QVariant bytes = i % 7 ? QVariant(QByteArray("\0\x01\xff", 3) + QByteArray::number(i)) : QVariant();
    return {key, nameOf(i), qty, i / 3.0, price, day, seen, QTime(i % 24, 30, 15), ok, note, text, bytes};
}

QList<QVariantList> tableRows(SqlConnection &c, const QString &table)
{
    QList<QVariantList> rows;
    const auto ds = c.OpenQuery(QStringLiteral("SELECT * FROM %1 ORDER BY iNo").arg(table));
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QVariantList row;
        for (int f = 0; f < ds->FieldCount(); ++f)
            row << ds->FieldAt(f).Value();
        rows << row;
    }
    return rows;
}

QStringList tableNames(SqlConnection &c, const QString &table)
{
    QStringList names;
    for (const QVariantList &row : tableRows(c, table))
        names << row[1].toString();
    return names;
}

QList<FieldDef> fieldsOf(SqlConnection &c, const QString &table)
{
    const auto ds = c.OpenQuery(c.dialect().emptyStructureQuery(table));
    QList<FieldDef> fields;
    for (int f = 0; f < ds->FieldCount(); ++f)
        fields << ds->FieldAt(f).Def();
    return fields;
}

// Sends rows first..last (from 1) in one send.
void sendRows(RowInserter &inserter, int first, int last)
{
    for (int i = first; i <= last; ++i)
        inserter.add(kindRow(i));
    inserter.send();
}

} // namespace

class TestInsertPaths : public QObject {
    Q_OBJECT

private slots:
    void sameRowsAsADatasetSave_data() { test::addDataLayerBackendRows(); }
    void sameRowsAsADatasetSave()
    {
        TAVRO_OPEN_BACKEND(db, c);
        createKinds(*c, QStringLiteral("T_Saved"));
        createKinds(*c, QStringLiteral("T_Inserted"));
        constexpr int rows = 230;

        const auto saved = c->OpenQuery(c->dialect().emptyStructureQuery(QStringLiteral("T_Saved")));
        for (int i = 1; i <= rows; ++i) {
            const QVariantList values = kindRow(i);
            saved->Append();
            for (int f = 0; f < values.size(); ++f)
                if (values[f].isValid())
                    saved->FieldAt(f).SetValue(values[f]);
            saved->Post();
        }
        c->SaveDataSet(*saved, QStringLiteral("T_Saved"), QStringLiteral("iNo"));

        // A field that is no column of the table is not written.
        QList<FieldDef> fields = fieldsOf(*c, QStringLiteral("T_Inserted"));
        fields.insert(3, FieldDef(QStringLiteral("vElsewhere"), FieldType::String, 10));
        const auto inserter = c->OpenRowInserter(QStringLiteral("T_Inserted"), QStringLiteral("iNo"), fields);
        c->BeginTrans();
        for (int first = 1; first <= rows; first += 100) {
            for (int i = first; i < first + 100 && i <= rows; ++i) {
                QVariantList values = kindRow(i);
                values.insert(3, QStringLiteral("不是列"));
                inserter->add(values);
            }
            inserter->send();
        }
        c->CommitTrans();

        // The keys the database makes may leave gaps one way and not the other; the keys given may not.
        QList<QVariantList> expected = tableRows(*c, QStringLiteral("T_Saved"));
        QList<QVariantList> actual = tableRows(*c, QStringLiteral("T_Inserted"));
        QCOMPARE(actual.size(), rows);
        QCOMPARE(actual.size(), expected.size());
        QCOMPARE(actual[209][Key].toLongLong(), 5210);
        QCOMPARE(expected[209][Key].toLongLong(), 5210);
        for (int r = 0; r < rows; ++r) {
            actual[r].removeAt(Key);
            expected[r].removeAt(Key);
            QCOMPARE(actual[r], expected[r]);
        }
        // What a way of the database's could get wrong by itself: defaults, empty and null texts.
        const int note = Note - 1; // without the key
        QCOMPARE(actual[3][note], QVariant(QStringLiteral("无")));
        QCOMPARE(actual[0][note].toString(), QString());
        QVERIFY(!actual[0][note].isNull());
        QVERIFY(actual[1][note].isNull());
    }

    // A send that fails undoes its own rows, also those the database already took in an earlier run of
    // the same send (rows too large for one packet go in several), and names the value in the user's
    // language; the caller's transaction goes on with the sends before it.
    // Texts handed over as UTF-8 bytes where the inserter takes them so are the texts of their
    // QStrings, in bulk and, for rows giving their key, the other ways.
    void utf8TextsAsTheirStrings_data() { test::addDataLayerBackendRows(); }
    void utf8TextsAsTheirStrings()
    {
        TAVRO_OPEN_BACKEND(db, c);
        createKinds(*c, QStringLiteral("T_Saved"));
        createKinds(*c, QStringLiteral("T_Inserted"));
        const QList<FieldDef> fields = fieldsOf(*c, QStringLiteral("T_Inserted"));
        const auto asStrings = c->OpenRowInserter(QStringLiteral("T_Saved"), QStringLiteral("iNo"), fields);
        const auto asBytes = c->OpenRowInserter(QStringLiteral("T_Inserted"), QStringLiteral("iNo"), fields);
        c->BeginTrans();
        for (int i = 191; i <= 212; ++i) { // keys given from row 202 on
            QVariantList row = kindRow(i);
            asStrings->add(row);
            for (int f : {1, Note, LongText})
                if (asBytes->takesUtf8Text() && row[f].typeId() == QMetaType::QString && !row[f].toString().isNull())
                    row[f] = QVariant::fromValue(Utf8Text{row[f].toString().toUtf8()});
            asBytes->add(row);
        }
        asStrings->send();
        asBytes->send();
        c->CommitTrans();
        QCOMPARE(tableRows(*c, QStringLiteral("T_Inserted")), tableRows(*c, QStringLiteral("T_Saved")));
    }

    void failedSendKeepsTheSendsBefore_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("largeRows"); // rows of a megabyte of text before the failing one
        QTest::addColumn<bool>("split");    // sent in two halves, the next rows added in between
        for (const QString &backend : {QStringLiteral("sqlite"), QStringLiteral("mariadb"), QStringLiteral("odbc")}) {
            const QByteArray b = backend.toUtf8();
            QTest::addRow("%s: one run", b.data()) << backend << 0 << false;
            QTest::addRow("%s: failure in a later run", b.data()) << backend << 3 << false;
            QTest::addRow("%s: one run in two halves", b.data()) << backend << 0 << true;
            QTest::addRow("%s: later run in two halves", b.data()) << backend << 3 << true;
        }
    }

    void failedSendKeepsTheSendsBefore()
    {
        TAVRO_OPEN_BACKEND(db, c);
        QFETCH(int, largeRows);
        createKinds(*c, QStringLiteral("T_Inserted"));
        const auto inserter = c->OpenRowInserter(QStringLiteral("T_Inserted"), QStringLiteral("iNo"),
                                                 fieldsOf(*c, QStringLiteral("T_Inserted")));
        c->BeginTrans();
        sendRows(*inserter, 1, 10);
        for (int i = 11; i < 11 + largeRows; ++i) {
            QVariantList row = kindRow(i);
            row[LongText] = QString(1024 * 1024, QLatin1Char('a' + i % 26));
            inserter->add(row);
        }
        for (int i = 11 + largeRows; i <= 40; ++i) {
            QVariantList row = kindRow(i);
            if (i == 30)
                row[1] = nameOf(5);
            inserter->add(row);
        }
        QFETCH(bool, split);
        QString message;
        if (split) {
            // Only MariaDB's bulk run of rows that fit one run goes on aside; the others fail at once.
            bool inFlight = false;
            message = failureOf([&] { inFlight = inserter->startSend(); });
            QCOMPARE(inFlight, backend == QLatin1String("mariadb") && largeRows == 0);
            // While the server is at the rows nothing else may use the connection; the next rows wait
            // for the next send.
            if (inFlight) {
                const QString busy = failureOf([&] { c->ExecSQL(QStringLiteral("SELECT 1")); });
                QCOMPARE(busy, QStringLiteral("数据库连接正忙：上一批数据仍在写入。"));
            }
            for (int i = 41; i <= 45; ++i)
                inserter->add(kindRow(i));
            if (inFlight)
                message = failureOf([&] { inserter->finishSend(); });
            QVERIFY(c->InTransaction());
            inserter->send();
        } else {
            message = failureOf([&] { inserter->send(); });
            QVERIFY(c->InTransaction());
            sendRows(*inserter, 41, 45);
        }
        QVERIFY2(message.startsWith(QStringLiteral("数据库错误：记录重复，已有相同的值")), qPrintable(message));
        if (backend != QLatin1String("sqlite")) // SQLite names the column, not the value
            QVERIFY2(message.contains(nameOf(5)), qPrintable(message));
        c->CommitTrans();

        QStringList expected;
        for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 41, 42, 43, 44, 45})
            expected << nameOf(i);
        QCOMPARE(tableNames(*c, QStringLiteral("T_Inserted")), expected);
    }

    // The statement an inserter keeps is made again on the connection a server restart reopened; a
    // restart inside the caller's transaction fails the send and ends the transaction, so that nothing
    // half-written is committed.
    void inserterOutlivesAServerRestart_data()
    {
        QTest::addColumn<bool>("split"); // the last rows sent in two halves
        QTest::newRow("send") << false;
        QTest::newRow("two halves") << true;
    }

    void inserterOutlivesAServerRestart()
    {
        QFETCH(bool, split);
        TAVRO_OWN_MARIADB(server);
        auto c = SqlConnection::open(server.url());
        createKinds(*c, QStringLiteral("T_Inserted"));
        const auto inserter = c->OpenRowInserter(QStringLiteral("T_Inserted"), QStringLiteral("iNo"),
                                                 fieldsOf(*c, QStringLiteral("T_Inserted")));
        c->BeginTrans();
        sendRows(*inserter, 1, 3);
        c->CommitTrans();

        QVERIFY2(server.restart(), qPrintable(server.error()));
        c->BeginTrans();
        sendRows(*inserter, 4, 6);
        c->CommitTrans();

        c->BeginTrans();
        sendRows(*inserter, 7, 8);
        QVERIFY2(server.restart(), qPrintable(server.error()));
        const QString message = failureOf([&] {
            if (!split) {
                sendRows(*inserter, 9, 10);
                return;
            }
            inserter->add(kindRow(9));
            inserter->add(kindRow(10));
            inserter->startSend();
            inserter->finishSend();
        });
        QVERIFY2(message.startsWith(QStringLiteral("数据库错误：与数据库服务器的连接已断开")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("未完成的事务已撤销")), qPrintable(message));
        QVERIFY(!c->InTransaction());
        QCOMPARE(tableNames(*c, QStringLiteral("T_Inserted")).size(), 6);
    }
};

int main(int argc, char **argv)
{
    // A zone away from UTC: times are stored as the clock shows them, whichever way they go.
    qputenv("TZ", "Asia/Shanghai");
    QCoreApplication app(argc, argv);
    TestInsertPaths test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_insertpaths.moc"
