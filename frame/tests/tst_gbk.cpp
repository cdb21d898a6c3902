/*
 * Tests the GBK helpers. The byte length must agree with the size of encode() and the text must
 * survive a round trip. Cutting to a byte limit must keep only whole characters, and characters
 * outside GBK must be reported.
 */
#include "tavro/frame/gbk.h"

#include <QtTest>

using namespace tavro;

class TestGbk : public QObject {
    Q_OBJECT

private slots:
    void byteLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        QTest::newRow("latin") << "abc" << 3;
        QTest::newRow("two chinese characters") << "中文" << 4;
        // Three ASCII bytes plus two characters of two bytes each give 7.
        QTest::newRow("mixed") << "a中b文c" << 7;
        QTest::newRow("full-width punctuation") << "，。" << 4;
        QTest::newRow("empty") << "" << 0;
    }

    void byteLength()
    {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        QCOMPARE(gbk::byteLength(text), bytes);
        QCOMPARE(gbk::encode(text).size(), bytes);
        QCOMPARE(gbk::decode(gbk::encode(text)), text);
    }

    void truncateNeverSplitsACharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");
        // 30 characters take 60 bytes, and a limit of 50 keeps exactly 25 of them.
        QTest::newRow("even start, fits exactly") << QString(30, QChar(0x4E2D)) << 50 << QString(25, QChar(0x4E2D));
        // "a" takes 1 byte, leaving 49. Twenty-four characters use 48 bytes, and a 25th would need
        // 50 in all, so it is dropped.
        QTest::newRow("odd start, half character dropped")
            << QStringLiteral("a") + QString(30, QChar(0x4E2D)) << 50 << QStringLiteral("a") + QString(24, QChar(0x4E2D));
        QTest::newRow("short text untouched") << "abc中" << 50 << "abc中";
        // A limit of 1 is below the 2 bytes of the first character, so nothing is kept.
        QTest::newRow("limit inside first character") << "中" << 1 << "";
    }

    void truncateNeverSplitsACharacter()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        const QString cut = gbk::truncateToBytes(text, limit);
        QCOMPARE(cut, expected);
        // Besides the expected text, the cut must never exceed the limit.
        QVERIFY(gbk::byteLength(cut) <= limit);
    }

    void unencodableCharacters()
    {
        QVERIFY(gbk::isEncodable(QStringLiteral("员工abc")));
        QVERIFY(!gbk::isEncodable(QString::fromUtf8("\xF0\x9F\x98\x80"))); // an emoji
    }
};

QTEST_GUILESS_MAIN(TestGbk)
#include "tst_gbk.moc"
