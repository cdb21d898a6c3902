// The rules of the staff records without a window: the age beside a birthday, names cut to the
// stored byte length, and the employee lists the contract editor offers, on SQLite and MariaDB.

#include "tavro/hr/staffioschema.h"
#include "tavro/hr/staffrules.h"

#include "basalt/connection.h"
#include "basalt/schema.h"
#include "tavro/frame/gbk.h"

#include "mariadbserver.h"
#include "sqlitedb.h"

#include <QTest>

using namespace tavro;

// Qt Test runs each private slot as a test; a slot named X_data supplies the rows that X reads
// with QFETCH, one run per row.
class TestStaffRules : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every other slot, so the staff schema is registered before employeeLists
    // installs it.
    void initTestCase() { registerStaffioSchema(); }

    void age_data()
    {
        QTest::addColumn<QDate>("birthday");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("age"); // -1: none
        QTest::newRow("1980 in 2015") << QDate(1980, 6, 15) << QDate(2015, 1, 18) << 35;
        // Only the years count: 31 December 1980 to 1 January 2015 still gives 2015 − 1980 = 35.
        QTest::newRow("day of the year does not count") << QDate(1980, 12, 31) << QDate(2015, 1, 1) << 35;
        // A birthday later in the same year gives 0, not a negative age.
        QTest::newRow("born this year") << QDate(2015, 3, 1) << QDate(2015, 1, 1) << 0;
        QTest::newRow("no birthday") << QDate() << QDate(2015, 1, 18) << -1;
    }
    void age()
    {
        QFETCH(QDate, birthday);
        QFETCH(QDate, today);
        QFETCH(int, age);
        const std::optional<int> computed = staffrules::ageOf(birthday, today);
        // An empty optional maps to -1, which the "no birthday" row expects.
        QCOMPARE(computed.value_or(-1), age);
    }

    void splitCodeName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        const QString thirty = QString(30, QChar(0x5F20)); // 30 Chinese characters: 60 GBK bytes
        QTest::newRow("code and name") << "0105|技术部" << "0105" << "技术部";
        QTest::newRow("only the first bar splits") << "12|张|三" << "12" << "张|三";
        QTest::newRow("no bar: all name") << "技术部" << "" << "技术部";
        QTest::newRow("empty") << "" << "" << "";
        // Thirty characters are 60 GBK bytes, so cutting to 50 bytes keeps 25; in the next row the
        // leading "a" takes one byte, leaving 49, so only 24 whole characters (48 bytes) fit.
        QTest::newRow("60 bytes cut to 50") << "7|" + thirty << "7" << QString(25, QChar(0x5F20));
        // An odd byte left over must not take half a character.
        QTest::newRow("cut on a character boundary") << "7|a" + thirty << "7" << "a" + QString(24, QChar(0x5F20));
        // A name of exactly 50 single-byte characters is not cut.
        QTest::newRow("50 bytes kept whole") << "7|" + QString(50, QLatin1Char('x')) << "7" << QString(50, QLatin1Char('x'));
    }
    void splitCodeName()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(QString, name);
        const staffrules::CodeName parts = staffrules::splitCodeName(text);
        QCOMPARE(parts.code, code);
        QCOMPARE(parts.name, name);
        // The byte limit is checked for every row, including the boundary cuts.
        QVERIFY(gbk::byteLength(parts.name) <= staffrules::NameBytes);
    }

    void employeeLists_data() { test::addBackendRows(); }
    void employeeLists()
    {
        TAVRO_OPEN_BACKEND(db, c);
        // The schema registered in initTestCase is installed on the freshly opened connection
        // before any query.
        Schema::install(*c, true);
        // Department texts as the tree shows them; a name changed since (or none) lists nobody.
        const QStringList sales = staffrules::employeesOfDepartment(*c, QStringLiteral("0102|销售部"));
        // Each listed item is "id|name" with a positive numeric id.
        QCOMPARE(sales.size(), 2);
        for (const QString &item : sales)
            QVERIFY2(item.contains(QLatin1Char('|')) && item.section(QLatin1Char('|'), 0, 0).toInt() > 0, qPrintable(item));
        QVERIFY(sales.contains(QStringLiteral("2|张伟")));
        // The department's name must match as well as its code; a code alone or an empty text
        // lists nobody.
        QVERIFY(staffrules::employeesOfDepartment(*c, QStringLiteral("0102|销售中心")).isEmpty());
        QVERIFY(staffrules::employeesOfDepartment(*c, QStringLiteral("0102")).isEmpty());
        QVERIFY(staffrules::employeesOfDepartment(*c, QString()).isEmpty());
        // A quote in the text is a value like any other.
        QVERIFY(staffrules::employeesOfDepartment(*c, QStringLiteral("0102|x' OR '1'='1")).isEmpty());

        const staffrules::EmployeePlace twelve = staffrules::employeePlace(*c, QStringLiteral("12"));
        QCOMPARE(twelve.department, QStringLiteral("0103|行政部"));
        QCOMPARE(twelve.item, QStringLiteral("12|孙丽"));
        // A place found by employeePlace must appear again in its department's list.
        QVERIFY(staffrules::employeesOfDepartment(*c, twelve.department).contains(twelve.item));
        // A zero, unknown, non-numeric, empty or appended-clause id each gives an empty place.
        for (const char *nobody : {"0", "999999", "abc", "", "12 OR 1=1"}) {
            const staffrules::EmployeePlace none = staffrules::employeePlace(*c, QString::fromUtf8(nobody));
            QVERIFY2(none.department.isEmpty() && none.item.isEmpty(), nobody);
        }
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestStaffRules)
#include "tst_staffrules.moc"
