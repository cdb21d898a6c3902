#pragma once

#include <QString>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

namespace tavro {

class DataSet;
class TDateTimeEdit;
class TTreeComboBox;

// Builds the label and control pairs of the staff editors in a grid of two pairs a row, and
// gives each control its designer name and the hints that bind it to its column.
class HRFieldGrid {
public:
    explicit HRFieldGrid(QWidget *page);

    // Hints as the designer had them: textHint names the column (bound by the framework),
    // hint holds the short label; either may be empty.
    QLineEdit *edit(const char *name, const QString &label, const char *textHint, const QString &hint = {});
    // A read-only number shown with thousands separators.
    QLineEdit *number(const char *name, const QString &label, const char *textHint, const QString &hint = {});
    TDateTimeEdit *date(const char *name, const QString &label, const char *textHint, const QString &hint = {});
    // Pick-only list, or a list that also takes typed text.
    QComboBox *list(const char *name, const QString &label, const char *textHint, const QString &hint = {},
                    bool typed = false);
    TTreeComboBox *departments(const char *name, const QString &label);
    // The memo of the record (column vMemo), across the whole row.
    QPlainTextEdit *memo(const char *name, const QString &label);
    // A control that takes the rest of its row.
    void wide(const QString &label, QWidget *control);
    // Returns the caption made for the control.
    QLabel *add(const QString &label, QWidget *control);
    // Ends the grid: what is left of the page stays empty below.
    void finish();

private:
    QWidget *m_page;
    QGridLayout *m_grid;
    int m_row = 0;
    int m_column = 0;
};

namespace hrwidgets {

// A whole number with thousands separators, negatives in brackets ("12,500", "(300)").
QString wholeNumber(double value);
// Shows a bound number field's text with thousands separators (empty stays empty; text that is
// no number, and negatives, stay as they are).
void formatWhole(QLineEdit *edit);
// Shows the record's department (vDepartCode, vDepartment) as "code|name"; nothing when both
// are empty.
void showDepartment(TTreeComboBox *tree, const DataSet &record);
// Unchecks both buttons of a pair of exclusive radio buttons.
void uncheck(QRadioButton *first, QRadioButton *second);
// A session value of the signed-in user ("DepartCode", "Department", ...) from the host.
QString sessionValue(const char *name);

} // namespace hrwidgets

} // namespace tavro
