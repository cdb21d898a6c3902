#pragma once

// The designer's page: the first page of a print form drawn to scale with rulers in millimetres,
// its bands one under the other, each named in a strip above it, and their objects. Objects are
// selected, moved and resized with the mouse and the arrow keys (Shift resizes) on a grid; a
// band's lower edge drags its height; fields dropped from the field list become bound texts.
// The canvas edits the form it is given in place and reports each finished edit with the form
// as it was before, for the undo stack.

#include "tavro/report/printform.h"

#include <QWidget>

namespace tavro::printform {

class DesignCanvas : public QWidget {
    Q_OBJECT

public:
    struct Selection {
        int band = -1;
        int object = -1;    // -1: the band itself
        bool operator==(const Selection &) const = default;
    };

    // The mime type of a dragged field: "dataSet\nfield" in UTF-8.
    static QString fieldMimeType();

    explicit DesignCanvas(QWidget *parent = nullptr);

    void setForm(PrintForm *form);
    Selection selection() const { return m_selection; }
    void setSelection(Selection selection);
    // Drops a selection that no longer exists and resizes to the page; call after the form changed.
    void formChanged();

    // Where a band (without its caption strip) and an object lie in the canvas.
    QRectF bandRect(int band) const;
    QRectF objectRect(int band, int object) const;

    QSize sizeHint() const override;

signals:
    void edited(const tavro::printform::PrintForm &before, const QString &text);
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    enum class Drag { None, Move, Resize, BandHeight };

    Page *page() const;
    QPointF pageOrigin() const;
    QRectF sheetRect() const;
    int bandAt(const QPointF &point) const;
    Selection objectAt(const QPointF &point) const;
    ReportObject *selectedObject() const;
    void select(Selection selection);
    void drawRulers(QPainter &painter) const;
    void drawBand(QPainter &painter, int index) const;
    void drawObject(QPainter &painter, const ReportObject &object, const QRectF &box) const;

    PrintForm *m_form = nullptr;
    Selection m_selection;
    Drag m_drag = Drag::None;
    QPointF m_pressPoint;
    PrintForm m_before;         // the form when the mouse was pressed
    QRectF m_pressBox;          // the dragged object's box (or band height) at the press
};

} // namespace tavro::printform
