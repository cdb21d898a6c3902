#pragma once

// Expressions inside the texts of a print form: everything between "[" and "]".
//
//   [frxdbm."field"] / [frxdbd."field"]   the document header's / the current line's field (the
//                                        "<frxdbd."field">" spelling is read too)
//   [Page] [Page#] [TotalPages] [TotalPages#]   page number, number of pages
//   [Date] [Time] [Now]                  the moment the report was prepared
//   [Line] [Line#]                       the row's number within its data band (from 1)
//   [SUM(<frxdbd."f">,Band)] [AVG(...)] [MIN(...)] [MAX(...)] [COUNT(Band)]
//                                        over the detail rows of the footer's scope: a group
//                                        footer its group, a page footer its page, a footer its
//                                        master row, a summary all rows
//
// Anything else prints as written, brackets included, and is reported once per text.

#include "tavro/report/printform.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace tavro {
class DataSet;
}

namespace tavro::printform {

enum class Aggregate { Sum, Count, Avg, Min, Max };

// A data field that an aggregate reads; Count reads no field.
struct AggregateField {
    QString dataSet;   // lower case
    QString field;
    bool operator==(const AggregateField &) const = default;
};

// The data and the place an expression is evaluated in; the renderer fills one per band printed.
struct ExpressionScope {
    const DataSet *master = nullptr;   // "frxdbm"
    int masterRow = -1;
    const DataSet *detail = nullptr;   // "frxdbd"
    int detailRow = -1;
    int page = 1;
    int totalPages = 1;
    int line = 0;
    QDateTime now;
    std::function<QVariant(Aggregate, const AggregateField &)> aggregate;
};

// Formats one value as a text object's display format says; a format that does not fit the value
// leaves the value's plain text.
QString formatValue(const QVariant &value, const DisplayFormat &format);

class ExpressionEvaluator {
public:
    // The text with each [expression] replaced by its formatted value.
    QString expand(const QString &text, const DisplayFormat &format, const ExpressionScope &scope);

    // The fields the aggregates in text read (for a renderer to know what to total).
    static QList<AggregateField> aggregateFields(const QString &text);
    // True when text refers to the number of pages, which is known only after a first pass.
    static bool usesTotalPages(const QString &text);

    // Unknown expressions and fields met so far, each once, in the order met.
    const QStringList &warnings() const { return m_warnings; }

private:
    bool evaluate(const QString &expression, const ExpressionScope &scope, QVariant &value) const;
    void warn(const QString &expression);

    QStringList m_warnings;
    QSet<QString> m_warned;
};

} // namespace tavro::printform
