#include "basalt/statementnotes.h"

#include <QStringList>

namespace tavro {

namespace {

bool isNameStart(QChar c)
{
    return c == QLatin1Char('_') || (c.unicode() < 128 && c.isLetter());
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c.unicode() < 128 && c.isDigit());
}

// Whether text from i on reads: blanks, a name, blanks, "=".
bool noteFollows(const QString &text, qsizetype i)
{
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    if (i >= n || !isNameStart(text[i]))
        return false;
    while (i < n && isNameChar(text[i]))
        ++i;
    while (i < n && text[i].isSpace())
        ++i;
    return i < n && text[i] == QLatin1Char('=');
}

// Where the notes' "$" stands, or -1. Quotes inside comments open nothing, but notes may stand in a
// comment: list forms hand their statements over with the notes after "--".
qsizetype notesStart(const QString &text)
{
    QChar closing;
    QString commentEnd;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!closing.isNull()) {
            // A doubled quote inside a literal closes and opens it again, which comes to the same.
            if (c == closing)
                closing = QChar();
            continue;
        }
        if (c == QLatin1Char('$') && noteFollows(text, i + 1))
            return i;
        if (!commentEnd.isEmpty()) {
            if (QStringView(text).mid(i).startsWith(commentEnd)) {
                i += commentEnd.size() - 1;
                commentEnd.clear();
            }
            continue;
        }
        const QStringView two = QStringView(text).mid(i, 2);
        if (two == QLatin1String("--"))
            commentEnd = QStringLiteral("\n");
        else if (two == QLatin1String("/*"))
            commentEnd = QStringLiteral("*/");
        else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
            closing = c;
        else if (c == QLatin1Char('['))
            closing = QLatin1Char(']');
        if (!commentEnd.isEmpty())
            ++i;
    }
    return -1;
}

} // namespace

QString StatementNotes::value(const QString &name) const
{
    QString found;
    for (const auto &[key, value] : notes)
        if (!value.isEmpty() && key.compare(name, Qt::CaseInsensitive) == 0)
            found = value;
    return found;
}

StatementNotes splitStatementNotes(const QString &text)
{
    StatementNotes result;
    const qsizetype dollar = notesStart(text);
    if (dollar < 0) {
        result.statement = text;
        return result;
    }
    result.statement = text.left(dollar);
    const QStringList lines = text.mid(dollar + 1).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0)
            result.notes.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return result;
}

} // namespace tavro
