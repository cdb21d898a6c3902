/*
 * Splits, trims and parses definition text; toInteger turns a failure into a ReportError.
 */
#include "definitiontext.h"

#include "tavro/report/reporterror.h"

namespace tavro::reporttext {

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        // A CR directly followed by LF is one break, so a CR LF pair puts no empty line between
        // its neighbours.
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Text after the last break becomes the last line; empty text gives an empty list.
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QString trimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Every code point up to U+0020 counts as a blank; the ideographic space U+3000 is above that
    // and stays.
    while (first < last && text.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}

int toInteger(const QString &text)
{
    bool ok = false;
    const int value = trimBlanks(text).toInt(&ok);
    if (!ok)
        throw ReportError(QStringLiteral("“%1”不是有效的整数值").arg(text));
    return value;
}

} // namespace tavro::reporttext
