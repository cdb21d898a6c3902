/*
 * Reads an SQL text once from left to right, stepping over blanks, comments and quoted literals.
 * It returns the bare words of the first statement, whether anything follows that statement, and
 * whether the text holds anything at all. A ";" only marks where the first statement ends. The
 * dialect kind decides which characters open quotes and comments.
 */
#include "statementscan.h"

namespace tavro::statementscan {

namespace {

// Null when c opens no quote: backticks quote everywhere but MSSQL, and "[" closes with "]"
// everywhere but MySQL.
QChar closingQuote(QChar c, Dialect::Kind kind)
{
    if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
        return c;
    if (c == QLatin1Char('`') && kind != Dialect::Kind::MSSQL)
        return c;
    if (c == QLatin1Char('[') && kind != Dialect::Kind::MySQL)
        return QLatin1Char(']');
    return {};
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

} // namespace

Scan scan(QStringView sql, Dialect::Kind kind, bool backslashEscapes)
{
    const bool mysql = kind == Dialect::Kind::MySQL;
    Scan result;
    bool ended = false; // past the ";" of the first statement
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // A position past the end reads as a null QChar, so look-aheads such as i + 3 never index
    // outside the text.
    const auto at = [&](qsizetype k) { return k < n ? sql[k] : QChar(); };
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // MySQL reads "--" as a comment only before a blank ("1--1" is a subtraction there).
        const bool dashes = c == QLatin1Char('-') && at(i + 1) == QLatin1Char('-')
                            && (!mysql || i + 2 >= n || at(i + 2).unicode() <= ' ');
        if (dashes || (mysql && c == QLatin1Char('#'))) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            // A comment with no newline after it runs to the end of the text.
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
            const bool runs = mysql && (at(i + 2) == QLatin1Char('!')
                                        || (at(i + 2).toUpper() == QLatin1Char('M') && at(i + 3) == QLatin1Char('!')));
            if (!runs) {
                const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
                i = end < 0 ? n : end + 2;
                continue;
            }
            // The server runs what the comment holds: it is read on as statement text.
            i += at(i + 2) == QLatin1Char('!') ? 3 : 4;
            while (i < n && sql[i].isDigit())
                ++i;
            result.empty = false;
            if (ended) {
                result.more = true;
                return result;
            }
            continue;
        }
        if (c == QLatin1Char(';')) {
            ended = true;
            ++i;
            continue;
        }
        result.empty = false;
        // Any text after the first ";" sets more and stops the scan at once, so words holds only
        // the first statement's words.
        if (ended) {
            result.more = true;
            return result;
        }
        if (const QChar close = closingQuote(c, kind); !close.isNull()) {
            // A doubled quote closes and opens again, which reads the same.
            for (++i; i < n; ++i) {
                // With backslash escapes, the character after a backslash is stepped over, so
                // 'it\'s' stays one literal; an unclosed literal runs to the end.
                if (backslashEscapes && sql[i] == QLatin1Char('\\')) {
                    ++i;
                } else if (sql[i] == close) {
                    ++i;
                    break;
                }
            }
            continue;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            const qsizetype start = i;
            // Digits and "$" continue a word, so "t$1" gives the single word "T$1".
            while (i < n && isWordChar(sql[i]))
                ++i;
            result.words.append(sql.sliced(start, i - start).toString().toUpper());
            continue;
        }
        if (c.isDigit()) { // numbers, also 1e5 and 0x1F, are no words
            while (i < n && (isWordChar(sql[i]) || sql[i] == QLatin1Char('.')))
                ++i;
            continue;
        }
        ++i;
    }
    return result;
}

} // namespace tavro::statementscan
