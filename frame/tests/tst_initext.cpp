/*
 * Tests IniText against bytes held in memory. The cases cover decoding of UTF-8, of UTF-8 with a
 * BOM, and of GBK with CRLF line ends, as well as trimming, comments and case-insensitive names.
 * They also check how repeated sections and keys resolve, the order of sections, and a missing
 * file. Each lookUp row is read from section "MainApp", with `absent` as the default.
 */
#include "tavro/frame/gbk.h"
#include "tavro/frame/initext.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace tavro;

// A look-up that finds nothing answers this, so "absent" and "empty" stay apart.
static const QString absent = QStringLiteral("<absent>");

class TestIniText : public QObject {
    Q_OBJECT

private slots:
    void lookUp_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");

        const QString chinese = QStringLiteral("[MainApp]\nAppName=客户端.exe\n");
        QTest::newRow("utf-8") << chinese.toUtf8() << "AppName" << "客户端.exe";
        // This row passes only if the BOM is removed before parsing, because a header line must
        // start with '['.
        QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBF") + chinese.toUtf8() << "AppName" << "客户端.exe";
        // The '\r' left by splitting on '\n' is removed by trimming, so the value has no trailing
        // carriage return.
        QTest::newRow("gbk, crlf") << gbk::encode(QString(chinese).replace(QStringLiteral("\n"), QStringLiteral("\r\n")))
                                   << "AppName" << "客户端.exe";
        // The GBK bytes of 妞 (E6 A4) are the start of a UTF-8 character: at the end of the text they
        // make it GBK, not UTF-8 with the last character dropped.
        QTest::newRow("gbk that starts like utf-8") << gbk::encode(QStringLiteral("[MainApp]\nAppName=妞"))
                                                    << "AppName" << "妞";
        // The key matches regardless of case, and the value loses its outer blanks but keeps the
        // inner one.
        QTest::newRow("names without case, values trimmed") << QByteArray("[mainapp]\nappname = a b \n") << "APPNAME" << "a b";
        QTest::newRow("comment after section") << QByteArray("[MainApp] ; main\nParam=-x\n") << "Param" << "-x";
        // "[Other]x" is read as an entry of MainApp, so Param stays in MainApp.
        QTest::newRow("text after section is no header") << QByteArray("[MainApp]\n[Other]x\nParam=1\n") << "Param" << "1";
        // The '#' line is still a comment even with a blank after the '#', because only the first
        // character is tested.
        QTest::newRow("comment lines") << QByteArray("[MainApp]\n;AppName=x\n# AppName=y\n") << "AppName" << absent;
        // A key without '=' is found with empty text, which differs from the default.
        QTest::newRow("key without =") << QByteArray("[MainApp]\nSilent\n") << "silent" << "";
        QTest::newRow("= inside the value") << QByteArray("[MainApp]\nURL=http://t/?a=1&b=2\n") << "URL" << "http://t/?a=1&b=2";
        // Keys are filed under the most recent header, so Param belongs to Other.
        QTest::newRow("key of another section") << QByteArray("[Other]\nParam=1\n[MainApp]\n") << "Param" << absent;
        QTest::newRow("key before any section") << QByteArray("Param=1\n[MainApp]\n") << "Param" << absent;
        // The first MainApp section has no Param, so the search goes on and the third section,
        // "[mainapp]", gives 4.
        QTest::newRow("repeated section, first key wins")
            << QByteArray("[MainApp]\nA=1\n[Other]\nParam=2\n[mainapp]\nA=3\nParam=4\n") << "Param" << "4";
        // The first section's A=1 is found before the second MainApp section's A=3.
        QTest::newRow("repeated key, first wins") << QByteArray("[MainApp]\nA=1\nA=2\n[MainApp]\nA=3\n") << "A" << "1";
    }

    void lookUp()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(IniText(bytes).value(QStringLiteral("MainApp"), key, absent), value);
    }

    void sectionsStayApartInFileOrder()
    {
        // This gives the sections B, a, C and A. entries("A") joins "a" and "A" into y=2, z with
        // empty text, and y=3, while C has none.
        const IniText ini(QByteArray("[B]\nx=1\n[a] ; first\ny=2\nz\n[C]\n[A]\ny=3\n"));
        QCOMPARE(ini.sections(), QStringList({"B", "a", "C", "A"}));
        QVERIFY(ini.hasSection(QStringLiteral("c")));
        QVERIFY(!ini.hasSection(QStringLiteral("D")));
        const QList<IniText::Entry> expected{{"y", "2"}, {"z", ""}, {"y", "3"}};
        QCOMPARE(ini.entries(QStringLiteral("A")), expected);
        QVERIFY(ini.entries(QStringLiteral("C")).isEmpty());
    }

    void missingFile()
    {
        QTemporaryDir dir;
        bool ok = true;
        // The file does not exist in the fresh temporary directory, so ok becomes false and the
        // result has no sections.
        const IniText ini = IniText::fromFile(dir.filePath(QStringLiteral("none.ini")), &ok);
        QVERIFY(!ok);
        QVERIFY(ini.sections().isEmpty());
    }
};

QTEST_MAIN(TestIniText)
#include "tst_initext.moc"
