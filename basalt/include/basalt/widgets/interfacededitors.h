#pragma once

#include "basalt/uiexport.h"
#include "basalt/widgets/editinterface.h"

class QComboBox;
class QLineEdit;

namespace tavro {

class TDateTimeEdit;
class TKELSuperEdit;

// The framework's four editors. Each makes its caption label and input control as children of
// the parent given (the dialog's scroll panel), with the hint as the control's text hint
// (placeholder) and as its "column" property. Enabling and focusing act on the control
// (the base's SetEnabled and SetFocus over GetControl).

// What the four share: the label, the control and the naming of both ("LB_"+name and the
// control's prefix + name).
class BASALT_EXPORT TLabelledEditor : public TEditInterface {
public:
    QLabel *GetLabel() override { return m_label; }
    QWidget *GetControl() override { return m_control; }
    void SetControlName(const QString &name) override;

protected:
    TLabelledEditor(QWidget *parent, QWidget *control, const QString &hint, const QString &prefix);

private:
    QLabel *m_label;
    QWidget *m_control;
    QString m_prefix;
};

// A plain edit ("EDT_"+name); its control type reads "描述".
class BASALT_EXPORT TInterfacedEditor : public TLabelledEditor {
public:
    TInterfacedEditor(const QString &hint, QWidget *parent);
    void SetFieldSize(int size) override;
    void SetValue(const QString &value) override;
    QString GetValue() override;
    QString GetControlType() override;
    QLineEdit *edit() const { return m_edit; }

private:
    QLineEdit *m_edit;
};

// A combo box ("COMBO_"+name), editable unless made a drop-down list (pick-only): then
// SetValue selects the item equal to the text, or none.
class BASALT_EXPORT TInterfacedCombobox : public TLabelledEditor {
public:
    TInterfacedCombobox(const QString &hint, QWidget *parent);
    void SetFieldSize(int size) override;
    void SetValue(const QString &value) override;
    QString GetValue() override;
    QComboBox *combo() const { return m_combo; }

private:
    QComboBox *m_combo;
};

// A date/time edit ("DTP_"+name) with "今天" and "清除". The editor's format (SetFormat) is
// the edit's display format; a format with only time sections makes it a time edit.
//
// SetValue: empty text empties the edit; with the format "YYYY-MM" (any case) the text plus
// "-01" is read as a date; otherwise the text is read as a date-time ("24:00" as 23:59, a time
// alone on today's date). Text that does not read leaves the edit as it was.
// GetValue: the value in the display format; empty when empty.
class BASALT_EXPORT TInterfacedDateTimeEdit : public TLabelledEditor {
public:
    TInterfacedDateTimeEdit(const QString &hint, QWidget *parent);
    void SetValue(const QString &value) override;
    QString GetValue() override;
    TDateTimeEdit *edit() const { return m_edit; }

protected:
    void FormatChanged() override;

private:
    TDateTimeEdit *m_edit;
};

// The lookup edit ("SEDT_"+name). As the stored definitions expect, SetValue chooses the
// control's first item whatever the text, and GetValue answers an empty text.
class BASALT_EXPORT TInterfacedSuperEdit : public TLabelledEditor {
public:
    TInterfacedSuperEdit(const QString &hint, QWidget *parent);
    void SetValue(const QString &value) override;
    QString GetValue() override;
    TKELSuperEdit *edit() const { return m_edit; }

private:
    TKELSuperEdit *m_edit;
};

} // namespace tavro
