// The SMS outbox on SQLite and on a private MariaDB server: a batch is one row with its count,
// texts arrive unchanged, and a batch without a number is refused before anything is written.
#include "tavro/hr/smsoutbox.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dberror.h"
#include "basalt/schema.h"

#include "mariadbserver.h"
#include "sqlitedb.h"

#include <QtTest>

using namespace tavro;

class TestSmsOutbox : public QObject {
    Q_OBJECT

private slots:
    void queuesOneRowPerBatch_data() { test::addBackendRows(); }
    void queuesOneRowPerBatch()
    {
        TAVRO_OPEN_BACKEND(db, c);
        Schema::install(*c, false);
        const QString nasty = QStringLiteral("O'Brien'; DROP TABLE Sys_User; -- \\' \" /* 注释 */");
        SmsOutbox outbox(*c);
        QCOMPARE(outbox.send(QStringLiteral("13800000001,13800000002,13800000003,"), nasty, QStringLiteral("U01")),
                 QStringLiteral("已提交3条"));
        const auto box = c->OpenQuery(QStringLiteral("SELECT * FROM Sys_SMSOutbox"));
        QCOMPARE(box->RecordCount(), 1);
        QCOMPARE(box->FieldByName(QStringLiteral("iCount")).AsInteger(), 3);
        QCOMPARE(box->FieldByName(QStringLiteral("vText")).AsString(), nasty);
        QCOMPARE(box->FieldByName(QStringLiteral("vUserCode")).AsString(), QStringLiteral("U01"));
        QCOMPARE(box->FieldByName(QStringLiteral("vState")).AsString(), QStringLiteral("待发送"));
        QVERIFY(box->FieldByName(QStringLiteral("dCreateDate")).AsDateTime().isValid());

        QVERIFY_THROWS_EXCEPTION(DbError, outbox.send(QStringLiteral(" , "), QStringLiteral("x"), QString()));
        QCOMPARE(c->OpenQuery(QStringLiteral("SELECT COUNT(*) FROM Sys_SMSOutbox"))->FieldAt(0).AsInteger(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSmsOutbox)
#include "tst_smsoutbox.moc"
