/*
 * Splits schema script text into statements. For CREATE TABLE and CREATE VIEW it records the
 * object name, and for tables it keeps the definition from each column line. parse() cuts the text
 * into statements. Each finished statement goes through describeCreatedObject(), which uses
 * columnName() to tell column lines from constraint lines.
 */
#include "sqlscript.h"

#include "basalt/dberror.h"

#include <QFile>
#include <QRegularExpression>

namespace tavro {

namespace {

QString unquoteName(QString name)
{
    // Removes backticks, double quotes and square brackets wherever they appear, so "[dbo].[T]"
    // becomes "dbo.T".
    static const QRegularExpression quotes(QStringLiteral("[`\"\\[\\]]"));
    return name.remove(quotes);
}

void describeCreatedObject(SqlStatement &statement)
{
    static const QRegularExpression head(
        QStringLiteral("^\\s*CREATE\\s+(TABLE|VIEW)\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?([^\\s(]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // The name ends at whitespace or "(". For example, CREATE TABLE IF NOT EXISTS "Sys_User" (
    // gives Sys_User.
    const auto match = head.match(statement.text);
    if (!match.hasMatch())
        return;
    statement.createdObject = unquoteName(match.captured(2));
    statement.createsTable = match.captured(1).compare(QLatin1String("TABLE"), Qt::CaseInsensitive) == 0;
    if (!statement.createsTable)
        return;
    const QStringList lines = statement.text.split(QLatin1Char('\n'));
    // The first line opens the column list and the last one closes it; one column per line between.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        QString line = lines[i].trimmed();
        if (line.endsWith(QLatin1Char(',')))
            line.chop(1);
        if (!SqlScript::columnName(line).isEmpty())
            statement.columnDefs << line;
    }
}

} // namespace

QString SqlScript::columnName(const QString &columnDef)
{
    static const QRegularExpression constraint(
        QStringLiteral("^(PRIMARY|UNIQUE|KEY|INDEX|CONSTRAINT|FOREIGN|CHECK)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const QString line = columnDef.trimmed();
    // The \b requires the keyword to end there, so a column named KeyCode is not taken for a KEY
    // line. A line starting with ")" closes the column list.
    if (line.isEmpty() || line.startsWith(QLatin1Char(')')) || constraint.match(line).hasMatch())
        return {};
    // The name is the first space-separated word, with any quotes removed.
    return unquoteName(line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty));
}

QList<SqlStatement> SqlScript::parse(const QString &script)
{
    QList<SqlStatement> statements;
    QString delimiter = QStringLiteral(";");
    QStringList current;
    // A statement that is blank after trimming, such as a line holding only the delimiter, is
    // dropped.
    auto finish = [&] {
        SqlStatement statement;
        statement.text = current.join(QLatin1Char('\n')).trimmed();
        current.clear();
        if (statement.text.isEmpty())
            return;
        describeCreatedObject(statement);
        statements << statement;
    };

    const QStringList lines = script.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line.remove(QLatin1Char('\r'));
        const QString trimmed = line.trimmed();
        // Only whole lines that start with "--" are skipped. A "--" after code on the same line
        // stays in the statement.
        if (trimmed.startsWith(QLatin1String("--")))
            continue;
        if (trimmed.startsWith(QLatin1String("DELIMITER "), Qt::CaseInsensitive)) {
            // Any pending text is finished first, so it is not joined to the statements that use
            // the new delimiter.
            finish();
            // mid(10) skips "DELIMITER ", so "DELIMITER $$" sets the delimiter to "$$".
            delimiter = trimmed.mid(10).trimmed();
            continue;
        }
        if (trimmed.compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
            finish();
            continue;
        }
        if (trimmed.endsWith(delimiter)) {
            // The delimiter is cut from the trimmed line, so "END$$" adds "END" as the statement's
            // last line.
            QString last = line.trimmed();
            last.chop(delimiter.size());
            current << last;
            finish();
            continue;
        }
        current << line;
    }
    // Text after the last delimiter becomes a statement of its own.
    finish();
    return statements;
}

QList<SqlStatement> SqlScript::load(const QString &resourcePath)
{
    // The path may be a Qt resource path. A file that cannot be opened throws instead of yielding
    // an empty list.
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("找不到数据库结构脚本: %1").arg(resourcePath));
    return parse(QString::fromUtf8(file.readAll()));
}

} // namespace tavro
