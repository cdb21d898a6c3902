/*
 * Sets up the client's look and its toolbar actions. Style::apply installs the Fusion style, a
 * fixed palette, a font that puts installed CJK faces first, a style sheet and an event filter
 * that re-polishes a widget whenever its read-only state changes. The kActions table maps each
 * toolbar action to an icon name and a caption. iconName, caption, objectName and shortcuts read
 * that table or switch on the action, and makeAction puts all of it into one QAction. fitToScreen
 * shrinks a window to its screen's free area and centres it over its parent window, or over the
 * screen when it has none.
 */
#include "basalt/style.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <QWidget>

namespace tavro {

namespace {

// One row of kActions; name gives both the icon file and the control name, so "new" gives the icon
// "new" and the object name "BtnNew".
struct ActionInfo {
    Style::Action action;
    const char *name;     // icon file and the suffix of the control name
    const char *caption;  // UTF-8
};

// Captions are the words the forms' toolbars have always shown.
const ActionInfo kActions[] = {
    {Style::Action::New, "new", "新增"},         {Style::Action::Edit, "edit", "修改"},
    {Style::Action::Save, "save", "保存"},       {Style::Action::Delete, "delete", "删除"},
    {Style::Action::Cancel, "cancel", "取消"},   {Style::Action::Copy, "copy", "复制"},
    {Style::Action::Print, "print", "打印"},     {Style::Action::Setup, "setup", "设置"},
    {Style::Action::Previous, "previous", "上一条"}, {Style::Action::Next, "next", "下一条"},
    {Style::Action::Refresh, "refresh", "刷新"}, {Style::Action::Find, "find", "查找"},
    {Style::Action::Export, "export", "导出"},   {Style::Action::Import, "import", "导入"},
    {Style::Action::Rights, "rights", "权限"},   {Style::Action::Sign, "sign", "审核"},
    {Style::Action::Close, "close", "关闭"},
};

// Linear search; an action with no row in kActions falls back to the first row, so it would get
// New's icon and caption.
const ActionInfo &info(Style::Action action)
{
    for (const ActionInfo &i : kActions) {
        if (i.action == action)
            return i;
    }
    return kActions[0];
}

// Starts from a default-constructed palette. The setColor calls without a group set every colour
// group, so the Disabled overrides must come after them or they would be overwritten.
QPalette clientPalette()
{
    QPalette p;
    const QColor window(0xf3, 0xf5, 0xf8);
    const QColor base(Qt::white);
    const QColor text(0x20, 0x24, 0x2a);
    const QColor highlight(0x2f, 0x6f, 0xb3);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0xf0, 0xf4, 0xfa));
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xfb, 0xe6));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x9a, 0xa0, 0xa8));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0xe9, 0xed, 0xf2));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, highlight);
    // Read-only and disabled fields must stay readable: grey text on the window colour.
    const QColor disabledText(0x8a, 0x90, 0x98);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    return p;
}

// Grid headers, toolbars and status lines; fields that show but do not take input on the window's
// grey instead of the white of a field to type in. Everything else stays plain Fusion.
const char kStyleSheet[] = R"(
QToolBar { background: #e6ebf2; border-bottom: 1px solid #c5ccd6; spacing: 2px; padding: 2px; }
QToolBar QToolButton { padding: 2px 6px; border-radius: 3px; }
QToolBar QToolButton:hover { background: #d2def0; }
QToolBar QToolButton:pressed { background: #bccfea; }
QHeaderView::section { background: #e6ebf2; border: none; border-right: 1px solid #c5ccd6;
                       border-bottom: 1px solid #c5ccd6; padding: 3px 4px; }
QTableView { gridline-color: #dde2e9; selection-background-color: #2f6fb3; }
QStatusBar { background: #e6ebf2; border-top: 1px solid #c5ccd6; }
QLineEdit:read-only, QTextEdit[readOnly="true"], QPlainTextEdit[readOnly="true"],
QAbstractSpinBox[readOnly="true"] { background: #eef1f5; color: #3c4550; }
)";

// Style sheets match [readOnly="true"] when a widget is polished; memos switch between view and
// edit after that, so they are polished again whenever the switch happens.
class ReadOnlyRepolish : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on the application, so it sees the events of every object; it returns false so
    // each event still reaches its own target.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // isWidgetType makes the static_cast below valid.
        if (event->type() == QEvent::ReadOnlyChange && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            // Unpolish then polish makes the style sheet check its [readOnly="true"] selectors
            // again; update repaints with the new colours.
            widget->style()->unpolish(widget);
            widget->style()->polish(widget);
            widget->update();
        }
        return false;
    }
};

} // namespace

// Returns only the preferred faces that are installed, in the preferred list's order rather than
// the database's; an installed name is matched without case but returned as spelled here; the list
// is empty when none is installed.
QStringList Style::cjkFamilies()
{
    static const char *const preferred[] = {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Microsoft YaHei",
                                            "Source Han Sans SC", "SimSun", "WenQuanYi Zen Hei"};
    const QStringList installed = QFontDatabase::families();
    QStringList found;
    for (const char *family : preferred) {
        const QString name = QString::fromLatin1(family);
        if (installed.contains(name, Qt::CaseInsensitive))
            found << name;
    }
    return found;
}

// For example, with Noto Sans CJK SC installed and a system face of "DejaVu Sans", the families
// become Noto Sans CJK SC then DejaVu Sans. The point size of 9 replaces the system font's size.
QFont Style::font()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    QStringList families = cjkFamilies();
    // Latin text keeps the platform face where no CJK face is installed; Qt's own fallback
    // then still finds any font that has the glyphs.
    families << f.families();
    // removeDuplicates keeps the first occurrence, so a CJK face that is also the system face
    // stays at the front.
    families.removeDuplicates();
    f.setFamilies(families);
    f.setPointSize(9);
    return f;
}

// Call once on the application. The event filter is parented to the application, so it is freed
// along with it.
void Style::apply(QApplication &app)
{
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setPalette(clientPalette());
    app.setFont(font());
    app.setStyleSheet(QString::fromLatin1(kStyleSheet));
    app.installEventFilter(new ReadOnlyRepolish(&app));
}

// Uses the screen of the parent's top-level window when there is a parent. With a free area of
// 1920x1040 the room is 1904x1000, so a 2000x900 window becomes 1904x900 and a smaller window
// keeps its size.
void Style::fitToScreen(QWidget &window)
{
    QWidget *parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    QScreen *screen = parent ? parent->screen() : window.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Leave room for the window frame, which the geometry does not include.
    const QSize room(area.width() - 16, area.height() - 40);
    window.resize(window.size().boundedTo(room));
    const QRect around = parent ? parent->frameGeometry() : area;
    QRect frame(QPoint(), window.size());
    frame.moveCenter(around.center());
    // qMax keeps qBound's upper limit at or above its lower one. With the area's left at 0, its
    // right at 1919 and a frame width of 1904, the left edge is held between 0 and 15.
    frame.moveLeft(qBound(area.left(), frame.left(), qMax(area.left(), area.right() - frame.width())));
    // The top is clamped the same way, but the bottom must stay a further 24 pixels above the free
    // area's bottom edge.
    frame.moveTop(qBound(area.top(), frame.top(), qMax(area.top(), area.bottom() - frame.height() - 24)));
    window.move(frame.topLeft());
}

// Names are lowercased to form the resource path. An empty name, or one with no matching resource,
// gives a null QIcon.
QIcon Style::icon(const QString &name)
{
    const QString path = QStringLiteral(":/tavro/icons/%1.svg").arg(name.toLower());
    if (name.isEmpty() || !QFile::exists(path))
        return {};
    return QIcon(path);
}

QString Style::iconName(Action action)
{
    return QString::fromLatin1(info(action).name);
}

QString Style::caption(Action action)
{
    return QString::fromUtf8(info(action).caption);
}

// Upper-cases the first letter of the icon name, so "delete" becomes "BtnDelete". The name must
// not be empty, which holds for every row of kActions.
QString Style::objectName(Action action)
{
    QString name = iconName(action);
    name[0] = name[0].toUpper();
    return QStringLiteral("Btn") + name;
}

// Only the first sequence is returned, so Delete gives Ctrl+D here and not Del.
QKeySequence Style::shortcut(Action action)
{
    const QList<QKeySequence> all = shortcuts(action);
    return all.isEmpty() ? QKeySequence() : all.first();
}

// Cancel, Copy, Setup, Export, Import, Rights and Sign fall to the default case and get no
// shortcut.
QList<QKeySequence> Style::shortcuts(Action action)
{
    switch (action) {
    case Action::New: return {QKeySequence(Qt::CTRL | Qt::Key_N)};
    case Action::Edit: return {QKeySequence(Qt::CTRL | Qt::Key_E)};
    case Action::Save: return {QKeySequence(Qt::CTRL | Qt::Key_S)};
    // Del reaches the action only where no edit field claims the key for itself.
    case Action::Delete: return {QKeySequence(Qt::CTRL | Qt::Key_D), QKeySequence(Qt::Key_Delete)};
    case Action::Print: return {QKeySequence(Qt::CTRL | Qt::Key_P)};
    case Action::Previous: return {QKeySequence(Qt::CTRL | Qt::Key_PageUp)};
    case Action::Next: return {QKeySequence(Qt::CTRL | Qt::Key_PageDown)};
    case Action::Refresh: return {QKeySequence(Qt::Key_F5)};
    case Action::Find: return {QKeySequence(Qt::CTRL | Qt::Key_F)};
    case Action::Close: return {QKeySequence(Qt::CTRL | Qt::Key_W)};
    default: return {};
    }
}

QAction *Style::makeAction(Action action, QWidget *parent)
{
    return makeAction(iconName(action), caption(action), objectName(action), shortcuts(action), parent);
}

// With WidgetWithChildrenShortcut a shortcut fires only while focus is inside the parent or one of
// its children, which is why the action is added to the parent. The tooltip reads, for example,
// "caption (Ctrl+S)". With a null parent the action is not added to any widget and the caller owns
// it.
QAction *Style::makeAction(const QString &iconName, const QString &caption, const QString &objectName,
                           const QList<QKeySequence> &shortcuts, QWidget *parent)
{
    auto *a = new QAction(icon(iconName), caption, parent);
    a->setObjectName(objectName);
    a->setShortcuts(shortcuts);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    a->setToolTip(shortcuts.isEmpty()
                      ? caption
                      : QStringLiteral("%1 (%2)").arg(caption, shortcuts.first().toString(QKeySequence::NativeText)));
    if (parent)
        parent->addAction(a);
    return a;
}

// The bar cannot be moved or floated, and it shows 24-pixel icons with their text below.
QToolBar *Style::makeToolBar(QWidget *parent, const QString &objectName)
{
    auto *bar = new QToolBar(parent);
    bar->setObjectName(objectName);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(24, 24));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return bar;
}

} // namespace tavro
