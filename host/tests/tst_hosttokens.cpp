// Sign-in tokens of scripted runs, through the built client program on SQLite and MariaDB: issued
// against the user's password and shown once, a batch run signed in by a token file or standard
// input with the user's own rights, and every way a token must be refused.

#include "hostprogram.h"
#include "mariadbserver.h"
#include "queries.h"
#include "sqlitedb.h"

#include "basalt/connection.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavro;

using Run = test::HostRun;

class HostTokensTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QStringList m_secrets; // every token issued so far: none may show up in any later output
    mutable QStringList m_leaks; // outputs that showed one

    test::HostProgram host() const
    {
        test::HostProgram h(m_home.path());
        h.loadTestModules();
        return h;
    }

    static QString all(const Run &r) { return r.lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + r.errors; }

    // Notes a run that printed a token; cleanup() fails the test then.
    Run checked(const Run &r) const
    {
        for (const QString &secret : m_secrets)
            if (all(r).contains(secret.section(QLatin1Char('_'), 2)))
                m_leaks.append(all(r));
        return r;
    }

    Run command(const QString &url, const QStringList &args, const QByteArray &password) const
    {
        return checked(host().run(QStringList{QStringLiteral("--db"), url} + args, 120000, password));
    }

    QString issue(const QString &url, const QString &login, const QByteArray &password)
    {
        const Run r = checked(host().run({QStringLiteral("--db"), url, QStringLiteral("--issue-token"), login,
                                  QStringLiteral("--token-name"), QStringLiteral("夜间导出")},
                                 120000, password));
        // The token alone on standard output, nothing of it or of the password on standard error.
        if (r.exitCode != 0 || r.lines.size() != 1 || r.errors.contains(r.lines.constFirst()) || r.errors.contains(QString::fromUtf8(password).trimmed()))
            return QString();
        m_secrets.append(r.lines.constFirst());
        return r.lines.constFirst();
    }

    QString tokenFile(const QString &token, QFileDevice::Permissions permissions, const QString &lineEnd = QStringLiteral("\n")) const
    {
        static int counter = 0;
        const QString path = m_home.filePath(QStringLiteral("token%1").arg(++counter));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write((token + lineEnd).toUtf8()) < 0)
            return QString();
        file.close();
        file.setPermissions(permissions);
        return path;
    }

    Run withToken(const QString &url, const QStringList &credential, const QStringList &steps, const QByteArray &input = {}) const
    {
        return checked(host().run(QStringList{QStringLiteral("--batch"), QStringLiteral("--db"), url, QStringLiteral("--client-dir"),
                                              m_home.filePath(QStringLiteral("client"))}
                                      + credential + steps,
                                  120000, input));
    }

    Run withFile(const QString &url, const QString &token, const QStringList &steps = {}) const
    {
        return withToken(url, {QStringLiteral("--token-file"), tokenFile(token, QFile::ReadOwner | QFile::WriteOwner)}, steps);
    }

    static void setDisabled(const QString &url, bool disabled)
    {
        SqlConnection::open(url)->ExecSQL(QStringLiteral("UPDATE Sys_User SET bDisabled = :d WHERE vLogin = 'wu'"),
                                          {{QStringLiteral("d"), disabled ? 1 : 0}});
    }

private slots:
    void initTestCase() { QVERIFY(m_home.isValid()); }
    void cleanup()
    {
        QVERIFY2(m_leaks.isEmpty(), qPrintable(QStringLiteral("a token reached the output:\n") + m_leaks.join(QLatin1Char('\n'))));
        m_leaks.clear();
    }

    // A user with two rights gets a token; the batch run it signs in has exactly his rights.
    void tokenSignsInAsItsUser_data() { test::addBackendRows(); }
    void tokenSignsInAsItsUser()
    {
        TAVRO_OPEN_BACKEND(db, connection);
        const QString url = db.url();
        QCOMPARE(command(url, {QStringLiteral("--init"), QStringLiteral("--admin"), QStringLiteral("boss")}, "b0ss\n").exitCode, 0);
        Run r = checked(host().batch(url, m_home.filePath(QStringLiteral("client")),
                                     {QStringLiteral("--open"), QStringLiteral("app://UserAdmin"), QStringLiteral("--click"), QStringLiteral("BtnNewUser"),
                                      QStringLiteral("--set"), QStringLiteral("EditLogin=wu"), QStringLiteral("--set"), QStringLiteral("EditPassword=wu-pass"),
                                      QStringLiteral("--click"), QStringLiteral("BtnSaveUser"), QStringLiteral("--set"),
                                      QStringLiteral("TreeRights=测试.列表\\n测试.编辑"), QStringLiteral("--click"), QStringLiteral("BtnSaveRights")},
                                     QStringLiteral("boss"), QStringLiteral("b0ss")));
        QCOMPARE(r.exitCode, 0);

        // A wrong password issues nothing.
        r = command(url, {QStringLiteral("--issue-token"), QStringLiteral("wu")}, "guess\n");
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.lines, QStringList{QStringLiteral("error: 用户名或密码错误")});

        const QString token = issue(url, QStringLiteral("wu"), "wu-pass\n");
        QVERIFY(token.startsWith(QStringLiteral("tvt_")));
        QVERIFY(issue(url, QStringLiteral("wu"), "wu-pass\n") != token);
        QCOMPARE(test::scalar(*SqlConnection::open(url), QStringLiteral("SELECT COUNT(*) FROM Sys_UserToken WHERE vLogin = 'wu' AND vName = '夜间导出' AND dLastUsed IS NULL")).toInt(), 2);
        // Only a hash is stored.
        QCOMPARE(test::scalar(*SqlConnection::open(url), QStringLiteral("SELECT COUNT(*) FROM Sys_UserToken WHERE vTokenHash LIKE '%") + token.right(20) + QStringLiteral("%'")).toInt(), 0);

        const QStringList steps{QStringLiteral("--list-menu"), QStringLiteral("--open"), QStringLiteral("app://TestEdit"),
                                QStringLiteral("--get"), QStringLiteral("EditName.visible"), QStringLiteral("--open"),
                                QStringLiteral("app://UserAdmin")};
        const QStringList expected{QStringLiteral("menu: 测试.列表"), QStringLiteral("menu: 测试.编辑"), QStringLiteral("EditName.visible=true"),
                                   QStringLiteral("warning: 您没有“系统管理.用户管理”的权限，不能打开 app://UserAdmin")};
        // Signed in as wu: his menu, his form, and the refused link that fails the run.
        r = withFile(url, token, steps);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.lines, expected);
        QCOMPARE(test::scalar(*SqlConnection::open(url), QStringLiteral("SELECT COUNT(*) FROM Sys_UserToken WHERE dLastUsed IS NOT NULL")).toInt(), 1);
        r = withToken(url, {QStringLiteral("--token-stdin")}, steps, token.toUtf8() + "\n");
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.lines, expected);
        // However an editor or a shell ends the file's line.
        for (const char *lineEnd : {"", "\r\n", " \n\n"}) {
            const QString file = tokenFile(token, QFile::ReadOwner, QString::fromLatin1(lineEnd));
            r = withToken(url, {QStringLiteral("--token-file"), file}, {QStringLiteral("--list-menu")});
            QCOMPARE(r.exitCode, 0);
            QCOMPARE(r.lines, expected.mid(0, 2));
        }

        // The administration shows the user's tokens (never the tokens themselves) and revokes them.
        r = checked(host().batch(url, m_home.filePath(QStringLiteral("client")),
                                 {QStringLiteral("--answer"), QStringLiteral("yes"), QStringLiteral("--open"), QStringLiteral("app://UserAdmin"),
                                  QStringLiteral("--set"), QStringLiteral("ComboUser=wu"), QStringLiteral("--get"), QStringLiteral("LabelTokens"),
                                  QStringLiteral("--click"), QStringLiteral("BtnRevokeTokens"), QStringLiteral("--get"), QStringLiteral("LabelTokens")},
                                 QStringLiteral("boss"), QStringLiteral("b0ss")));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.lines.size(), 4);
        QVERIFY2(r.lines.at(0).startsWith(QStringLiteral("LabelTokens=2 个: 夜间导出（")), qPrintable(all(r)));
        QCOMPARE(r.lines.at(0).count(QStringLiteral("上次使用 ")), 1);
        QCOMPARE(r.lines.mid(1), (QStringList{QStringLiteral("question: 撤销用户“wu”的全部 2 个登录令牌吗？"),
                                              QStringLiteral("info: 令牌已撤销: wu"), QStringLiteral("LabelTokens=无")}));
        QCOMPARE(withFile(url, token).exitCode, 3);
    }

    // Every refusal ends the run before any step, with the message a wrong password gets or one
    // that says what to fix; the token is never printed.
    void tokensRefused_data() { test::addBackendRows(); }
    void tokensRefused()
    {
        TAVRO_OPEN_BACKEND(db, connection);
        const QString url = db.url();
        QCOMPARE(command(url, {QStringLiteral("--init"), QStringLiteral("--admin"), QStringLiteral("boss")}, "b0ss\n").exitCode, 0);
        QCOMPARE(checked(host().batch(url, m_home.filePath(QStringLiteral("client")),
                                      {QStringLiteral("--open"), QStringLiteral("app://UserAdmin"), QStringLiteral("--click"), QStringLiteral("BtnNewUser"),
                                       QStringLiteral("--set"), QStringLiteral("EditLogin=wu"), QStringLiteral("--set"), QStringLiteral("EditPassword=wu-pass"),
                                       QStringLiteral("--click"), QStringLiteral("BtnSaveUser")},
                                      QStringLiteral("boss"), QStringLiteral("b0ss"))).exitCode, 0);
        const QString token = issue(url, QStringLiteral("wu"), "wu-pass\n");
        QVERIFY(!token.isEmpty());
        const QString failed = QStringLiteral("error: 用户名或密码错误");
        const auto failures = [&] {
            return test::scalar(*SqlConnection::open(url), QStringLiteral("SELECT iFailedSignIns FROM Sys_User WHERE vLogin = 'wu'")).toInt();
        };

        QString tampered = token;
        tampered[tampered.size() - 5] = tampered.at(tampered.size() - 5) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        const struct {
            QString token;
            int counted; // failed sign-ins of wu afterwards
        } wrong[] = {
            {tampered, 1},                                                             // wu's number, another secret
            {QStringLiteral("tvt_999_") + token.section(QLatin1Char('_'), 2), 1}, // no such token
            {token.left(token.size() - 1), 1},                                         // cut short
            {QStringLiteral("wu-pass"), 1},                                            // a password is no token
        };
        for (const auto &w : wrong) {
            const Run r = withFile(url, w.token, {QStringLiteral("--open"), QStringLiteral("app://TestEdit")});
            QCOMPARE(r.exitCode, 3);
            QCOMPARE(r.lines, QStringList{failed});
            QCOMPARE(failures(), w.counted);
        }
        // A right token resets the count as a right password does.
        QCOMPARE(withFile(url, token).exitCode, 0);
        QCOMPARE(failures(), 0);

        // A file others could read is refused before the database is asked.
        const QString open = tokenFile(token, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        Run r = withToken(url, {QStringLiteral("--token-file"), open}, {});
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.lines, QStringList{QStringLiteral("error: 令牌文件 %1 可被其他用户读取，已拒绝使用；请执行 chmod 600 %1").arg(open)});
        r = withToken(url, {QStringLiteral("--token-file"), m_home.filePath(QStringLiteral("missing"))}, {});
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.lines.value(0).startsWith(QStringLiteral("error: 无法读取令牌文件")), qPrintable(all(r)));

        // A disabled user's tokens do not sign in, and work again once he is enabled.
        setDisabled(url, true);
        r = withFile(url, token);
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.lines, QStringList{failed});
        setDisabled(url, false);
        QCOMPARE(withFile(url, token).exitCode, 0);

        // Only the user himself or an administrator revokes; revoked tokens are gone for good.
        r = command(url, {QStringLiteral("--revoke-tokens"), QStringLiteral("boss"), QStringLiteral("--user"), QStringLiteral("wu")}, "wu-pass\n");
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.lines, QStringList{QStringLiteral("error: 只有管理员可以撤销其他用户的令牌")});
        r = command(url, {QStringLiteral("--revoke-tokens"), QStringLiteral("wu")}, "guess\n");
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(withFile(url, token).exitCode, 0);
        const QString second = issue(url, QStringLiteral("wu"), "wu-pass\n");
        r = command(url, {QStringLiteral("--revoke-tokens"), QStringLiteral("wu"), QStringLiteral("--user"), QStringLiteral("boss")}, "b0ss\n");
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.lines, QStringList{QStringLiteral("已撤销 wu 的令牌: 2 个")});
        for (const QString &revoked : {token, second}) {
            r = withFile(url, revoked);
            QCOMPARE(r.exitCode, 3);
            QCOMPARE(r.lines, QStringList{failed});
        }
        r = command(url, {QStringLiteral("--revoke-tokens"), QStringLiteral("wu")}, "wu-pass\n");
        QCOMPARE(r.lines, QStringList{QStringLiteral("已撤销 wu 的令牌: 0 个")});
    }
};

QTEST_GUILESS_MAIN(HostTokensTest)
#include "tst_hosttokens.moc"
