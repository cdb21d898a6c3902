/*
 * Drives Qt controls from text commands by testing the control's class with qobject_cast in a
 * fixed order, where the first match wins. Line breaks cross the interface as a literal
 * backslash-n, so every value and result fits on one output line. setValue and click refuse
 * disabled controls first and then act as a user would, emitting the user-edit signals where Qt
 * does not. A control that matches no known class falls back to its Qt user property, which is how
 * CheckTree is read and written.
 */
#include "controldriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

namespace tavro {

namespace {

// These are the two characters backslash and n, not a newline.
const QString LineBreak = QStringLiteral("\\n");

QString joinLines(QString text)
{
    // joinLines and splitLines are inverses: a newline becomes backslash-n on the way out, and
    // backslash-n becomes a newline on the way in.
    return text.replace(QLatin1Char('\n'), LineBreak);
}

QString splitLines(QString text)
{
    return text.replace(LineBreak, QStringLiteral("\n"));
}

bool parseBool(const QString &value, bool &out)
{
    const QString v = value.trimmed().toLower();
    // The value is trimmed and lowercased first, so " TRUE " or "Yes" pass. Any other word is
    // rejected and is never taken as false.
    if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes") || v == QStringLiteral("是")) {
        out = true;
        return true;
    }
    if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no") || v == QStringLiteral("否")) {
        out = false;
        return true;
    }
    return false;
}

QDateTime parseDateTime(const QString &value)
{
    const QString v = value.trimmed();
    // Formats are tried in this order and the first valid parse wins. A bare date gets a time of
    // midnight.
    for (const char *format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(v, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    return QDateTime();
}

QTime parseTime(const QString &value)
{
    for (const char *format : {"HH:mm:ss", "HH:mm"}) {
        const QTime t = QTime::fromString(value.trimmed(), QLatin1String(format));
        if (t.isValid())
            return t;
    }
    return QTime();
}

bool setDateTime(QDateTimeEdit *edit, const QString &value, QString &error)
{
    // An empty value empties the field; the framework's date edit may hold no date at all.
    if (value.trimmed().isEmpty()) {
        edit->clear();
        return true;
    }
    // A time-only edit shows no date sections, so only a time such as "08:30" is accepted there.
    const bool timeOnly = !(edit->displayedSections() & QDateTimeEdit::DateSections_Mask);
    if (timeOnly) {
        const QTime t = parseTime(value);
        if (!t.isValid()) {
            error = QStringLiteral("无效的时间: %1").arg(value);
            return false;
        }
        edit->setTime(t);
        return true;
    }
    const QDateTime dt = parseDateTime(value);
    if (!dt.isValid()) {
        error = QStringLiteral("无效的日期: %1").arg(value);
        return false;
    }
    edit->setDateTime(dt);
    return true;
}

bool setComboText(QComboBox *combo, const QString &value, QString &error)
{
    // An exact text match is tried first. The fallback takes the first item starting with value
    // plus "|", so "01" picks "01|总部".
    int index = combo->findText(value, Qt::MatchExactly);
    // Code-and-name items ("01|总部") may be chosen by their code.
    if (index < 0)
        index = combo->findText(value + QLatin1Char('|'), Qt::MatchStartsWith);
    if (index >= 0) {
        combo->setCurrentIndex(index);
        return true;
    }
    // An editable combo accepts text that matches no item; a fixed one reports an error.
    if (combo->isEditable()) {
        combo->setEditText(value);
        return true;
    }
    error = QStringLiteral("下拉框 %1 没有选项: %2").arg(combo->objectName(), value);
    return false;
}

bool setNumber(QAbstractSpinBox *spin, const QString &value, QString &error)
{
    bool ok = false;
    // Only integer and double spin boxes are handled; setValue clamps the number to the spin box's
    // range. Text such as "1.5" fails toInt and is reported as invalid.
    if (auto *s = qobject_cast<QSpinBox *>(spin)) {
        const int n = value.trimmed().toInt(&ok);
        if (ok)
            s->setValue(n);
    } else if (auto *d = qobject_cast<QDoubleSpinBox *>(spin)) {
        const double n = value.trimmed().toDouble(&ok);
        if (ok)
            d->setValue(n);
    }
    if (!ok)
        error = QStringLiteral("无效的数字: %1").arg(value);
    return ok;
}

// Slot or invokable named by the "buttonClick" property, on the widget or the nearest parent
// that has it.
bool invokeButtonClick(QWidget *widget, const QByteArray &method)
{
    for (QObject *o = widget; o; o = o->parent()) {
        const QMetaObject *meta = o->metaObject();
        // The signature is normalized before lookup; the first object in the parent chain that has
        // the method is invoked directly.
        if (meta->indexOfMethod(QMetaObject::normalizedSignature(method + "()")) >= 0)
            return QMetaObject::invokeMethod(o, method.constData(), Qt::DirectConnection);
    }
    return false;
}

} // namespace

QObject *ControlDriver::find(QWidget *form, const QString &name)
{
    if (!form)
        return nullptr;
    // The form itself may be named, for example to read its title.
    if (form->objectName() == name)
        return form;
    // findChild searches recursively; a widget is preferred over an action with the same name.
    if (QWidget *w = form->findChild<QWidget *>(name))
        return w;
    return form->findChild<QAction *>(name);
}

bool ControlDriver::setValue(QObject *control, const QString &value, QString &error)
{
    if (auto *widget = qobject_cast<QWidget *>(control); widget && !widget->isEnabled()) {
        error = QStringLiteral("控件 %1 不可用").arg(control->objectName());
        return false;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        // setText emits textChanged but not textEdited, so that signal and editingFinished are
        // raised here as for typing.
        edit->setText(value);
        // As after typing and leaving the field.
        emit edit->textEdited(value);
        emit edit->editingFinished();
        return true;
    }
    if (auto *memo = qobject_cast<QTextEdit *>(control)) {
        memo->setPlainText(splitLines(value));
        return true;
    }
    if (auto *memo = qobject_cast<QPlainTextEdit *>(control)) {
        memo->setPlainText(splitLines(value));
        return true;
    }
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return setComboText(combo, value, error);
    // Only checkable buttons take a value; other buttons fall through to the later branches.
    if (auto *button = qobject_cast<QAbstractButton *>(control); button && button->isCheckable()) {
        bool checked = false;
        if (!parseBool(value, checked)) {
            error = QStringLiteral("无效的选择值: %1").arg(value);
            return false;
        }
        button->setChecked(checked);
        return true;
    }
    // QDateTimeEdit is itself a QAbstractSpinBox, so it must be tested before the spin box branch.
    if (auto *dateEdit = qobject_cast<QDateTimeEdit *>(control))
        return setDateTime(dateEdit, value, error);
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(control); spin && (qobject_cast<QSpinBox *>(spin) || qobject_cast<QDoubleSpinBox *>(spin)))
        return setNumber(spin, value, error);
    if (auto *list = qobject_cast<QListWidget *>(control)) {
        // The list is replaced, not added to; an empty value leaves it empty.
        list->clear();
        if (!value.isEmpty())
            list->addItems(value.split(LineBreak));
        return true;
    }
    // The QVariant written must convert to the property's type, otherwise write fails and an error
    // is reported.
    const QMetaProperty user = control->metaObject()->userProperty();
    if (user.isValid() && user.isWritable() && user.write(control, value))
        return true;
    error = QStringLiteral("控件 %1 不能输入").arg(control->objectName());
    return false;
}

bool ControlDriver::click(QObject *control, QString &error)
{
    QWidget *widget = qobject_cast<QWidget *>(control);
    if (widget && !widget->isEnabled()) {
        error = QStringLiteral("控件 %1 不可用").arg(control->objectName());
        return false;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        button->click();
        return true;
    }
    if (auto *action = qobject_cast<QAction *>(control)) {
        // Actions are not widgets, so their enabled state is checked here instead of above.
        if (!action->isEnabled()) {
            error = QStringLiteral("控件 %1 不可用").arg(control->objectName());
            return false;
        }
        action->trigger();
        return true;
    }
    // Only widgets may use the buttonClick property; the method is looked up on the widget or its
    // parents.
    const QVariant handler = control->property("buttonClick");
    if (widget && handler.isValid()) {
        if (invokeButtonClick(widget, handler.toString().toLatin1()))
            return true;
        error = QStringLiteral("控件 %1 的按钮处理函数不存在: %2").arg(control->objectName(), handler.toString());
        return false;
    }
    // A line edit with attached actions, such as an inline button, triggers its first action.
    if (auto *edit = qobject_cast<QLineEdit *>(control); edit && !edit->actions().isEmpty()) {
        edit->actions().constFirst()->trigger();
        return true;
    }
    error = QStringLiteral("控件 %1 不能点击").arg(control->objectName());
    return false;
}

QString ControlDriver::text(QObject *control)
{
    if (auto *label = qobject_cast<QLabel *>(control))
        return joinLines(label->text());
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return joinLines(button->text());
    // A line edit holds a single line, so its text is returned without joining.
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (auto *memo = qobject_cast<QTextEdit *>(control))
        return joinLines(memo->toPlainText());
    if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        return joinLines(memo->toPlainText());
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentText();
    if (auto *list = qobject_cast<QListWidget *>(control)) {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines.append(list->item(i)->text());
        return lines.join(LineBreak);
    }
    // An empty date edit shows a blank placeholder; report it as empty.
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(control))
        return spin->text().trimmed();
    // Actions and group boxes come before the user-property fallback, and a top-level window
    // without a user property reports its title.
    if (auto *action = qobject_cast<QAction *>(control))
        return action->text();
    if (auto *group = qobject_cast<QGroupBox *>(control))
        return group->title();
    const QMetaProperty user = control->metaObject()->userProperty();
    if (user.isValid())
        return joinLines(user.read(control).toString());
    if (auto *widget = qobject_cast<QWidget *>(control); widget && widget->isWindow())
        return widget->windowTitle();
    return QString();
}

bool ControlDriver::state(QObject *control, QWidget *form, const QString &which, bool &value, QString &error)
{
    auto *widget = qobject_cast<QWidget *>(control);
    auto *action = qobject_cast<QAction *>(control);
    if (which == QLatin1String("enabled")) {
        // Relies on control being a widget or an action, as find returns; for a non-widget the
        // action is used.
        value = widget ? widget->isEnabled() : action->isEnabled();
        return true;
    }
    if (which == QLatin1String("visible")) {
        // isVisibleTo answers as if the form were shown, so a hidden form still reports its own
        // controls. The form itself always counts as visible.
        value = widget ? (widget == form || widget->isVisibleTo(form)) : action->isVisible();
        return true;
    }
    if (which == QLatin1String("checked")) {
        if (auto *button = qobject_cast<QAbstractButton *>(control)) {
            value = button->isChecked();
            return true;
        }
        if (auto *group = qobject_cast<QGroupBox *>(control)) {
            value = group->isChecked();
            return true;
        }
        if (action) {
            value = action->isChecked();
            return true;
        }
        error = QStringLiteral("控件 %1 没有选中状态").arg(control->objectName());
        return false;
    }
    // stateSuffix passes only the three known words; this branch covers direct callers.
    error = QStringLiteral("未知的控件属性: %1").arg(which);
    return false;
}

} // namespace tavro
