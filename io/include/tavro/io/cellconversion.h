#pragma once

#include "basalt/dataset.h"

#include <QString>
#include <QVariant>

namespace tavro {

// Stores one imported cell into field by the field's type. text is the cell's trimmed, non-empty
// text; cell is its typed value as the sheet reader gives it (a number, a date, ...). Texts that do
// not convert leave the field untouched. Dates follow the workstation format year-month-day with
// "-"; "2013.06.07", "20130607" and a 5-digit spreadsheet day number are taken too.
void storeCell(Field &field, const QString &text, const QVariant &cell);

// The type an imported cell is converted to for field: its data type, except that an integer column
// named like a Boolean ("bFlag") takes Booleans.
FieldType importType(const Field &field);

// What storeCell stores, without a field: invalid when the text does not convert. Touches nothing
// shared, so rows can be converted away from the thread that owns the dataset.
QVariant importedValue(FieldType type, const QString &text, const QVariant &cell);

// The date of a spreadsheet day number (1900 date system); invalid for numbers below 1.
QDate excelDayToDate(double day);

} // namespace tavro
