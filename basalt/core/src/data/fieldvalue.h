#pragma once

#include "basalt/dataset.h"

#include <QVariant>

// Conversions between stored values and the typed views of a field, shared by the dataset,
// the connection and the grid model.
namespace tavro::fieldvalue {

// Whether value already has the type a field of type holds, so that coerce() leaves it as it is
// (imports store typed values by the hundred thousand).
bool hasOwnType(FieldType type, const QVariant &value);
// The values of a row made to fit their fields in place, as coerce() makes each: one per field (values
// past the fields are dropped, missing ones are null), a null value made the untyped null. A text
// given as UTF-8 bytes (Utf8Text) for a text field stays so when keepUtf8, else it becomes a QString.
void coerceRow(const QList<FieldDef> &fields, QVariantList &row, bool keepUtf8);
// value made to fit a field of type; empty text becomes null for non-text fields.
// Throws DbError when the value cannot be read as the type.
QVariant coerce(FieldType type, const QVariant &value, const QString &fieldName);

QString toText(const QVariant &value);
qint64 toInteger(const QVariant &value);
double toFloat(const QVariant &value);
QDateTime toDateTime(const QVariant &value);
bool toBool(const QVariant &value);

// Parses the ISO forms SQLite and our text exports use ("2024-03-15", "2024-03-15 08:30:00",
// "2024-03-15T08:30:00.000"); invalid when the text is none of them.
QDateTime parseDateTime(const QString &text);

// Total order for sorting: null first, numbers by value, texts by code point, else by text.
int compare(const QVariant &a, const QVariant &b, bool caseInsensitive = false);
bool same(const QVariant &a, const QVariant &b);

// What the Qt drivers bind as NULL: besides null variants, a null text or byte array and an invalid date
// or time (Qt 6 no longer counts these as null variants).
bool isNullForDatabase(const QVariant &value);

} // namespace tavro::fieldvalue
