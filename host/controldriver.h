#pragma once

#include <QString>

class QObject;
class QWidget;

namespace tavro {

// Drives a form's controls by objectName the way a person would, for the batch runner. Each
// operation returns false with a Chinese reason in error when the control cannot do it.
class ControlDriver {
public:
    // The widget (or else QAction) named name among form and its children; null when none.
    static QObject *find(QWidget *form, const QString &name);

    // Puts value into the control: an edit's text, a memo's lines (a literal "\n" separates
    // them), a combo box's item (by text, or by the code before "|"), a check box's state
    // (true/false, 1/0, yes/no), a date "yyyy-MM-dd[ HH:mm[:ss]]" or time, a list box's lines,
    // a spin box's number; any other control through its user property.
    static bool setValue(QObject *control, const QString &value, QString &error);
    // Clicks a button or triggers an action; on an edit with a button presses its button
    // (see basalt/applinkform.h for the convention).
    static bool click(QObject *control, QString &error);
    // The control's current text: caption, edit text, memo or list lines joined by a literal
    // "\n", a combo box's current text.
    static QString text(QObject *control);
    // "enabled", "visible" (as it would be when form is shown) or "checked".
    static bool state(QObject *control, QWidget *form, const QString &which, bool &value, QString &error);
};

} // namespace tavro
