#pragma once

#include "basalt/dataset.h"

#include <QString>
#include <QVariant>

namespace tavro {

// A cell that no field of its column's type can hold as it is: a formula's error value, an integer
// beyond 64 bits, a day outside the years 1 to 9999. Storing a stand-in would change the data
// unseen, so its row is not imported; reason tells the user why.
struct RefusedCell {
    QString reason;
};

// Stores one imported cell into field by the field's type. text is the cell's trimmed, non-empty
// text; cell is its typed value as the sheet reader gives it (a number, a date, ...). Texts that do
// not convert, and refused cells, leave the field untouched. Dates follow the workstation format year-month-day with
// "-"; "2013.06.07", "20130607" and a 5-digit spreadsheet day number are taken too.
// generalNumber: cell is a number shown by the "General" format, whose text keeps only what fits
// eleven characters. Number and text columns then take the number as the workbook holds it, to its
// fifteen significant digits, not as that text.
void storeCell(Field &field, const QString &text, const QVariant &cell, bool generalNumber);

// The type an imported cell is converted to for field: its data type, except that an integer column
// named like a Boolean ("bFlag") takes Booleans.
FieldType importType(const Field &field);

// What storeCell stores, without a field: invalid when the text does not convert, a RefusedCell when
// the cell cannot be stored. Touches nothing shared, so rows can be converted away from the thread
// that owns the dataset.
QVariant importedValue(FieldType type, const QString &text, const QVariant &cell, bool generalNumber);

// Why a converted value cannot be stored; a null text for any other value.
QString refusalReason(const QVariant &value);

// The date of a spreadsheet day number (1900 date system); invalid for numbers below 1.
QDate excelDayToDate(double day);

} // namespace tavro

Q_DECLARE_METATYPE(tavro::RefusedCell)
