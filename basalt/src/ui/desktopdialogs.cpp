#include "basalt/dialogs.h"
#include "basalt/busycursor.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace tavro {

namespace {

// Room in a title bar beside the title's text: the window icon and the buttons to minimise,
// maximise and close, as common window managers draw them.
constexpr int TitleBarExtra = 160;

int messageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
               QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, QApplication::activeWindow());
    const std::pair<QMessageBox::StandardButton, const char *> captions[] = {
        {QMessageBox::Ok, "确定"}, {QMessageBox::Yes, "是"}, {QMessageBox::No, "否"}, {QMessageBox::Cancel, "取消"}};
    for (const auto &[button, caption] : captions)
        if (QAbstractButton *b = box.button(button))
            b->setText(QString::fromUtf8(caption));
    box.setDefaultButton(defaultButton);
    // Qt sizes a box by its text and allows the title only 50 pixels besides; a window manager's
    // title bar also holds an icon and three buttons, so a short text ("公司未填写") left the title
    // cut to "错...". The spacer row makes room for the whole title bar.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
        const int width = titleFont.horizontalAdvance(title) + TitleBarExtra;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    const AskingCursor asking;
    return box.exec();
}

} // namespace

void DesktopDialogs::information(const QString &text)
{
    messageBox(QMessageBox::Information, QStringLiteral("提示"), text, QMessageBox::Ok, QMessageBox::Ok);
}

void DesktopDialogs::warning(const QString &text)
{
    warningTitled(QStringLiteral("警告"), text);
}

void DesktopDialogs::warningTitled(const QString &title, const QString &text)
{
    messageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void DesktopDialogs::error(const QString &text)
{
    messageBox(QMessageBox::Critical, QStringLiteral("错误"), text, QMessageBox::Ok, QMessageBox::Ok);
}

bool DesktopDialogs::question(const QString &text)
{
    return messageBox(QMessageBox::Question, QStringLiteral("询问"), text, QMessageBox::Yes | QMessageBox::No,
                      QMessageBox::No) == QMessageBox::Yes;
}

bool DesktopDialogs::warningQuestion(const QString &title, const QString &text)
{
    return messageBox(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

int DesktopDialogs::questionYesNoCancel(const QString &text)
{
    return messageBox(QMessageBox::Question, QStringLiteral("询问"), text,
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
}

QString DesktopDialogs::getOpenFileName(const QString &caption, const QString &dir, const QString &filter)
{
    const AskingCursor asking;
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, dir, filter);
}

QStringList DesktopDialogs::getOpenFileNames(const QString &caption, const QString &dir, const QString &filter)
{
    const AskingCursor asking;
    return QFileDialog::getOpenFileNames(QApplication::activeWindow(), caption, dir, filter);
}

QString DesktopDialogs::getSaveFileName(const QString &caption, const QString &dir, const QString &filter)
{
    const AskingCursor asking;
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, dir, filter);
}

QString DesktopDialogs::getExistingDirectory(const QString &caption, const QString &dir)
{
    const AskingCursor asking;
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, dir);
}

int DesktopDialogs::execModal(QDialog &dialog)
{
    const AskingCursor asking;
    return dialog.exec();
}

void DesktopDialogs::showWindow(QWidget &window)
{
    if (m_windowHost) {
        m_windowHost(window);
        return;
    }
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace tavro
