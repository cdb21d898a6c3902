#pragma once

#include "basalt/dataset.h"
#include "basalt/uiexport.h"

#include <QList>
#include <QString>
#include <QVariant>

class QWidget;

namespace tavro {

// Binds edit controls to the columns of a record. A control names its column in the dynamic
// property "column"; forms carried over from designer files may name it in "TextHint" (edits)
// or "Hint" (memos, date pickers, check boxes, radio buttons), which counts only when the text is
// a field of the record, because those properties also hold plain labels ("部门").
//
// Kinds by value: line edits (text), memos (QTextEdit/QPlainTextEdit, plain text), combo boxes
// (current text), check boxes (Boolean), spin boxes (number), date/date-time/time edits (the
// framework's TDateTimeEdit with its empty state: empty is null), tree drop-downs (their
// "code|name" text), and a radio group: any container carrying the column whose radio buttons
// hold the choices (the button's "value" property, else its caption). Other widgets bind through
// their USER property.
class BASALT_EXPORT ColumnBinding {
public:
    struct Binding {
        QWidget *widget = nullptr;
        QString column;
    };

    // The column a control names, or empty (hints are checked against dataSet when given).
    static QString columnOf(const QWidget *widget, const DataSet *dataSet = nullptr);
    // Every bound control below root (root included), in creation order.
    static QList<Binding> bindings(QWidget *root, const DataSet *dataSet = nullptr);

    // Control value <-> field value, converted by the field's type. Empty texts become null for
    // numbers and dates; numbers accept thousands separators.
    static QVariant controlValue(const QWidget *widget);
    static void setControlValue(QWidget *widget, const QVariant &value, FieldType type);
    static QVariant toFieldValue(const QVariant &controlValue, FieldType type);
    static void clearControl(QWidget *widget);
    static void setControlReadOnly(QWidget *widget, bool readOnly);

    // Fills every bound control from the current record; columns the record lacks are skipped.
    static void readRecord(QWidget *root, const DataSet &dataSet);
    // Writes every bound control into the current record (which must be in edit or insert state,
    // or is put there by the first write).
    static void writeRecord(QWidget *root, DataSet &dataSet);
    static void clearControls(QWidget *root, const DataSet *dataSet = nullptr);
    static void setReadOnly(QWidget *root, bool readOnly, const DataSet *dataSet = nullptr);

    // Splits text at the first separator and writes the parts into the columns in order; the
    // last column takes the rest. A text without separator gives an empty first part and the
    // whole text to the second, as the two-column controls (code|name) expect.
    static void SaveMultiData(DataSet &dataSet, const QStringList &columns, const QString &separator,
                              const QString &text);
};

} // namespace tavro
