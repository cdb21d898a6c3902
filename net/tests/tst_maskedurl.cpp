#include "tavro/net/maskedurl.h"

#include <QTest>

using tavro::net::maskedUrl;

class TestMaskedUrl : public QObject {
    Q_OBJECT

private slots:
    void masks_data();
    void masks();
};

void TestMaskedUrl::masks_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain address unchanged") << "https://update.example.com:8443/client/tavro.inf"
                                             << "https://update.example.com:8443/client/tavro.inf";
    QTest::newRow("user and password") << "http://admin:s3cret@10.0.0.5:8080/api/" << "http://10.0.0.5:8080/api/";
    QTest::newRow("password with #") << "https://u:pa#ss/w0rd@host.example.com/x.inf" << "https://host.example.com/x.inf";
    QTest::newRow("password with @") << "ftp://u:p@ss@host/dir/" << "ftp://host/dir/";
    QTest::newRow("password with : and no path") << "http://u:a:b:c@host" << "http://host";
    QTest::newRow("IPv6 host with port") << "http://u:p@[::1]:81/a" << "http://[::1]:81/a";
    QTest::newRow("query tokens") << "https://h/a.jsp?telNo=8001&passwd=p%26ss&key=abc&flag"
                                  << "https://h/a.jsp?telNo=***&passwd=***&key=***&***";
    QTest::newRow("@ in a query value is no user part") << "http://h/p?mail=a@b.example" << "http://h/p?mail=***";
    QTest::newRow("fragment") << "http://h/p#access_token=xyz" << "http://h/p#***";
    QTest::newRow("everything at once") << "http://u:p#1@h/p?t=1#frag" << "http://h/p?t=***#***";
    QTest::newRow("no scheme") << "u:pw@host/p?k=v" << "host/p?k=***";
    QTest::newRow("empty") << "" << "";
}

void TestMaskedUrl::masks()
{
    QFETCH(QString, url);
    QFETCH(QString, shown);
    QCOMPARE(maskedUrl(url), shown);
}

QTEST_GUILESS_MAIN(TestMaskedUrl)
#include "tst_maskedurl.moc"
