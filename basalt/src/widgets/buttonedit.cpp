/*
 * A line edit with a trailing browse button. It emits ButtonClick when the button is clicked or
 * when F4 or Alt+Down is pressed, and only while the field is enabled.
 */
#include "basalt/widgets/buttonedit.h"

#include "basalt/style.h"

#include <QAction>
#include <QKeyEvent>

namespace tavro {

TButtonEdit::TButtonEdit(QWidget *parent) : QLineEdit(parent)
{
    m_button = addAction(Style::icon(QStringLiteral("browse")), QLineEdit::TrailingPosition);
    m_button->setObjectName(QStringLiteral("ActButton"));
    m_button->setToolTip(QStringLiteral("选择 (F4)"));
    connect(m_button, &QAction::triggered, this, [this] {
        if (isEnabled())
            emit ButtonClick();
    });
}

void TButtonEdit::keyPressEvent(QKeyEvent *event)
{
    const bool open = event->key() == Qt::Key_F4
                      || (event->key() == Qt::Key_Down && event->modifiers() & Qt::AltModifier);
    // The key is taken only while the button shows; otherwise F4 and Alt+Down reach the line edit
    // as usual.
    if (open && m_button->isVisible()) {
        m_button->trigger();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TButtonEdit::changeEvent(QEvent *event)
{
    // The button belongs to the field: a disabled field offers no choice either.
    if (event->type() == QEvent::EnabledChange)
        m_button->setEnabled(isEnabled());
    QLineEdit::changeEvent(event);
}

} // namespace tavro
