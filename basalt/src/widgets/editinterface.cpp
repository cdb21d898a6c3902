/*
 * Holds the base state of a field editor: a value string, a case-insensitive property list, field
 * maps, a format and a connection. GetLabel and GetControl return null here, so SetEnabled and
 * SetFocus do nothing until a control is supplied. Named properties feed GetValueChoices,
 * GetIDField, GetDescribeField and GetVMatchDictionary. bindEnter attaches a focus filter so that
 * entering the control selects its text through EditEnter; the editor keeps at most one such
 * filter.
 */
#include "basalt/widgets/editinterface.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QWidget>

#include <functional>

namespace tavro {

namespace {

// Lives as a child of the control, so it goes with it; the editor deletes it first when the
// editor goes, so the callback never reaches a dead editor.
class EnterFilter : public QObject {
public:
    EnterFilter(QWidget *control, std::function<void()> onEnter)
        : QObject(control), m_onEnter(std::move(onEnter))
    {
        control->installEventFilter(this);
    }

protected:
    // The filter only notes the focus and never consumes it: the base filter returns false, so the
    // control still receives its FocusIn.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            m_onEnter();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onEnter;
};

// This finds the text part to select. It is the line edit itself, an editable combo's line edit
// (null when the combo is not editable), or the line edit inside a spin box such as a date edit.
QLineEdit *lineEditOf(QObject *control)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit;
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->lineEdit();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(control))
        return spin->findChild<QLineEdit *>();
    return nullptr;
}

} // namespace

TEditInterface::TEditInterface() = default;

TEditInterface::~TEditInterface()
{
    delete m_enterFilter.data();
}

void TEditInterface::bindEnter(QWidget *control)
{
    // Binding a new control first removes the filter from the previous one, so only the latest
    // control reports to this editor.
    delete m_enterFilter.data();
    m_enterFilter = new EnterFilter(control, [this, control] { EditEnter(control); });
}

void TEditInterface::EditEnter(QObject *sender)
{
    if (QLineEdit *edit = lineEditOf(sender)) {
        // Selecting inside the focus event would be undone by the click that gave the focus.
        QMetaObject::invokeMethod(edit, &QLineEdit::selectAll, Qt::QueuedConnection);
    }
}

void TEditInterface::SetFieldSize(int size)
{
    m_fieldSize = size;
}

QLabel *TEditInterface::GetLabel()
{
    return nullptr;
}

QWidget *TEditInterface::GetControl()
{
    return nullptr;
}

void TEditInterface::SetValue(const QString &value)
{
    m_value = value;
}

void TEditInterface::SetProperty(const QString &name, const QVariant &value)
{
    for (auto &p : m_properties) {
        // Names match without regard to case, so "idfield" updates an entry stored as "IDField"
        // and keeps the first spelling. New names are appended in order.
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    }
    m_properties.append({name, value});
}

void TEditInterface::SetControlName(const QString &name)
{
    m_controlName = name;
}

void TEditInterface::SetEnabled(bool enabled)
{
    if (QWidget *control = GetControl())
        control->setEnabled(enabled);
}

void TEditInterface::SetFocus()
{
    if (QWidget *control = GetControl())
        control->setFocus();
}

QString TEditInterface::GetValue()
{
    return m_value;
}

QVariant TEditInterface::GetProperty(const QString &name)
{
    for (const auto &p : m_properties) {
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return p.second;
    }
    return {};
}

void TEditInterface::SetConnection(IConnection *connection)
{
    m_connection = connection;
}

QString TEditInterface::GetControlType()
{
    return {};
}

QStringList TEditInterface::GetValueChoices()
{
    const QVariant v = GetProperty(QStringLiteral("ValueChoices"));
    // A string-list property is returned as it is. Any other value is read as text, split at
    // semicolons and line breaks, trimmed, with blank pieces dropped: "A; B;\n;C " gives A, B and
    // C.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    static const QRegularExpression separators(QStringLiteral("[;\\r\\n]+"));
    QStringList choices;
    for (const QString &c : v.toString().split(separators, Qt::SkipEmptyParts)) {
        if (!c.trimmed().isEmpty())
            choices << c.trimmed();
    }
    return choices;
}

QString TEditInterface::GetIDField()
{
    return GetProperty(QStringLiteral("IDField")).toString();
}

QString TEditInterface::GetDescribeField()
{
    return GetProperty(QStringLiteral("DescribeField")).toString();
}

QString TEditInterface::GetVMatchDictionary()
{
    return GetProperty(QStringLiteral("VMatchDictionary")).toString();
}

int TEditInterface::GetFmCount()
{
    return int(m_fieldMaps.size());
}

QString TEditInterface::GetFieldMapProperty(int index)
{
    // An out-of-range index gives an empty string instead of failing, so callers can loop up to
    // GetFmCount.
    return index >= 0 && index < m_fieldMaps.size() ? m_fieldMaps[index].first : QString();
}

QString TEditInterface::GetFieldMapField(int index)
{
    return index >= 0 && index < m_fieldMaps.size() ? m_fieldMaps[index].second : QString();
}

void TEditInterface::AddFieldMap(const QString &property, const QString &field)
{
    // Duplicates are kept, and maps are read back in the order they were added.
    m_fieldMaps.append({property, field});
}

void TEditInterface::SetFormat(const QString &format)
{
    m_format = format;
    // FormatChanged runs after the new format is stored, so it sees the new value.
    FormatChanged();
}

} // namespace tavro
