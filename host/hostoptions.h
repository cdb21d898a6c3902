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

    // Runs without windows: batch steps, set-up and listings need no person.
    bool headless() const { return batch || init || listLinks; }
};

} // namespace tavro
