/*
 * Concrete editors that pair a label with one control. Each constructor creates the control and
 * tags it with the hint in a "column" property. SetControlName then names the label and the
 * control with a prefix for each kind. The line-edit and combo editors pass values straight to
 * their controls and cap input length by the field size. The date-time editor converts text to and
 * from TDateTimeEdit and keeps its format in step, while the super edit ignores the given value.
 */
#include "basalt/widgets/interfacededitors.h"

#include "basalt/widgets/datetimeedit.h"
#include "basalt/widgets/kelsuperedit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace tavro {

namespace {

// A size may come negative: its magnitude is the limit. 0 means no limit, not "no input".
int maxLengthFor(int size)
{
    // 20 and -20 both give 20, and 0 gives 32767, QLineEdit's own maximum.
    return size == 0 ? 32767 : qAbs(size);
}

} // namespace

// ---- TLabelledEditor

TLabelledEditor::TLabelledEditor(QWidget *parent, QWidget *control, const QString &hint, const QString &prefix)
    : m_label(new QLabel(parent)), m_control(control), m_prefix(prefix)
{
    control->setProperty("column", hint);
}

void TLabelledEditor::SetControlName(const QString &name)
{
    TEditInterface::SetControlName(name);
    // A name "Code" yields LB_Code for the label and EDT_Code for a line-edit control.
    m_label->setObjectName(QStringLiteral("LB_") + name);
    m_control->setObjectName(m_prefix + name);
}

// ---- TInterfacedEditor

TInterfacedEditor::TInterfacedEditor(const QString &hint, QWidget *parent)
    : TLabelledEditor(parent, new QLineEdit(parent), hint, QStringLiteral("EDT_")),
      m_edit(static_cast<QLineEdit *>(GetControl()))
{
    m_edit->setPlaceholderText(hint);
    // Focusing the line edit selects its text.
    bindEnter(m_edit);
}

void TInterfacedEditor::SetFieldSize(int size)
{
    TEditInterface::SetFieldSize(size);
    m_edit->setMaxLength(maxLengthFor(size));
}

void TInterfacedEditor::SetValue(const QString &value)
{
    m_edit->setText(value);
}

QString TInterfacedEditor::GetValue()
{
    return m_edit->text();
}

QString TInterfacedEditor::GetControlType()
{
    return QStringLiteral("描述");
}

// ---- TInterfacedCombobox

TInterfacedCombobox::TInterfacedCombobox(const QString &hint, QWidget *parent)
    : TLabelledEditor(parent, new QComboBox(parent), hint, QStringLiteral("COMBO_")),
      m_combo(static_cast<QComboBox *>(GetControl()))
{
    m_combo->setEditable(true);
    // Typed text is never added to the combo's items.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setPlaceholderText(hint);
    m_combo->lineEdit()->setPlaceholderText(hint);
    bindEnter(m_combo);
}

void TInterfacedCombobox::SetFieldSize(int size)
{
    TEditInterface::SetFieldSize(size);
    // This is guarded because the line edit exists only while the combo is editable.
    if (m_combo->lineEdit())
        m_combo->lineEdit()->setMaxLength(maxLengthFor(size));
}

void TInterfacedCombobox::SetValue(const QString &value)
{
    // An editable combo takes any text. Otherwise only an item's exact text selects it, and an
    // unknown text gives index -1, which leaves no item chosen.
    if (m_combo->isEditable())
        m_combo->setEditText(value);
    else
        m_combo->setCurrentIndex(m_combo->findText(value, Qt::MatchExactly));
}

QString TInterfacedCombobox::GetValue()
{
    return m_combo->currentText();
}

// ---- TInterfacedDateTimeEdit

TInterfacedDateTimeEdit::TInterfacedDateTimeEdit(const QString &hint, QWidget *parent)
    : TLabelledEditor(parent, new TDateTimeEdit(parent), hint, QStringLiteral("DTP_")),
      m_edit(static_cast<TDateTimeEdit *>(GetControl()))
{
    // The interface starts with the control's own format, so GetFormat and the control agree from
    // the start.
    SetFormat(m_edit->Format());
}

void TInterfacedDateTimeEdit::FormatChanged()
{
    m_edit->SetFormat(GetFormat());
}

void TInterfacedDateTimeEdit::SetValue(const QString &value)
{
    // An empty text empties the field instead of going to the parser, which would fail and leave
    // the old value.
    if (value.isEmpty()) {
        m_edit->Clear();
        return;
    }
    // A year-month format gets a day added before parsing, so "2024-03" becomes "2024-03-01". The
    // test ignores case, so "yyyy-mm" counts too.
    const bool monthOnly = GetFormat().toUpper() == QStringLiteral("YYYY-MM");
    const auto parsed = TDateTimeEdit::parseText(monthOnly ? value + QStringLiteral("-01") : value);
    // Text that does not parse is ignored, and the field keeps its previous value.
    if (parsed)
        m_edit->SetValue(*parsed);
}

QString TInterfacedDateTimeEdit::GetValue()
{
    return m_edit->Text();
}

// ---- TInterfacedSuperEdit

TInterfacedSuperEdit::TInterfacedSuperEdit(const QString &hint, QWidget *parent)
    : TLabelledEditor(parent, new TKELSuperEdit(parent), hint, QStringLiteral("SEDT_")),
      m_edit(static_cast<TKELSuperEdit *>(GetControl()))
{
    m_edit->setPlaceholderText(hint);
}

void TInterfacedSuperEdit::SetValue(const QString &)
{
    // The given text is not used; the edit is always set to item index 0.
    m_edit->SetItemIndex(0);
}

QString TInterfacedSuperEdit::GetValue()
{
    // This always returns empty, whatever the edit shows.
    return {};
}

} // namespace tavro
