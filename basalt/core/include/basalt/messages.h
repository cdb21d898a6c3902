#pragma once

#include "basalt/export.h"

#include <QString>

namespace tavro {

// Messages and questions for the user, as the widget-free side of the framework sees them.
// The widget library's Dialogs implements this interface and becomes the installed object as
// soon as it is installed (or first asked for); a program that links only the core gets a
// plain implementation that writes one line per message on standard error and answers No.
class BASALT_CORE_EXPORT Messages {
public:
    // The values of QMessageBox::Yes, No and Cancel, so results compare with either.
    enum Answer { Yes = 0x00004000, No = 0x00010000, Cancel = 0x00400000 };

    virtual ~Messages();

    // The current object: the installed one, else the widget library's default, else the
    // plain stream implementation.
    static Messages &instance();

    virtual void information(const QString &text) = 0;
    virtual void warning(const QString &text) = 0;
    // A warning under a title of the form's own instead of the framework's "警告". Where nothing
    // shows titles (batch lines, standard error) it is the plain warning.
    virtual void warningTitled(const QString &title, const QString &text);
    // The refusal of an input check: the warning titled "错误提示" that every form's checks share.
    void inputError(const QString &text) { warningTitled(QString::fromUtf8(InputErrorTitle), text); }
    static constexpr const char *InputErrorTitle = "错误提示";
    // The framework's error display (see errors.h).
    virtual void error(const QString &text) = 0;
    // Yes/No question; true for Yes.
    virtual bool question(const QString &text) = 0;
    // A Yes/No question about something that cannot be undone (a delete), shown with the warning
    // icon under the form's own title; where nothing shows titles it is the plain question.
    virtual bool warningQuestion(const QString &title, const QString &text);
    // Yes/No/Cancel question; returns Yes, No or Cancel.
    virtual int questionYesNoCancel(const QString &text) = 0;
    // False for the desktop; true when no person is there to answer.
    virtual bool isBatch() const = 0;

    // Makes messages the current object (not owned; it clears itself when destroyed).
    static void setCurrent(Messages *messages);
    // The widget library names the function that makes its default object, so that messages
    // shown before any installation still reach a window when there is a screen.
    using DefaultFactory = Messages &(*)();
    static void setDefaultFactory(DefaultFactory factory);
};

} // namespace tavro
