/*
 * Builds the About dialog: the application icon at the top left, a block of selectable text beside
 * it, and a single OK button that accepts. The static text() composes that block from the program
 * name and application version, the given database text, and then one line per loaded module with
 * its trimmed description and version. A placeholder line is shown when no module is loaded.
 */
#include "aboutdialog.h"
#include "tavroapplication.h"

#include "basalt/moduleloader.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavro {

AboutDialog::AboutDialog(const ModuleLoader &modules, const QString &databaseText, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("关于"));
    auto *icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    auto *label = new QLabel(text(modules, databaseText), this);
    label->setObjectName(QStringLiteral("LabelAbout"));
    // The text can be selected and copied with the mouse but not edited.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

QString AboutDialog::text(const ModuleLoader &modules, const QString &databaseText)
{
    // The empty third element becomes a blank line once the list is joined with '\n', separating
    // the header from the module list.
    QStringList lines{QStringLiteral("%1 版本 %2").arg(QString::fromUtf8(ProgramName), QCoreApplication::applicationVersion()),
                      QStringLiteral("数据库: %1").arg(databaseText), QString(), QStringLiteral("已加载的模块:")};
    for (const auto &module : modules.modules())
        lines.append(QStringLiteral("  %1  %2").arg(module->description.trimmed(), module->version));
    // The placeholder is added only when there are no modules, so it never appears next to real
    // module lines.
    if (modules.modules().empty())
        lines.append(QStringLiteral("  （无）"));
    return lines.join(QLatin1Char('\n'));
}

} // namespace tavro
