#pragma once

#include "basalt/uiexport.h"

#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QSize>
#include <QString>

class QAction;
class QApplication;
class QFont;
class QObject;
class QToolBar;
class QWidget;

namespace tavro {

// The one look of the client: every form gets its palette, font, toolbar shape, icons and
// keyboard shortcuts from here, so a list, an editor and a dialog of any module feel alike.
class BASALT_EXPORT Style {
public:
    // The toolbar commands that carry a drawn icon (resource ":/tavro/icons/NAME.svg").
    enum class Action {
        New, Edit, Save, Delete, Cancel, Copy, Print, Setup, Previous, Next,
        Refresh, Find, Export, Import, Rights, Sign, Close
    };

    // Fusion with our palette, the CJK font (see font()) and the toolbar/grid look.
    static void apply(QApplication &app);

    // The preferred Chinese font families that are installed, in order of preference
    // ("WenQuanYi Micro Hei", "Noto Sans CJK SC", "Microsoft YaHei", ...). Empty when none is.
    static QStringList cjkFamilies();
    // The application font: the installed CJK families first, then the platform default family
    // as fallback, 9 points (a 1366x768 screen fits a list with its toolbar and 20 rows).
    static QFont font();

    // Default outer size of a form window and of a dialog; both leave room for the task bar
    // and window frame on a 1366x768 screen.
    static QSize formSize() { return {1100, 620}; }
    static QSize dialogSize() { return {560, 420}; }
    // Clamps the window's size to the available screen area and centres it over its parent
    // (or the screen).
    static void fitToScreen(QWidget &window);

    // Icon by name ("new", "save", ... the lower-case Action names); a null icon for unknown names.
    static QIcon icon(const QString &name);
    static QIcon icon(Action action) { return icon(iconName(action)); }
    static QString iconName(Action action);

    // Chinese caption ("新增", "保存", ...) and default control name ("BtnNew", "BtnSave", ...).
    static QString caption(Action action);
    static QString objectName(Action action);

    // Primary shortcut: New Ctrl+N, Edit Ctrl+E, Save Ctrl+S, Delete Ctrl+D, Print Ctrl+P,
    // Previous Ctrl+PgUp, Next Ctrl+PgDown, Refresh F5, Find Ctrl+F, Close Ctrl+W; empty for the rest.
    static QKeySequence shortcut(Action action);
    // All shortcuts of the action, the primary first (Delete also answers the Del key).
    static QList<QKeySequence> shortcuts(Action action);

    // A toolbar action with the action's icon, caption, objectName, shortcuts and a tooltip that
    // names the shortcut ("保存 (Ctrl+S)"). Shortcuts work anywhere inside the parent widget's
    // window part (Qt::WidgetWithChildrenShortcut), so two open forms do not steal each other's.
    static QAction *makeAction(Action action, QWidget *parent);
    // The same for a command of a form's own: any icon name, caption and name.
    static QAction *makeAction(const QString &iconName, const QString &caption, const QString &objectName,
                               const QList<QKeySequence> &shortcuts, QWidget *parent);

    // A fixed toolbar with text under the icons, in the common size.
    static QToolBar *makeToolBar(QWidget *parent, const QString &objectName = QStringLiteral("ToolBar"));
};

} // namespace tavro
