#pragma once

#include "basalt/messages.h"
#include "basalt/uiexport.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace tavro {

// Every message box, question, file dialog, modal run and window showing of the client goes
// through the one installed Dialogs object, so the batch runner and tests can answer them
// without a person. No form calls QMessageBox or QFileDialog itself.
//
// Results of the questions are QMessageBox::StandardButton values (Yes, No, Cancel). The
// installed object is also the core's Messages object.
class BASALT_EXPORT Dialogs : public Messages {
public:
    ~Dialogs() override;

    // The installed object. When none was installed, the first call installs the desktop one,
    // or the batch one when the platform has no screen (offscreen/minimal), so nothing waits.
    static Dialogs &instance();
    // Takes ownership and replaces (and deletes) the previous one. Also publishes the QObject
    // "tavroDialogs" on the application object through which frame code shows its messages.
    static void install(Dialogs *dialogs);

    // An empty result (or list) means the user cancelled.
    virtual QString getOpenFileName(const QString &caption, const QString &dir = QString(),
                                    const QString &filter = QString()) = 0;
    virtual QStringList getOpenFileNames(const QString &caption, const QString &dir = QString(),
                                         const QString &filter = QString()) = 0;
    virtual QString getSaveFileName(const QString &caption, const QString &dir = QString(),
                                    const QString &filter = QString()) = 0;
    virtual QString getExistingDirectory(const QString &caption, const QString &dir = QString()) = 0;

    // Runs a modal dialog and returns its result (QDialog::Accepted / Rejected). The batch
    // implementation prints "dialog: CAPTION", lets its modal driver work the dialog's controls
    // and confirms it through accept() without showing when the driver left it open.
    virtual int execModal(QDialog &dialog) = 0;

    // Shows a non-modal form window. The desktop puts it in the main window when one has taken
    // the role (setWindowHost) and raises it; the batch runner "shows" it with
    // Qt::WA_DontShowOnScreen so show events run but nothing reaches a screen.
    virtual void showWindow(QWidget &window) = 0;
};

// Message boxes and file dialogs over Qt, with Chinese buttons ("确定", "是", "否", "取消").
class BASALT_EXPORT DesktopDialogs : public Dialogs {
public:
    void information(const QString &text) override;
    void warning(const QString &text) override;
    void warningTitled(const QString &title, const QString &text) override;
    void error(const QString &text) override;
    bool question(const QString &text) override;
    bool warningQuestion(const QString &title, const QString &text) override;
    int questionYesNoCancel(const QString &text) override;
    QString getOpenFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QStringList getOpenFileNames(const QString &caption, const QString &dir, const QString &filter) override;
    QString getSaveFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QString getExistingDirectory(const QString &caption, const QString &dir) override;
    int execModal(QDialog &dialog) override;
    void showWindow(QWidget &window) override;
    bool isBatch() const override { return false; }

    // The main window places form windows itself (tabs, MDI); without a host they are top-level.
    void setWindowHost(std::function<void(QWidget &)> host) { m_windowHost = std::move(host); }

private:
    std::function<void(QWidget &)> m_windowHost;
};

// Answers from queues and one line per message on standard output (flushed at once):
// "info: TEXT", "warning: TEXT", "error: TEXT", "question: TEXT", "dialog: CAPTION". Line breaks
// inside a text are written as a literal "\n" so each message stays one line.
class BASALT_EXPORT BatchDialogs : public Dialogs {
public:
    enum Answer { Yes, No, Cancel };

    void information(const QString &text) override;
    void warning(const QString &text) override;
    void error(const QString &text) override;
    // Takes the next queued answer; No when the queue is empty.
    bool question(const QString &text) override;
    // Takes the next queued answer; Cancel when the queue is empty, so nothing is decided
    // that nobody asked for.
    int questionYesNoCancel(const QString &text) override;
    // File dialogs take the next queued file name; an empty queue cancels. getOpenFileNames
    // takes one queued name as a one-element list.
    QString getOpenFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QStringList getOpenFileNames(const QString &caption, const QString &dir, const QString &filter) override;
    QString getSaveFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QString getExistingDirectory(const QString &caption, const QString &dir) override;
    int execModal(QDialog &dialog) override;
    void showWindow(QWidget &window) override;
    bool isBatch() const override { return true; }

    void addAnswer(Answer answer) { m_answers.append(answer); }
    void addFile(const QString &path) { m_files.append(path); }
    // Every line written so far, without the line ends (handy for in-process tests).
    const QStringList &lines() const { return m_lines; }
    void clearLines() { m_lines.clear(); }
    // Calls of error(): the batch runner's exit status depends on it.
    int errorCount() const { return m_errorCount; }
    // Set false to keep lines in memory only.
    void setEcho(bool echo) { m_echo = echo; }
    // Called with a modal dialog once it is shown off screen, before the default confirmation:
    // the batch runner applies its next steps to the dialog's controls there. A dialog that the
    // driver closed keeps the result it closed with; one still open is confirmed as before.
    void setModalDriver(std::function<void(QDialog &)> driver) { m_modalDriver = std::move(driver); }

private:
    void emitLine(const QString &kind, const QString &text);
    QString takeFile();

    QList<Answer> m_answers;
    QStringList m_files;
    QStringList m_lines;
    int m_errorCount = 0;
    bool m_echo = true;
    std::function<void(QDialog &)> m_modalDriver;
};

} // namespace tavro
