#pragma once

// The main window's menus as the host tests read them: by the captions a user sees.

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

namespace tavro::test {

// The captions of actions, separators left out.
inline QStringList actionTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (QAction *a : actions)
        if (!a->isSeparator())
            texts.append(a->text());
    return texts;
}

// The menu of the menu bar with this title; null when there is none.
inline QMenu *menuNamed(QMainWindow &window, const QString &title)
{
    for (QAction *a : window.menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

// The entries of that menu; empty when there is no such menu.
inline QStringList menuItems(QMainWindow &window, const QString &title)
{
    QMenu *menu = menuNamed(window, title);
    return menu ? actionTexts(menu->actions()) : QStringList();
}

// The entry of menu with this caption; null when the menu or the entry is missing.
inline QAction *actionNamed(QMenu *menu, const QString &text)
{
    if (menu)
        for (QAction *a : menu->actions())
            if (a->text() == text)
                return a;
    return nullptr;
}

} // namespace tavro::test
