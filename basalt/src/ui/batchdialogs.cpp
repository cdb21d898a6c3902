#include "basalt/dialogs.h"
#include "basalt/batchecho.h"

#include <QMessageBox>
#include <QWidget>


namespace tavro {

void BatchDialogs::emitLine(const QString &kind, const QString &text)
{
    QString flat = text;
    // "\r\n" is replaced first so it becomes a single escape: "a\r\nb" gives "a\nb" written as a
    // backslash and an n, keeping each message on one line.
    flat.replace(QLatin1String("\r\n"), QLatin1String("\\n")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    const QString line = kind + QLatin1String(": ") + flat;
    m_lines.append(line);
    if (m_echo)
        detail::echoLine(line);
}

QString BatchDialogs::takeFile()
{
    return m_files.isEmpty() ? QString() : m_files.takeFirst();
}

void BatchDialogs::information(const QString &text)
{
    emitLine(QStringLiteral("info"), text);
}

void BatchDialogs::warning(const QString &text)
{
    emitLine(QStringLiteral("warning"), text);
}

void BatchDialogs::error(const QString &text)
{
    ++m_errorCount;
    emitLine(QStringLiteral("error"), text);
}

bool BatchDialogs::question(const QString &text)
{
    emitLine(QStringLiteral("question"), text);
    // With no queued answer, or an answer of No or Cancel, the result is false.
    return !m_answers.isEmpty() && m_answers.takeFirst() == Yes;
}

int BatchDialogs::questionYesNoCancel(const QString &text)
{
    emitLine(QStringLiteral("question"), text);
    // An empty answer queue gives Cancel, just like a Cancel answer.
    if (m_answers.isEmpty())
        return QMessageBox::Cancel;
    switch (m_answers.takeFirst()) {
    case Yes:
        return QMessageBox::Yes;
    case No:
        return QMessageBox::No;
    case Cancel:
        break;
    }
    return QMessageBox::Cancel;
}

QString BatchDialogs::getOpenFileName(const QString &, const QString &, const QString &)
{
    return takeFile();
}

QStringList BatchDialogs::getOpenFileNames(const QString &, const QString &, const QString &)
{
    // Gives at most one file for each call, because it takes one queued path.
    const QString file = takeFile();
    return file.isEmpty() ? QStringList() : QStringList{file};
}

QString BatchDialogs::getSaveFileName(const QString &, const QString &, const QString &)
{
    return takeFile();
}

QString BatchDialogs::getExistingDirectory(const QString &, const QString &)
{
    return takeFile();
}

int BatchDialogs::execModal(QDialog &dialog)
{
    emitLine(QStringLiteral("dialog"), dialog.windowTitle());
    // Shown off screen so the dialog's own show-time set-up runs, then confirmed as a person
    // pressing OK would; a dialog whose accept() refuses stays Rejected.
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    // The driver may fill in or close the dialog; if it closed it, the result it left is returned.
    if (m_modalDriver)
        m_modalDriver(dialog);
    if (!dialog.isVisible())
        return dialog.result();
    // An overridden accept() may refuse and leave the dialog open. It is then hidden and keeps the
    // Rejected result set above.
    dialog.accept();
    if (dialog.isVisible())
        dialog.hide();
    return dialog.result();
}

void BatchDialogs::showWindow(QWidget &window)
{
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
}

} // namespace tavro
