/*
 * Moves values between form widgets and the fields of a DataSet. bindings() finds every widget
 * under a root that names a column, either through its "column" property or through a hint that
 * matches a field. readRecord() pushes each field's value into its widget with setControlValue(),
 * and writeRecord() pulls each widget's value back through controlValue() and toFieldValue(). Both
 * directions test the widget's class in a fixed order, then try a radio group, then the widget's
 * USER property. SaveMultiData() splits one text over several columns.
 */
#include "basalt/forms/columnbinding.h"

#include "basalt/widgets/datetimeedit.h"
#include "basalt/widgets/treecombobox.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>

namespace tavro {

namespace {

// Name of the dynamic property that binds a widget to a column; in columnOf() it takes precedence
// over the hint properties.
const char *const ColumnProperty = "column";

// Radio buttons directly owned by a bound container (a radio group).
QList<QRadioButton *> radioButtons(const QWidget *group)
{
    // Only direct children count, so radio buttons inside a nested container belong to that
    // container, not to the outer one.
    return group->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly);
}

bool isRadioGroup(const QWidget *w)
{
    // A button is never a group itself; any other widget with at least one direct radio child,
    // such as a group box, is treated as one.
    return !qobject_cast<const QAbstractButton *>(w) && !radioButtons(w).isEmpty();
}

QString radioValue(const QRadioButton *button)
{
    const QVariant v = button->property("value");
    // A button's "value" property, when set, is the stored value; otherwise its caption text is,
    // so a button captioned with the stored value needs no property.
    return v.isValid() ? v.toString() : button->text();
}

QString numberText(const QVariant &value, FieldType type)
{
    bool ok = false;
    // Only the success flag matters here; the number is read again below in the form the type
    // needs.
    value.toDouble(&ok);
    if (!ok)
        return value.toString(); // not a number after all: show what is there
    // Example: a Float holding 0.30000000000000004 shows as "0.3" with 15 significant digits, and
    // an Integer field holding 42.0 shows as "42".
    if (type == FieldType::Integer)
        return QString::number(value.toLongLong());
    // Up to 15 significant digits without an exponent for everyday amounts.
    return QString::number(value.toDouble(), 'g', 15);
}

QMetaProperty userProperty(const QWidget *w)
{
    // Invalid for widgets without a USER property, which the callers test before reading or
    // writing through it.
    return w->metaObject()->userProperty();
}

} // namespace

// The explicit column property wins even if the data set has no such field. The hints are tried
// only with a dataSet, TextHint before Hint, and only when their trimmed text is the name of one
// of its fields. Without a dataSet, only widgets with the column property are bound.
QString ColumnBinding::columnOf(const QWidget *widget, const DataSet *dataSet)
{
    const QString column = widget->property(ColumnProperty).toString();
    if (!column.isEmpty())
        return column;
    if (!dataSet)
        return QString();
    for (const char *hint : {"TextHint", "Hint"}) {
        const QString text = widget->property(hint).toString().trimmed();
        if (!text.isEmpty() && dataSet->FindField(text))
            return text;
    }
    return QString();
}

QList<ColumnBinding::Binding> ColumnBinding::bindings(QWidget *root, const DataSet *dataSet)
{
    QList<Binding> result;
    if (!root)
        return result;
    // The root itself is included, and findChildren() searches all descendants, so bound widgets
    // inside nested containers are found too.
    QList<QWidget *> widgets{root};
    widgets += root->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        const QString column = columnOf(w, dataSet);
        if (!column.isEmpty())
            result.append({w, column});
    }
    return result;
}

// Returns a null QVariant for "no value" (an empty date, a radio group with nothing checked, an
// unknown widget). Otherwise it returns the control's own type, which toFieldValue() then converts
// to the field's type.
QVariant ColumnBinding::controlValue(const QWidget *w)
{
    // The custom widgets are tested before the standard classes, so a custom control that derives
    // from one of them is read through its own branch.
    if (auto *d = qobject_cast<const TDateTimeEdit *>(w)) {
        if (d->IsNull())
            return QVariant();
        // A date-only control yields a QDate instead of its date-time value.
        if (d->kind() == TDateTimeEdit::Kind::Date)
            return d->Value().date();
        return d->Value();
    }
    if (auto *t = qobject_cast<const TTreeComboBox *>(w))
        return t->Text();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (auto *e = qobject_cast<const QTextEdit *>(w))
        return e->toPlainText();
    if (auto *e = qobject_cast<const QPlainTextEdit *>(w))
        return e->toPlainText();
    if (auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    if (auto *c = qobject_cast<const QCheckBox *>(w))
        return c->isChecked();
    if (auto *r = qobject_cast<const QRadioButton *>(w))
        return r->isChecked();
    if (auto *s = qobject_cast<const QSpinBox *>(w))
        return s->value();
    if (auto *s = qobject_cast<const QDoubleSpinBox *>(w))
        return s->value();
    if (auto *d = qobject_cast<const QDateTimeEdit *>(w)) {
        // A control showing its minimum (with special text) stands for "no date".
        if (!d->specialValueText().isEmpty() && d->dateTime() == d->minimumDateTime())
            return QVariant();
        // A control that shows no time sections gives a QDate and one that shows no date sections
        // gives a QTime; with both shown it gives the full date-time.
        if (!(d->displayedSections() & QDateTimeEdit::TimeSections_Mask))
            return d->date();
        if (!(d->displayedSections() & QDateTimeEdit::DateSections_Mask))
            return d->time();
        return d->dateTime();
    }
    // Tested after every button class, so a single bound radio button reads as a flag, while a
    // container of radio buttons reads as the value of its checked button.
    if (isRadioGroup(w)) {
        for (const QRadioButton *b : radioButtons(w))
            if (b->isChecked())
                return radioValue(b);
        return QVariant();
    }
    if (userProperty(w).isValid())
        return userProperty(w).read(w);
    return QVariant();
}

// Converts a control's value into what a field of the given type stores. Invalid or null input,
// empty number text, unparsable numbers and invalid dates all become a null QVariant, so the field
// is cleared.
QVariant ColumnBinding::toFieldValue(const QVariant &value, FieldType type)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        // A check box bound to a text column stores "1" or "0".
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        return value.toString();
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Currency: {
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? 1 : 0;
        // Commas are dropped as thousands separators. Example: " 1,234.5 " becomes "1234.5", which
        // is stored as 1234.5 for Float or Currency and rounded to 1235 for Integer.
        QString text = value.toString().trimmed();
        text.remove(QLatin1Char(','));
        if (text.isEmpty())
            return QVariant();
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (!ok)
            return QVariant();
        if (type == FieldType::Integer)
            return qint64(qRound64(d));
        return d;
    }
    case FieldType::Boolean:
        // Text counts as true only when it is "1", "true" in any case, or the fixed text of the
        // third comparison; any other text is false.
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed().toLower();
            return t == QLatin1String("1") || t == QLatin1String("true") || t == QStringLiteral("是");
        }
        return value.toBool();
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Time: {
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            // Text is read first as an ISO date-time and, failing that, as an ISO date at
            // midnight; if both fail the field gets null.
            QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
            if (!dt.isValid())
                dt = QDateTime(QDate::fromString(t, Qt::ISODate), QTime(0, 0));
            return dt.isValid() ? QVariant(dt) : QVariant();
        }
        // Native date, time or date-time values pass through unchanged when valid.
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().isValid() ? value : QVariant();
        return value.toDateTime().isValid() || value.toTime().isValid() ? value : QVariant();
    }
    // Binary content passes through as it is.
    case FieldType::Blob:
        return value;
    }
    return value;
}

// The text form is prepared first and used by every text-based branch, while check boxes, spin
// boxes and date editors use the value itself. Example: a DateTime field gives text in "yyyy-MM-dd
// HH:mm:ss" form, and a Currency field gives the digits from numberText().
void ColumnBinding::setControlValue(QWidget *w, const QVariant &value, FieldType type)
{
    const bool isNull = !value.isValid() || value.isNull();
    QString text;
    if (!isNull) {
        if (type == FieldType::Integer || type == FieldType::Float || type == FieldType::Currency)
            text = numberText(value, type);
        else if (type == FieldType::Date)
            text = value.toDate().toString(Qt::ISODate);
        else if (type == FieldType::DateTime)
            text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        else
            text = value.toString();
    }
    // The custom date editor takes a null date-time as its empty state.
    if (auto *d = qobject_cast<TDateTimeEdit *>(w)) {
        d->SetValue(isNull ? QDateTime() : value.toDateTime());
        return;
    }
    if (auto *t = qobject_cast<TTreeComboBox *>(w)) {
        t->SetText(text);
        return;
    }
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(text);
        // Puts the cursor at the start, so a text longer than the box shows its beginning.
        e->setCursorPosition(0);
    } else if (auto *e = qobject_cast<QTextEdit *>(w)) {
        e->setPlainText(text);
    } else if (auto *e = qobject_cast<QPlainTextEdit *>(w)) {
        e->setPlainText(text);
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        const int index = c->findText(text);
        // A text found in the list selects its item. A text not found in a non-editable combo sets
        // index -1, which leaves it blank, while an editable combo shows the text as typed.
        if (index >= 0 || !c->isEditable())
            c->setCurrentIndex(index);
        else
            c->setEditText(text);
    } else if (auto *c = qobject_cast<QCheckBox *>(w)) {
        // Uses the Boolean field rules: a string "1" or "true", or a nonzero number, checks the
        // box, and null unchecks it.
        c->setChecked(!isNull && toFieldValue(value, FieldType::Boolean).toBool());
    } else if (auto *r = qobject_cast<QRadioButton *>(w)) {
        r->setChecked(!isNull && toFieldValue(value, FieldType::Boolean).toBool());
    } else if (auto *s = qobject_cast<QSpinBox *>(w)) {
        // Null shows as zero; the spin box itself holds the value within its range.
        s->setValue(isNull ? 0 : int(value.toLongLong()));
    } else if (auto *s = qobject_cast<QDoubleSpinBox *>(w)) {
        s->setValue(isNull ? 0.0 : value.toDouble());
    } else if (auto *d = qobject_cast<QDateTimeEdit *>(w)) {
        // A null or invalid value shows the special text by going to the minimum, which
        // controlValue() reads back as null. Without special text there is no empty look, so
        // today's date is shown, and a later read returns that date.
        if (isNull || !value.toDateTime().isValid()) {
            if (!d->specialValueText().isEmpty())
                d->setDateTime(d->minimumDateTime());
            else
                d->setDate(QDate::currentDate());
        } else {
            d->setDateTime(value.toDateTime());
        }
    } else if (isRadioGroup(w)) {
        // The button whose value equals the prepared text is checked. For number columns that text
        // comes from numberText(), so a button value "2" matches a stored 2.0.
        for (QRadioButton *b : radioButtons(w))
            b->setChecked(!isNull && radioValue(b) == text);
        if (isNull || text.isEmpty()) {
            // Exclusive buttons cannot all be unchecked without lifting exclusivity for a moment.
            for (QRadioButton *b : radioButtons(w)) {
                b->setAutoExclusive(false);
                b->setChecked(false);
                b->setAutoExclusive(true);
            }
        }
    } else if (userProperty(w).isValid()) {
        // Other widgets receive the raw value, or an empty QVariant for null, through their USER
        // property.
        userProperty(w).write(w, isNull ? QVariant() : value);
    }
}

void ColumnBinding::clearControl(QWidget *w)
{
    // The type only shapes the text of a non-null value, so String is enough to clear any control.
    setControlValue(w, QVariant(), FieldType::String);
}

void ColumnBinding::setControlReadOnly(QWidget *w, bool readOnly)
{
    // Text and spin-box controls, date editors included, are made read-only; every other control
    // is disabled instead.
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setReadOnly(readOnly);
    else if (auto *e = qobject_cast<QTextEdit *>(w))
        e->setReadOnly(readOnly);
    else if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        e->setReadOnly(readOnly);
    else if (auto *s = qobject_cast<QAbstractSpinBox *>(w))
        s->setReadOnly(readOnly);
    else
        w->setEnabled(!readOnly);
}

void ColumnBinding::readRecord(QWidget *root, const DataSet &dataSet)
{
    // An empty data set in Browse state has no current record, so every control is cleared. In any
    // other state the fields' values are shown even on an empty data set.
    const bool empty = dataSet.IsEmpty() && dataSet.State() == DataSetState::Browse;
    for (const Binding &b : bindings(root, &dataSet)) {
        const Field *field = dataSet.FindField(b.column);
        // A widget bound through the column property to a name the data set lacks is skipped.
        if (!field)
            continue;
        setControlValue(b.widget, empty ? QVariant() : field->Value(), field->DataType());
    }
}

void ColumnBinding::writeRecord(QWidget *root, DataSet &dataSet)
{
    for (const Binding &b : bindings(root, &dataSet)) {
        Field *field = dataSet.FindField(b.column);
        // Fields marked autoValue are never written from a control.
        if (!field || field->Def().autoValue)
            continue;
        field->SetValue(toFieldValue(controlValue(b.widget), field->DataType()));
    }
}

void ColumnBinding::clearControls(QWidget *root, const DataSet *dataSet)
{
    for (const Binding &b : bindings(root, dataSet))
        clearControl(b.widget);
}

void ColumnBinding::setReadOnly(QWidget *root, bool readOnly, const DataSet *dataSet)
{
    for (const Binding &b : bindings(root, dataSet))
        setControlReadOnly(b.widget, readOnly);
}

// Splits text at separator over the columns in order, and the last column gets the remainder.
// Example with columns a, b, c and separator "/": "x/y/z/w" gives a = "x", b = "y", c = "z/w".
// With two or more columns and no separator in the text, the first column gets an empty string and
// the second gets the whole text. Columns with no part get an empty string converted to their
// type.
void ColumnBinding::SaveMultiData(DataSet &dataSet, const QStringList &columns, const QString &separator,
                                  const QString &text)
{
    if (columns.isEmpty())
        return;
    QStringList parts;
    if (columns.size() == 1) {
        parts << text;
    } else if (!text.contains(separator)) {
        parts << QString() << text;
    } else {
        QString rest = text;
        for (int i = 0; i < columns.size() - 1; ++i) {
            const int at = rest.indexOf(separator);
            if (at < 0)
                break;
            parts << rest.left(at);
            rest = rest.mid(at + separator.size());
        }
        parts << rest;
    }
    for (int i = 0; i < columns.size(); ++i) {
        Field &field = dataSet.FieldByName(columns.at(i));
        field.SetValue(toFieldValue(i < parts.size() ? parts.at(i) : QString(), field.DataType()));
    }
}

} // namespace tavro
