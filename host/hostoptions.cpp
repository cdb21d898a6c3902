#include "hostoptions.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace tavro {

QString HostOptions::usage()
{
    return QStringLiteral(
        "用法: tavro [--db URL] [--client-dir DIR] [--user NAME --password P] [--batch] [--init [--demo] [--admin LOGIN]]\n"
        "            [--list-links] [--list-menu] [--answer yes|no]... [--file PATH]... [--open LINK] [--set NAME=VALUE]...\n"
        "            [--click NAME]... [--get NAME[.enabled|.visible|.checked]]...\n"
        "       tavro --batch --db URL (--token-file FILE | --token-stdin) ...\n"
        "       tavro --db URL --issue-token LOGIN [--token-name TEXT]\n"
        "       tavro --db URL --revoke-tokens LOGIN [--user ADMIN]\n"
        "  --db URL   sqlite:PATH, mysql://user:password@host:port/database 或 odbc:DSN\n");
}

namespace {

using Step = HostOptions::Step;

struct FlagOption {
    const char *name;
    bool HostOptions::*member;
};

const FlagOption Flags[] = {
    {"--batch", &HostOptions::batch},
    {"--init", &HostOptions::init},
    {"--demo", &HostOptions::demo},
    {"--list-links", &HostOptions::listLinks},
    {"--list-menu", &HostOptions::listMenu},
    {"--token-stdin", &HostOptions::tokenStdin},
};

// Options with a value; false with a Chinese reason in error when the value does not fit.
using ValueHandler = bool (*)(HostOptions &options, const QString &value, QString &error);

bool login(QString &target, const QString &value, QString &error)
{
    target = value.trimmed();
    if (target.isEmpty())
        error = QStringLiteral("令牌的选项需要用户名");
    return !target.isEmpty();
}

struct ValueOption {
    const char *name;
    ValueHandler apply;
};

const ValueOption Values[] = {
    {"--db", [](HostOptions &o, const QString &v, QString &) { o.db = v; return true; }},
    {"--client-dir", [](HostOptions &o, const QString &v, QString &) { o.clientDir = v; return true; }},
    {"--user", [](HostOptions &o, const QString &v, QString &) { o.user = v; return o.hasUser = true; }},
    {"--password", [](HostOptions &o, const QString &v, QString &) { o.password = v; return o.hasPassword = true; }},
    {"--admin",
     [](HostOptions &o, const QString &v, QString &error) {
         o.admin = v.trimmed();
         if (o.admin.isEmpty())
             error = QStringLiteral("--admin 需要管理员的用户名");
         return !o.admin.isEmpty();
     }},
    {"--token-file", [](HostOptions &o, const QString &v, QString &) { o.tokenFile = v; return true; }},
    {"--issue-token", [](HostOptions &o, const QString &v, QString &error) { return login(o.issueToken, v, error); }},
    {"--token-name", [](HostOptions &o, const QString &v, QString &) { o.tokenName = v; return true; }},
    {"--revoke-tokens", [](HostOptions &o, const QString &v, QString &error) { return login(o.revokeTokens, v, error); }},
    {"--answer",
     [](HostOptions &o, const QString &v, QString &error) {
         const QString answer = v.toLower();
         if (answer != QLatin1String("yes") && answer != QLatin1String("no")) {
             error = QStringLiteral("--answer 只接受 yes 或 no: %1").arg(v);
             return false;
         }
         o.answers.append(answer);
         return true;
     }},
    {"--file", [](HostOptions &o, const QString &v, QString &) { o.files.append(v); return true; }},
    {"--open", [](HostOptions &o, const QString &v, QString &) { o.steps.append({Step::Open, v, {}}); return true; }},
    {"--set",
     [](HostOptions &o, const QString &v, QString &error) {
         const qsizetype eq = v.indexOf(QLatin1Char('='));
         if (eq <= 0) {
             error = QStringLiteral("--set 需要 NAME=VALUE: %1").arg(v);
             return false;
         }
         o.steps.append({Step::Set, v.left(eq), v.mid(eq + 1)});
         return true;
     }},
    {"--click", [](HostOptions &o, const QString &v, QString &) { o.steps.append({Step::Click, v, {}}); return true; }},
    {"--get", [](HostOptions &o, const QString &v, QString &) { o.steps.append({Step::Get, v, {}}); return true; }},
};

// Tokens are for scripted runs: a token signs a batch run in, in place of a user and password.
bool checkTokenOptions(const HostOptions &o, QString &error)
{
    if (o.usesToken()) {
        if (o.tokenStdin && !o.tokenFile.isEmpty())
            error = QStringLiteral("--token-file 和 --token-stdin 只能选一个");
        else if (!o.batch)
            error = QStringLiteral("--token-file 和 --token-stdin 只能与 --batch 一起使用");
        else if (o.hasUser || o.hasPassword)
            error = QStringLiteral("使用令牌登录时不需要 --user 和 --password");
        return error.isEmpty();
    }
    if (!o.tokenName.isEmpty() && o.issueToken.isEmpty())
        error = QStringLiteral("--token-name 只能与 --issue-token 一起使用");
    else if (o.tokenCommand() && (o.batch || o.init || o.listLinks || o.hasPassword || !o.steps.isEmpty()))
        error = QStringLiteral("--issue-token 和 --revoke-tokens 不能与其他操作一起使用，密码会在运行时询问");
    else if (!o.issueToken.isEmpty() && !o.revokeTokens.isEmpty())
        error = QStringLiteral("--issue-token 和 --revoke-tokens 只能选一个");
    else if (o.hasUser && !o.issueToken.isEmpty())
        error = QStringLiteral("--issue-token 需要该用户本人的密码，不能与 --user 一起使用");
    else if (o.db.isEmpty() && o.tokenCommand())
        error = QStringLiteral("--issue-token 和 --revoke-tokens 需要 --db");
    return error.isEmpty();
}

} // namespace

bool HostOptions::parse(const QStringList &args, HostOptions &options, QString &error)
{
    for (int i = 0; i < args.size(); ++i) {
        // A value comes as the next argument or after "=" ("--db=sqlite:x").
        QString name = args.at(i);
        std::optional<QString> inlineValue;
        if (const qsizetype eq = name.indexOf(QLatin1Char('=')); name.startsWith(QLatin1String("--")) && eq > 0) {
            inlineValue = name.mid(eq + 1);
            name = name.left(eq);
        }
        const auto flag = std::find_if(std::begin(Flags), std::end(Flags),
                                       [&](const FlagOption &f) { return name == QLatin1String(f.name); });
        if (flag != std::end(Flags)) {
            if (inlineValue) {
                error = QStringLiteral("选项 %1 不带参数").arg(name);
                return false;
            }
            options.*(flag->member) = true;
            continue;
        }
        const auto option = std::find_if(std::begin(Values), std::end(Values),
                                         [&](const ValueOption &v) { return name == QLatin1String(v.name); });
        if (option == std::end(Values)) {
            error = QStringLiteral("未知选项: %1").arg(args.at(i));
            return false;
        }
        if (!inlineValue && i + 1 >= args.size()) {
            error = QStringLiteral("选项 %1 缺少参数").arg(name);
            return false;
        }
        if (!option->apply(options, inlineValue ? *inlineValue : args.at(++i), error))
            return false;
    }
    if (!options.admin.isEmpty() && !options.init) {
        error = QStringLiteral("--admin 只能与 --init 一起使用");
        return false;
    }
    if (!checkTokenOptions(options, error))
        return false;
    if (options.demo && !options.init) {
        error = QStringLiteral("--demo 只能与 --init 一起使用");
        return false;
    }
    // The desktop may open a link at start; driving controls needs the batch runner.
    if (!options.batch) {
        for (const Step &step : options.steps) {
            if (step.kind != Step::Open) {
                error = QStringLiteral("--set、--click 和 --get 只能与 --batch 一起使用");
                return false;
            }
        }
    }
    return true;
}

} // namespace tavro
