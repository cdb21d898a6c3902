#pragma once

#include "basalt/uiexport.h"

#include <QLineEdit>

class QAction;

namespace tavro {

// The framework's edit with a button (user fields, file names, customers): a line edit with a
// "…" button inside its right end. The button, or F4 / Alt+Down in the field, emits
// ButtonClick; the form decides what it opens. The button is the edit's first action, so the
// batch runner's "--click NAME" presses it.
class BASALT_EXPORT TButtonEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TButtonEdit(QWidget *parent = nullptr);

    QAction *button() const { return m_button; }

signals:
    void ButtonClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QAction *m_button;
};

} // namespace tavro
