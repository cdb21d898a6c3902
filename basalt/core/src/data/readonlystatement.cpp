#include "basalt/readonlystatement.h"

#include "basalt/dberror.h"
#include "statementscan.h"

#include <QSet>

namespace tavro {

namespace {

// The statements that only read, by their first word. A WITH in T-SQL may lead to a write too, which
// the words after it give away.
bool readsByFirstWord(const QString &word, Dialect::Kind kind)
{
    static const QSet<QString> mysql{QStringLiteral("SELECT"), QStringLiteral("WITH"),     QStringLiteral("VALUES"),
                                     QStringLiteral("SHOW"),   QStringLiteral("DESCRIBE"), QStringLiteral("DESC")};
    static const QSet<QString> mssql{QStringLiteral("SELECT"), QStringLiteral("WITH")};
    return (kind == Dialect::Kind::MySQL ? mysql : mssql).contains(word);
}

// Words that make a statement write wherever they stand. "INTO" in a query writes a table (T-SQL) or a
// file (MySQL's OUTFILE). T-SQL runs a batch of statements without any ";" between them, so there the
// words that begin a statement which changes something are refused too.
bool writes(const QString &word, Dialect::Kind kind)
{
    static const QSet<QString> mssql{
        QStringLiteral("INTO"),    QStringLiteral("INSERT"),   QStringLiteral("UPDATE"), QStringLiteral("DELETE"),
        QStringLiteral("MERGE"),   QStringLiteral("EXEC"),     QStringLiteral("EXECUTE"), QStringLiteral("CREATE"),
        QStringLiteral("DROP"),    QStringLiteral("ALTER"),    QStringLiteral("TRUNCATE"), QStringLiteral("GRANT"),
        QStringLiteral("REVOKE"),  QStringLiteral("DENY"),     QStringLiteral("BACKUP"), QStringLiteral("RESTORE"),
        QStringLiteral("DBCC"),    QStringLiteral("SHUTDOWN"), QStringLiteral("KILL"),   QStringLiteral("BULK"),
        QStringLiteral("USE"),     QStringLiteral("RECONFIGURE")};
    return kind == Dialect::Kind::MySQL ? word == QLatin1String("INTO") : mssql.contains(word);
}

} // namespace

QString readOnlyRefusal()
{
    return QStringLiteral("只允许一条只读查询语句");
}

void checkReadOnlyText(const QString &sql, Dialect::Kind kind)
{
    if (kind == Dialect::Kind::SQLite)
        return;
    // Whether the server reads backslashes in quotes as escapes depends on its mode: the text must pass
    // read either way.
    for (const bool backslashEscapes : {false, true}) {
        if (backslashEscapes && kind != Dialect::Kind::MySQL)
            break;
        const statementscan::Scan scan = statementscan::scan(sql, kind, backslashEscapes);
        if (scan.more || scan.words.isEmpty() || !readsByFirstWord(scan.words.first(), kind))
            throw DbError(readOnlyRefusal());
        for (const QString &word : scan.words)
            if (writes(word, kind))
                throw DbError(readOnlyRefusal());
    }
}

} // namespace tavro
