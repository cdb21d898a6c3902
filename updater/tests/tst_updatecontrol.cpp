#include "updatesource.h"

#include "fmwebupdate.h"
#include "safepath.h"
#include "updatecontrolfile.h"
#include "updatelog.h"

#include <QStringEncoder>
#include <QTest>

using namespace tavro;

class TestUpdateControl : public QObject {
    Q_OBJECT

private slots:
    void relativePaths_data();
    void relativePaths();
    void entries_data();
    void entries();
    void signatures();
    void percent_data();
    void percent();
    void logStamp();
};

void TestUpdateControl::relativePaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("allowRoot");
    QTest::addColumn<QString>("clean"); // "!" = refused

    QTest::newRow("plain") << "bin/tavro" << false << "bin/tavro";
    QTest::newRow("backslashes and dots") << "Ocx\\.\\sub\\a.ocx" << false << "Ocx/sub/a.ocx";
    QTest::newRow("chinese") << "模板/合同.docx" << false << "模板/合同.docx";
    QTest::newRow("parent") << "../evil.txt" << false << "!";
    QTest::newRow("parent inside") << "a/../../evil.txt" << false << "!";
    QTest::newRow("parent backslash") << "a\\..\\..\\evil.txt" << false << "!";
    QTest::newRow("absolute") << "/etc/passwd" << false << "!";
    QTest::newRow("absolute backslash") << "\\Windows\\x.dll" << false << "!";
    QTest::newRow("drive letter") << "C:/Windows/x.dll" << false << "!";
    QTest::newRow("drive relative") << "C:x.dll" << false << "!";
    QTest::newRow("control character") << QStringLiteral("a\nb") << false << "!";
    QTest::newRow("root refused for a file") << "." << false << "!";
    QTest::newRow("root allowed for a folder") << "" << true << "";
}

void TestUpdateControl::relativePaths()
{
    QFETCH(QString, path);
    QFETCH(bool, allowRoot);
    QFETCH(QString, clean);

    QString result;
    const bool ok = cleanRelativePath(path, &result, allowRoot);
    QCOMPARE(ok, clean != QLatin1String("!"));
    if (ok)
        QCOMPARE(result, clean);
}

static QByteArray entryText(const QByteArray &target, const QByteArray &size, const QByteArray &hash,
                            const QByteArray &source = QByteArray())
{
    QByteArray text = "[WebUpdate]\nSignature=TavroWebUpdate\n[File1]\nTarget=" + target + "\nSize=" + size + "\nSHA256=" + hash + "\n";
    if (!source.isEmpty())
        text += "Source=" + source + "\n";
    return text;
}

void TestUpdateControl::entries_data()
{
    const QByteArray hash(64, 'a');
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("target");

    QTest::newRow("file, source defaults to target") << entryText("bin/a.dll", "10", hash) << true << "bin/a.dll";
    QTest::newRow("cab into the client folder") << entryText("", "10", hash, "pack/ocx.CAB") << true << "";
    QTest::newRow("file needs a target") << entryText("", "10", hash, "a.dll") << false << "";
    QTest::newRow("target leaves the folder") << entryText("../a.dll", "10", hash) << false << "";
    QTest::newRow("absolute target") << entryText("/usr/bin/a", "10", hash) << false << "";
    QTest::newRow("negative size") << entryText("a.dll", "-1", hash) << false << "";
    QTest::newRow("size not a number") << entryText("a.dll", "ten", hash) << false << "";
    QTest::newRow("short hash") << entryText("a.dll", "10", QByteArray(63, 'a')) << false << "";
    QTest::newRow("hash not hex") << entryText("a.dll", "10", QByteArray(64, 'x')) << false << "";
    QTest::newRow("same section twice")
        << entryText("a.dll", "10", hash) + "[file1]\nTarget=b.dll\nSize=1\nSHA256=" + hash + "\n" << false << "";
}

void TestUpdateControl::entries()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(QString, target);

    UpdateControlFile control;
    QString error;
    QCOMPARE(control.parse(text, &error), ok);
    QCOMPARE(error.isEmpty(), ok);
    if (ok) {
        QCOMPARE(control.signatureText(), QStringLiteral("TavroWebUpdate"));
        QCOMPARE(control.files().size(), 1);
        QCOMPARE(control.files().first().target, target);
    } else {
        QVERIFY(control.files().isEmpty());
    }
}

void TestUpdateControl::signatures()
{
    const auto keys = test::UpdateSource::makeKeys();
    const auto otherKeys = test::UpdateSource::makeKeys();
    const QByteArray text = entryText("a.dll", "10", QByteArray(64, 'b'));
    const QByteArray signedText = UpdateControlFile::sign(text, keys.second);
    QVERIFY(signedText.startsWith(text));

    UpdateControlFile control;
    QString error;
    QVERIFY(control.parse(signedText, &error));
    QVERIFY(control.hasEd25519());
    QVERIFY(control.verify(keys.first));
    QVERIFY(!control.verify(otherKeys.first));

    // Signing again replaces the old line instead of signing it along.
    QCOMPARE(UpdateControlFile::sign(signedText, keys.second), signedText);

    QByteArray tampered = signedText;
    tampered.replace("Size=10", "Size=11");
    QVERIFY(control.parse(tampered, &error));
    QVERIFY(!control.verify(keys.first));

    QByteArray garbled = text + "Ed25519=@@@\n";
    QVERIFY(control.parse(garbled, &error));
    QVERIFY(control.hasEd25519());
    QVERIFY(!control.verify(keys.first));

    QVERIFY(control.parse(text, &error));
    QVERIFY(!control.hasEd25519());
    QVERIFY(!control.verify(keys.first));
}

void TestUpdateControl::percent_data()
{
    QTest::addColumn<qint64>("pos");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("percent");

    QTest::newRow("15 MB of 30 MB") << qint64(15) * 1024 * 1024 << qint64(30) * 1024 * 1024 << 50;
    QTest::newRow("beyond 32 bits") << qint64(3'000'000'000) << qint64(6'000'000'000) << 50;
    QTest::newRow("rounds down") << qint64(999) << qint64(1000) << 99;
    QTest::newRow("empty file") << qint64(0) << qint64(0) << 100;
    QTest::newRow("start") << qint64(0) << qint64(10) << 0;
}

void TestUpdateControl::percent()
{
    QFETCH(qint64, pos);
    QFETCH(qint64, size);
    QFETCH(int, percent);
    QCOMPARE(TFmWebUpdate::filePercent(pos, size), percent);
}

void TestUpdateControl::logStamp()
{
    QCOMPARE(UpdateLog::toQtFormat(QStringLiteral("yyyy-mm-dd"), QStringLiteral("-"), false), QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(UpdateLog::toQtFormat(QStringLiteral("hh:nn"), QStringLiteral(":"), true), QStringLiteral("hh':'mm"));
    QCOMPARE(UpdateLog::toQtFormat(QStringLiteral("yyyy/mm/dd"), QStringLiteral("."), false), QStringLiteral("yyyy'.'MM'.'dd"));
}

QTEST_MAIN(TestUpdateControl)
#include "tst_updatecontrol.moc"
