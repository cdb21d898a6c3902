#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tavro {

// The command line of the client. Steps keep the order in which they were given; answers and
// files form queues wherever they stand.
struct HostOptions {
    struct Step {
        enum Kind { Open, Set, Click, Get };
        Kind kind;
        QString name;  // link for Open, control (with .enabled/.visible/.checked for Get)
        QString value; // Set only
    };

    QString db;        // empty: the demo database in the user's data folder
    QString clientDir; // empty: the user's data folder
    QString user;
    QString password;
    QString admin;     // --init --admin: the login of the first administrator
    QString tokenFile; // batch: sign in with the token kept in this file
    bool tokenStdin = false; // batch: sign in with the token on standard input
    QString issueToken;   // --issue-token: the login a new sign-in token is made for
    QString tokenName;    // its name or purpose
    QString revokeTokens; // --revoke-tokens: the login whose tokens are removed
    bool hasUser = false;
    bool hasPassword = false;
    bool batch = false;
    bool init = false;
    bool demo = false;
    bool listLinks = false;
    bool listMenu = false; // batch: the signed-in user's menu entries, before the steps
    QStringList answers; // "yes" / "no"
    QStringList files;
    QList<Step> steps;

    // Fills options from the arguments (without the program name); on a bad line returns false
    // with a Chinese explanation in error.
    static bool parse(const QStringList &args, HostOptions &options, QString &error);
    static QString usage();

    bool usesToken() const { return tokenStdin || !tokenFile.isEmpty(); }
    bool tokenCommand() const { return !issueToken.isEmpty() || !revokeTokens.isEmpty(); }
    // Runs without windows: batch steps, set-up, token commands and listings need no person.
    bool headless() const { return batch || init || listLinks || tokenCommand(); }
};

} // namespace tavro
