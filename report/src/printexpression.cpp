/*
 * Turns print-form text with bracketed expressions into printed text. expand finds each top-level
 * [..] with forEachExpression; evaluate resolves it to a field of the master (frxdbm) or detail
 * (frxdbd) data set, a page, line or clock word, or an aggregate answered by the scope's callback;
 * formatValue renders the value with the object's DisplayFormat. An expression that cannot be
 * resolved prints exactly as written and is noted once in the warnings. aggregateFields and
 * usesTotalPages tell a caller before printing which totals, and whether the page count, a text
 * needs.
 */
#include "tavro/report/printexpression.h"

#include "basalt/dataset.h"

#include <QRegularExpression>

#include <cmath>

namespace tavro::printform {

namespace {

const QRegularExpression &fieldPattern()
{
    // Matches a field reference with or without angle brackets, e.g. <frxdbm."AMOUNT"> or frxdbm .
    // "AMOUNT"; group 1 is the data set, group 2 the field.
    static const QRegularExpression re(QStringLiteral(R"re(^<?\s*(\w+)\s*\.\s*"([^"]+)"\s*>?$)re"));
    return re;
}

const QRegularExpression &aggregatePattern()
{
    // The field must be in angle brackets and any arguments after a comma are accepted and
    // ignored: SUM(<frxdbd."QTY">,MasterData1) gives SUM, frxdbd and QTY.
    static const QRegularExpression re(QStringLiteral(R"re(^(SUM|AVG|MIN|MAX)\s*\(\s*<\s*(\w+)\s*\.\s*"([^"]+)"\s*>\s*(,[^()]*)?\)$)re"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &countPattern()
{
    // A COUNT whose first argument holds only word characters and blanks, with optional extra
    // arguments, such as COUNT(MasterData1).
    static const QRegularExpression re(QStringLiteral(R"re(^COUNT\s*\(\s*[\w\s]*(,[^()]*)?\)$)re"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Only called with a name the aggregate pattern matched, so anything not SUM, AVG or MIN is MAX.
Aggregate aggregateKind(const QString &name)
{
    const QString n = name.toUpper();
    if (n == QLatin1String("SUM"))
        return Aggregate::Sum;
    if (n == QLatin1String("AVG"))
        return Aggregate::Avg;
    if (n == QLatin1String("MIN"))
        return Aggregate::Min;
    return Aggregate::Max;
}

// Calls f(start, end) for each top-level [expression] of text; start is the "[" and end the
// matching "]". An unmatched "[" ends the search: the rest prints as written.
template <typename F>
void forEachExpression(const QString &text, F f)
{
    qsizetype i = 0;
    // Brackets nest: in "a [x[y]z] b" the one expression runs from the first [ to the last ].
    while ((i = text.indexOf(QLatin1Char('['), i)) >= 0) {
        int depth = 0;
        qsizetype j = i;
        for (; j < text.size(); ++j) {
            if (text[j] == QLatin1Char('['))
                ++depth;
            else if (text[j] == QLatin1Char(']') && --depth == 0)
                break;
        }
        // An unmatched [ stops the scan; the caller copies the text from it on as written.
        if (j >= text.size())
            return;
        f(i, j);
        i = j + 1;
    }
}

QString groupDigits(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype k = 0; k < n; ++k) {
        // A comma goes before each digit that leaves a multiple of three after it: "1234567"
        // becomes "1,234,567".
        if (k > 0 && (n - k) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[k];
    }
    return out;
}

QString fixed(double v, int decimals, bool grouped, const QString &separator)
{
    // The absolute value is formatted so grouping never sees the sign.
    QString s = QString::number(std::fabs(v), 'f', decimals);
    qsizetype dot = s.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? s : s.left(dot);
    QString fraction = dot < 0 ? QString() : s.mid(dot + 1);
    if (grouped)
        whole = groupDigits(whole);
    // The minus is kept only when a nonzero digit survives rounding, so -0.001 with two decimals
    // prints 0.00, not -0.00.
    const bool negative = v < 0 && s.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return (negative ? QStringLiteral("-") : QString()) + whole
        + (fraction.isEmpty() ? QString() : (separator.isEmpty() ? QStringLiteral(".") : separator) + fraction);
}

QString formatNumber(double v, const QString &format, const QString &separator)
{
    // printf-like: "%2.2n" grouped, "%2.2f" fixed, "%g" general, "%d" whole, "%m" money
    static const QRegularExpression printfLike(QStringLiteral(R"re(^%(-?\d*)(?:\.(\d+))?([nfgdmeNFGDME])$)re"));
    const QRegularExpressionMatch m = printfLike.match(format.trimmed());
    if (m.hasMatch()) {
        // The width is read but unused; the kind letter is taken without case and decimals default
        // to 2.
        const QChar kind = m.captured(3).at(0).toLower();
        const int decimals = m.captured(2).isEmpty() ? 2 : m.captured(2).toInt();
        if (kind == QLatin1Char('d'))
            return QString::number(qint64(std::llround(v)));
        if (kind == QLatin1Char('g'))
            return QString::number(v, 'g', m.captured(2).isEmpty() ? 15 : decimals);
        if (kind == QLatin1Char('e'))
            return QString::number(v, 'e', decimals);
        // f prints plain fixed decimals while n and m add thousands separators: %2.2n on 1234.567
        // gives 1,234.57.
        return fixed(v, decimals, kind == QLatin1Char('n') || kind == QLatin1Char('m'), separator);
    }
    // picture-like: "#,##0.00", "0.000"
    if (!format.isEmpty() && !format.contains(QLatin1Char('%'))) {
        // Decimals count the 0 and # right after the first dot and any comma turns on grouping:
        // "#,##0.00" gives two grouped decimals, "0.000" three without grouping.
        const qsizetype dot = format.indexOf(QLatin1Char('.'));
        int decimals = 0;
        if (dot >= 0)
            while (dot + 1 + decimals < format.size() && (format[dot + 1 + decimals] == QLatin1Char('0') || format[dot + 1 + decimals] == QLatin1Char('#')))
                ++decimals;
        return fixed(v, decimals, format.contains(QLatin1Char(',')), separator);
    }
    // An empty result tells formatValue to fall back to plain text, as for an empty format or one
    // with % that is not printf-like.
    return {};
}

// Date patterns of the old platform ("yyyy-mm-dd hh:nn:ss", "yyyy年m月d日") in Qt's terms.
QString qtDatePattern(const QString &pattern)
{
    QString out;
    bool afterHour = false;
    qsizetype i = 0;
    auto run = [&](QChar c) {
        qsizetype n = 0;
        while (i + n < pattern.size() && pattern[i + n].toLower() == c)
            ++n;
        return n;
    };
    while (i < pattern.size()) {
        const QChar c = pattern[i].toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = pattern.indexOf(pattern[i], i + 1);
            const QString literal = pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1);
            out += QLatin1Char('\'') + literal + QLatin1Char('\'');
            // A quote without its partner takes the rest of the pattern as literal.
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        const qsizetype n = run(c);
        if (c == QLatin1Char('y')) {
            out += n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        } else if (c == QLatin1Char('m')) {
            out += afterHour ? QString(n >= 2 ? 2 : 1, QLatin1Char('m')) : QString(std::min<qsizetype>(n, 4), QLatin1Char('M'));
            afterHour = false;
        } else if (c == QLatin1Char('n')) {
            out += QString(n >= 2 ? 2 : 1, QLatin1Char('m'));
        } else if (c == QLatin1Char('d')) {
            out += QString(std::min<qsizetype>(n, 4), QLatin1Char('d'));
        } else if (c == QLatin1Char('h')) {
            out += QString(n >= 2 ? 2 : 1, QLatin1Char('H'));
            afterHour = true;
        } else if (c == QLatin1Char('s')) {
            out += QString(n >= 2 ? 2 : 1, QLatin1Char('s'));
        } else if (c == QLatin1Char('z')) {
            out += QStringLiteral("zzz");
        } else if (c.isLetter() && c.unicode() < 128) {
            out += QLatin1Char('\'') + pattern.mid(i, n) + QLatin1Char('\'');
        } else {
            out += pattern.mid(i, n);
        }
        i += n;
    }
    return out;
}

QString plainText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A date-time at midnight prints as a date only.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return value.toString();
    }
}

bool readField(const DataSet *set, int row, const QString &field, QVariant &value)
{
    if (!set)
        return true;    // a data name that is not linked prints nothing
    const int index = set->FieldIndex(field);
    if (index < 0)
        return false;
    // A row outside the data set leaves value invalid, which prints as empty text; an unknown
    // field returns false and prints as written.
    if (row >= 0 && row < set->RecordCount())
        value = set->Value(row, index);
    return true;
}

} // namespace

QString formatValue(const QVariant &value, const DisplayFormat &format)
{
    // Null or missing values print as empty text whatever the format.
    if (!value.isValid() || value.isNull())
        return {};
    switch (format.kind) {
    case DisplayFormat::Kind::Numeric: {
        bool ok = false;
        const double v = value.toDouble(&ok);
        // Date values are kept out of numeric formatting.
        if (ok && value.typeId() != QMetaType::QDateTime && value.typeId() != QMetaType::QDate) {
            const QString s = formatNumber(v, format.format, format.decimalSeparator);
            if (!s.isEmpty())
                return s;
        }
        break;
    }
    case DisplayFormat::Kind::DateTime: {
        QDateTime dt = value.toDateTime();
        if (value.typeId() == QMetaType::QString)
            dt = QDateTime::fromString(value.toString(), Qt::ISODate);
        if (dt.isValid() && !format.format.isEmpty())
            return dt.toString(qtDatePattern(format.format));
        break;
    }
    case DisplayFormat::Kind::Boolean: {
        const QStringList names = format.format.split(QLatin1Char(','));
        // The format lists the false text then the true text: "No,Yes" shows Yes for true.
        if (names.size() == 2)
            return value.toBool() ? names[1] : names[0];
        break;
    }
    case DisplayFormat::Kind::Text:
        break;
    }
    return plainText(value);
}

bool ExpressionEvaluator::evaluate(const QString &expression, const ExpressionScope &scope, QVariant &value) const
{
    const QString e = expression.trimmed();
    if (const auto m = fieldPattern().match(e); m.hasMatch()) {
        const QString set = m.captured(1).toLower();
        // Data set names are matched without case; any name but frxdbm or frxdbd is unresolved.
        if (set == QLatin1String("frxdbm"))
            return readField(scope.master, scope.masterRow, m.captured(2), value);
        if (set == QLatin1String("frxdbd"))
            return readField(scope.detail, scope.detailRow, m.captured(2), value);
        return false;
    }
    const QString word = e.toLower();
    // Keywords are matched without case; page, totalpages and line also take a trailing #.
    if (word == QLatin1String("page") || word == QLatin1String("page#")) {
        value = scope.page;
    } else if (word == QLatin1String("totalpages") || word == QLatin1String("totalpages#")) {
        value = scope.totalPages;
    } else if (word == QLatin1String("line") || word == QLatin1String("line#")) {
        value = scope.line;
    } else if (word == QLatin1String("date")) {
        value = scope.now.date();
    } else if (word == QLatin1String("time")) {
        value = scope.now.time();
    } else if (word == QLatin1String("now")) {
        value = scope.now;
    } else if (const auto m = aggregatePattern().match(e); m.hasMatch()) {
        const QString set = m.captured(2).toLower();
        const DataSet *data = set == QLatin1String("frxdbm") ? scope.master : set == QLatin1String("frxdbd") ? scope.detail : nullptr;
        if (set != QLatin1String("frxdbm") && set != QLatin1String("frxdbd"))
            return false;
        // The field is checked only when the data set is linked; for an unlinked one the aggregate
        // callback still answers.
        if (data && data->FieldIndex(m.captured(3)) < 0)
            return false;
        // Without an aggregate callback the value stays invalid and prints as empty text.
        if (scope.aggregate)
            value = scope.aggregate(aggregateKind(m.captured(1)), {set, m.captured(3)});
    } else if (countPattern().match(e).hasMatch()) {
        if (scope.aggregate)
            value = scope.aggregate(Aggregate::Count, {});
    } else {
        return false;
    }
    return true;
}

void ExpressionEvaluator::warn(const QString &expression)
{
    // Each distinct expression is warned about once, in the order first seen.
    if (m_warned.contains(expression))
        return;
    m_warned.insert(expression);
    m_warnings << expression;
}

QString ExpressionEvaluator::expand(const QString &text, const DisplayFormat &format, const ExpressionScope &scope)
{
    if (!text.contains(QLatin1Char('[')))
        return text;
    QString out;
    qsizetype done = 0;
    forEachExpression(text, [&](qsizetype start, qsizetype end) {
        out += QStringView(text).mid(done, start - done);
        const QString written = text.mid(start, end - start + 1);
        QVariant value;
        if (evaluate(text.mid(start + 1, end - start - 1), scope, value)) {
            out += formatValue(value, format);
        } else {
            out += written;
            warn(written);
        }
        done = end + 1;
    });
    // Copies the text after the last expression, including any part from an unmatched [.
    out += QStringView(text).mid(done);
    return out;
}

QList<AggregateField> ExpressionEvaluator::aggregateFields(const QString &text)
{
    QList<AggregateField> fields;
    forEachExpression(text, [&](qsizetype start, qsizetype end) {
        const auto m = aggregatePattern().match(text.mid(start + 1, end - start - 1).trimmed());
        if (m.hasMatch()) {
            // Set names are lowercased and duplicates dropped, in order of first appearance; COUNT
            // is not listed.
            const AggregateField field{m.captured(2).toLower(), m.captured(3)};
            if (!fields.contains(field))
                fields << field;
        }
    });
    return fields;
}

bool ExpressionEvaluator::usesTotalPages(const QString &text)
{
    // A plain substring search without case, so TotalPages anywhere in the text counts, inside
    // brackets or not.
    return text.contains(QStringLiteral("TotalPages"), Qt::CaseInsensitive);
}

} // namespace tavro::printform
