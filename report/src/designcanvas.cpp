/*
 * Draws and edits the first page of a PrintForm in pixels. pageOrigin offsets the sheet past the
 * rulers, bandRect stacks the bands downward from the top margin with a caption strip above each
 * one, and objectRect places objects relative to their band. Hit testing in bandAt and objectAt
 * reuses those same rectangles, so what is painted and what is clicked agree. A mouse drag copies
 * the form into m_before on press, changes the form live while moving, and on release emits edited
 * with that copy only if something changed; key nudges and drops do the same with a local copy.
 * m_selection holds band and object indices, which formChanged brings back into range after
 * outside edits.
 */
#include "designcanvas.h"

#include "designedit.h"

#include "tavro/report/printrenderer.h"

#include <QDragEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace tavro::printform {

namespace {

// Layout sizes in pixels: the ruler strip, the grey margin around the sheet, the resize handle,
// and the tolerance for grabbing a band edge or a zero-size line.
constexpr double RulerSize = 22;
constexpr double PagePadding = 16;
constexpr double HandleSize = 7;
constexpr double EdgeGrip = 4;

// Master and detail bands are tinted blue and unknown bands grey. Every other kind is cream.
QColor bandColor(Band::Kind kind)
{
    switch (kind) {
    case Band::Kind::MasterData:
    case Band::Kind::DetailData: return QColor(232, 242, 255);
    case Band::Kind::Unknown: return QColor(220, 220, 220);
    default: return QColor(255, 250, 235);
    }
}

// Combines one horizontal and one vertical Qt flag; for example, Right with Center gives
// AlignRight|AlignVCenter.
Qt::Alignment alignmentOf(const ReportObject &object)
{
    Qt::Alignment a;
    switch (object.hAlign) {
    case HAlign::Left: a = Qt::AlignLeft; break;
    case HAlign::Right: a = Qt::AlignRight; break;
    case HAlign::Center: a = Qt::AlignHCenter; break;
    case HAlign::Block: a = Qt::AlignJustify; break;
    }
    switch (object.vAlign) {
    case VAlign::Top: a |= Qt::AlignTop; break;
    case VAlign::Bottom: a |= Qt::AlignBottom; break;
    case VAlign::Center: a |= Qt::AlignVCenter; break;
    }
    return a;
}

// The stored height may be negative. Its absolute value is used as a pixel size, clamped to at
// least 1 so that a zero height still gives a usable font.
QFont qtFont(const Font &font)
{
    QFont f(font.name);
    f.setPixelSize(qMax(1, qAbs(font.height)));
    f.setBold(font.style & FontBold);
    f.setItalic(font.style & FontItalic);
    f.setUnderline(font.style & FontUnderline);
    f.setStrikeOut(font.style & FontStrikeOut);
    return f;
}

} // namespace

QString DesignCanvas::fieldMimeType()
{
    return QStringLiteral("application/x-tavro-print-field");
}

// Strong focus lets keyPressEvent receive the arrow keys after a click. Mouse tracking lets
// mouseMoveEvent change the cursor over band edges with no button pressed. The grey window colour
// frames the white sheet.
DesignCanvas::DesignCanvas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DesignCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(160, 160, 160));
    setPalette(p);
}

// The canvas keeps the pointer, not a copy, and edits that form in place. The selection is cleared
// because its indices referred to the old form, and formChanged then resizes and repaints.
void DesignCanvas::setForm(PrintForm *form)
{
    m_form = form;
    m_selection = {};
    formChanged();
}

// Null when there is no form or the form has no pages; later pages are never shown.
Page *DesignCanvas::page() const
{
    return m_form && !m_form->pages.isEmpty() ? &m_form->pages.first() : nullptr;
}

// Brings the selection back into range. A band past the end clears the whole selection, and an
// object past its band's end falls back to the band: with two objects in band 1, {1, 5} becomes
// {1, -1}. selectionChanged fires only if this changed something. The canvas is then resized,
// because band heights may have changed.
void DesignCanvas::formChanged()
{
    const Page *p = page();
    Selection s = m_selection;
    if (!p || s.band >= p->bands.size())
        s = {};
    else if (s.band >= 0 && s.object >= p->bands.at(s.band).objects.size())
        s.object = -1;
    if (!(s == m_selection)) {
        m_selection = s;
        emit selectionChanged();
    }
    resize(sizeHint());
    updateGeometry();
    update();
}

// Goes through select, so nothing is emitted or repainted when the selection is unchanged.
void DesignCanvas::setSelection(Selection selection)
{
    select(selection);
}

void DesignCanvas::select(Selection selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    update();
    emit selectionChanged();
}

// The sheet's top-left: ruler plus padding, 22 + 16 = 38 px on each axis.
QPointF DesignCanvas::pageOrigin() const
{
    return {RulerSize + PagePadding, RulerSize + PagePadding};
}

QRectF DesignCanvas::bandRect(int band) const
{
    const Page *p = page();
    if (!p || band < 0 || band >= p->bands.size())
        return {};
    double y = pageOrigin().y() + mmToPixels(p->topMargin);
    for (int i = 0;; ++i) {
        const Band &b = p->bands.at(i);
        y += BandCaptionHeight;
        if (i == band) {
            const double width = b.width > 0 ? b.width : p->printableWidthPixels();
            return {pageOrigin().x() + mmToPixels(p->leftMargin) + b.left, y, width, b.height};
        }
        y += b.height + BandGap;
    }
}

// Object coordinates are in pixels from the band's top-left. A missing page makes bandRect null,
// so page() is not dereferenced in that case.
QRectF DesignCanvas::objectRect(int band, int object) const
{
    const QRectF b = bandRect(band);
    if (b.isNull() || object < 0 || object >= page()->bands.at(band).objects.size())
        return {};
    const ReportObject &o = page()->bands.at(band).objects.at(object);
    return {b.left() + o.left, b.top() + o.top, o.width, o.height};
}

// The sheet is at least the paper height but grows when the stacked bands plus the bottom margin
// reach past it, so tall designs are not cut off. Its width is always the paper width.
QRectF DesignCanvas::sheetRect() const
{
    const Page *p = page();
    if (!p)
        return {};
    double height = mmToPixels(p->sheetHeight());
    if (!p->bands.isEmpty()) {
        const double contentBottom = bandRect(int(p->bands.size()) - 1).bottom() - pageOrigin().y();
        height = qMax(height, contentBottom + mmToPixels(p->bottomMargin));
    }
    return {pageOrigin(), QSizeF(mmToPixels(p->sheetWidth()), height)};
}

// The padding after the sheet also covers the 3-pixel shadow drawn in paintEvent. The +1 makes
// room for the truncated fraction.
QSize DesignCanvas::sizeHint() const
{
    const QRectF sheet = sheetRect();
    return QSize(int(sheet.right() + PagePadding) + 1, int(sheet.bottom() + PagePadding) + 1);
}

// A band's hit area takes in its caption strip above and EdgeGrip pixels below, so a press just
// under the lower edge still finds the band for a height drag. The first matching band wins, and
// -1 means none.
int DesignCanvas::bandAt(const QPointF &point) const
{
    const Page *p = page();
    if (!p)
        return -1;
    for (int i = 0; i < p->bands.size(); ++i) {
        QRectF r = bandRect(i);
        r.setTop(r.top() - BandCaptionHeight);
        r.setBottom(r.bottom() + EdgeGrip);
        if (r.contains(point))
            return i;
    }
    return -1;
}

// Searches from the last object back, so where objects overlap the one painted last (topmost)
// wins. A point inside a band but on no object gives {band, -1}, and a point outside every band
// gives an empty selection.
DesignCanvas::Selection DesignCanvas::objectAt(const QPointF &point) const
{
    const int band = bandAt(point);
    if (band < 0)
        return {};
    const QList<ReportObject> &objects = page()->bands.at(band).objects;
    for (int i = int(objects.size()) - 1; i >= 0; --i) {
        // Lines have no area: give them a few pixels to be caught by.
        const QRectF r = objectRect(band, i).adjusted(-EdgeGrip / 2, -EdgeGrip / 2, EdgeGrip / 2, EdgeGrip / 2);
        if (r.contains(point))
            return {band, i};
    }
    return {band, -1};
}

// The indices are used without range checks. This relies on formChanged having been called after
// any outside edit.
ReportObject *DesignCanvas::selectedObject() const
{
    Page *p = page();
    if (!p || m_selection.band < 0 || m_selection.object < 0)
        return nullptr;
    return &p->bands[m_selection.band].objects[m_selection.object];
}

// Painting order: shadow, sheet and dashed margin box first, then bands with their objects, and
// the rulers last so nothing paints over them.
void DesignCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Page *p = page();
    if (!p)
        return;
    const QRectF sheet = sheetRect();
    painter.fillRect(sheet.translated(3, 3), QColor(110, 110, 110));
    painter.fillRect(sheet, Qt::white);
    // The margins, faintly.
    painter.setPen(QPen(QColor(200, 200, 200), 1, Qt::DashLine));
    painter.drawRect(sheet.adjusted(mmToPixels(p->leftMargin), mmToPixels(p->topMargin),
                                    -mmToPixels(p->rightMargin), -mmToPixels(p->bottomMargin)));
    for (int i = 0; i < p->bands.size(); ++i)
        drawBand(painter, i);
    drawRulers(painter);
}

// Draws one tick per millimetre: 10 px at each centimetre, 6 at each half and 3 otherwise. The
// centimetre count is written beside every tenth tick after zero. The vertical ruler follows the
// sheet's drawn height, which may exceed the paper. Called only from paintEvent after the page was
// checked.
void DesignCanvas::drawRulers(QPainter &painter) const
{
    const Page *p = page();
    const QPointF origin = pageOrigin();
    const QColor back(245, 245, 240);
    painter.fillRect(QRectF(0, 0, width(), RulerSize), back);
    painter.fillRect(QRectF(0, 0, RulerSize, height()), back);
    QFont small = font();
    small.setPixelSize(9);
    painter.setFont(small);
    painter.setPen(QColor(80, 80, 80));
    const int across = int(p->sheetWidth());
    for (int mm = 0; mm <= across; ++mm) {
        const double x = origin.x() + mmToPixels(mm);
        const double tick = mm % 10 == 0 ? 10 : (mm % 5 == 0 ? 6 : 3);
        painter.drawLine(QPointF(x, RulerSize - tick), QPointF(x, RulerSize));
        if (mm % 10 == 0 && mm > 0)
            painter.drawText(QPointF(x + 2, 10), QString::number(mm / 10));
    }
    // Truncated to whole millimetres, so a partial last millimetre gets no tick.
    const int down = int(pixelsToMm(sheetRect().height()));
    for (int mm = 0; mm <= down; ++mm) {
        const double y = origin.y() + mmToPixels(mm);
        const double tick = mm % 10 == 0 ? 10 : (mm % 5 == 0 ? 6 : 3);
        painter.drawLine(QPointF(RulerSize - tick, y), QPointF(RulerSize, y));
        if (mm % 10 == 0 && mm > 0)
            painter.drawText(QPointF(2, y + 10), QString::number(mm / 10));
    }
    // The corner square is filled last, over both strips, and labelled with the unit.
    painter.fillRect(QRectF(0, 0, RulerSize, RulerSize), back);
    painter.drawText(QRectF(0, 0, RulerSize, RulerSize), Qt::AlignCenter, QStringLiteral("cm"));
}

// Draws the caption strip, the background, a dot grid every two grid steps, the border, and then
// the objects. The objects are clipped to a slightly widened band rect, so they cannot spill into
// neighbours but frames on the border stay visible. A band counts as selected only when no object
// in it is selected.
void DesignCanvas::drawBand(QPainter &painter, int index) const
{
    const Band &band = page()->bands.at(index);
    const QRectF r = bandRect(index);
    const QRectF caption(r.left(), r.top() - BandCaptionHeight, r.width(), BandCaptionHeight);
    const bool selected = m_selection.band == index && m_selection.object < 0;
    painter.fillRect(caption, selected ? QColor(140, 170, 220) : QColor(200, 210, 225));
    QString title = bandKindText(band.kind) + QStringLiteral(": ") + band.name;
    if (band.kind == Band::Kind::Unknown)
        title += QStringLiteral(" (") + band.type + QStringLiteral(")");
    if (!band.dataSetName.isEmpty())
        title += QStringLiteral("  [") + band.dataSetName + QStringLiteral("]");
    QFont captionFont = font();
    captionFont.setPixelSize(11);
    painter.setFont(captionFont);
    painter.setPen(Qt::black);
    painter.drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.fillRect(r, bandColor(band.kind));
    // The grid, as dots.
    painter.setPen(QColor(190, 190, 200));
    for (double y = 0; y <= band.height; y += DesignGrid * 2)
        for (double x = 0; x <= r.width(); x += DesignGrid * 2)
            painter.drawPoint(QPointF(r.left() + x, r.top() + y));
    painter.setPen(QPen(selected ? QColor(40, 90, 200) : QColor(150, 160, 180), 1));
    painter.drawRect(r);
    painter.save();
    painter.setClipRect(r.adjusted(-1, -1, 2, 2));
    for (int i = 0; i < band.objects.size(); ++i)
        drawObject(painter, band.objects.at(i), objectRect(index, i));
    painter.restore();
    if (m_selection.band == index && m_selection.object >= 0) {
        const QRectF box = objectRect(index, m_selection.object);
        painter.setPen(QPen(QColor(40, 90, 200), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        // The handle is centred on the bottom-right corner. mousePressEvent accepts a press in a
        // square twice this size around the same point.
        painter.fillRect(QRectF(box.bottomRight() - QPointF(HandleSize / 2, HandleSize / 2), QSizeF(HandleSize, HandleSize)),
                         QColor(40, 90, 200));
    }
}

// A memo with no frame gets a dotted outline so it can still be found on screen. A framed memo has
// its chosen sides drawn by drawFrame after the text. A picture whose bytes don't decode shows a
// grey placeholder, and an unknown object shows its type name. Pen widths are at least 1, and the
// painter state is saved and restored around everything.
void DesignCanvas::drawObject(QPainter &painter, const ReportObject &object, const QRectF &box) const
{
    painter.save();
    switch (object.kind) {
    case ReportObject::Kind::Memo:
        if (object.fill.isValid())
            painter.fillRect(box, object.fill);
        painter.setFont(qtFont(object.font));
        painter.setPen(object.font.color);
        // The text is inset 2 px sideways and 1 px vertically from the box.
        painter.drawText(box.adjusted(2, 1, -2, -1),
                         int(alignmentOf(object)) | (object.wordWrap ? Qt::TextWordWrap : 0), object.text);
        if (object.frameSides == 0) {
            painter.setPen(QPen(QColor(170, 170, 170), 1, Qt::DotLine));
            painter.drawRect(box);
        }
        break;
    case ReportObject::Kind::Line:
        painter.setPen(QPen(object.frameColor, qMax(1.0, object.frameWidth)));
        // A line runs along its box: across when it has no height, down when it has no width.
        painter.drawLine(box.topLeft(), box.bottomRight());
        break;
    case ReportObject::Kind::Rectangle:
        painter.setPen(QPen(object.frameColor, qMax(1.0, object.frameWidth)));
        painter.setBrush(object.fill.isValid() ? QBrush(object.fill) : Qt::NoBrush);
        painter.drawRect(box);
        break;
    case ReportObject::Kind::Picture: {
        const QImage image = QImage::fromData(object.picture);
        if (image.isNull()) {
            painter.fillRect(box, QColor(235, 235, 235));
            painter.drawText(box, Qt::AlignCenter, QStringLiteral("图片"));
        } else {
            painter.drawImage(box, image);
        }
        break;
    }
    case ReportObject::Kind::Unknown:
        painter.fillRect(box, QColor(200, 200, 200));
        painter.setPen(QColor(90, 90, 90));
        painter.drawRect(box);
        painter.drawText(box, Qt::AlignCenter, object.type);
        break;
    }
    if (object.kind == ReportObject::Kind::Memo && object.frameSides != 0) {
        painter.setPen(QPen(object.frameColor, qMax(1.0, object.frameWidth)));
        drawFrame(painter, box, object.frameSides);
    }
    painter.restore();
}

// Chooses the drag in priority order: the selected object's resize handle, then a band's lower
// edge when no object is under the point, then moving the object that was hit. The whole form is
// copied to m_before first, so release can compare against it and report it for undo. Pressing
// empty band space selects the band and starts no drag.
void DesignCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !page())
        return;
    setFocus();
    const QPointF point = event->position();
    m_before = *m_form;
    m_pressPoint = point;
    m_drag = Drag::None;
    if (selectedObject()) {
        const QRectF box = objectRect(m_selection.band, m_selection.object);
        if (QRectF(box.bottomRight() - QPointF(HandleSize, HandleSize), QSizeF(HandleSize * 2, HandleSize * 2)).contains(point)) {
            m_drag = Drag::Resize;
            // m_pressBox keeps the starting geometry in band coordinates, so each move applies the
            // total mouse delta to it rather than adding up small steps.
            m_pressBox = QRectF(selectedObject()->left, selectedObject()->top, box.width(), box.height());
            return;
        }
    }
    const Selection hit = objectAt(point);
    if (hit.band >= 0 && hit.object < 0 && qAbs(point.y() - bandRect(hit.band).bottom()) <= EdgeGrip) {
        select(hit);
        m_drag = Drag::BandHeight;
        m_pressBox = QRectF(0, 0, 0, page()->bands.at(hit.band).height);
        return;
    }
    select(hit);
    if (ReportObject *o = selectedObject()) {
        m_drag = Drag::Move;
        m_pressBox = QRectF(o->left, o->top, o->width, o->height);
    }
}

// Without an active left-button drag, this only sets the cursor: vertical resize over a band's
// lower edge, arrow elsewhere. During a drag, each value is recomputed from the press geometry
// plus the total delta and then snapped: a top at 5 grid steps dragged 2.4 steps lands on 7.
// Positions and sizes never go below 0, and a band stays at least one grid step high. Only the
// band-height path resizes the canvas.
void DesignCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF delta = event->position() - m_pressPoint;
    if (m_drag == Drag::None || !event->buttons().testFlag(Qt::LeftButton)) {
        const Selection hit = objectAt(event->position());
        const bool onEdge = hit.band >= 0 && hit.object < 0
                            && qAbs(event->position().y() - bandRect(hit.band).bottom()) <= EdgeGrip;
        setCursor(onEdge ? Qt::SizeVerCursor : Qt::ArrowCursor);
        return;
    }
    if (m_drag == Drag::BandHeight) {
        page()->bands[m_selection.band].height = qMax(DesignGrid, snapToGrid(m_pressBox.height() + delta.y()));
        resize(sizeHint());
        update();
        return;
    }
    ReportObject *o = selectedObject();
    if (!o)
        return;
    if (m_drag == Drag::Move) {
        o->left = qMax(0.0, snapToGrid(m_pressBox.left() + delta.x()));
        o->top = qMax(0.0, snapToGrid(m_pressBox.top() + delta.y()));
    } else {
        o->width = qMax(0.0, snapToGrid(m_pressBox.width() + delta.x()));
        o->height = qMax(0.0, snapToGrid(m_pressBox.height() + delta.y()));
    }
    update();
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    // The drag is reset before the comparison, so a drag that changed nothing still ends.
    if (event->button() != Qt::LeftButton || m_drag == Drag::None)
        return;
    const Drag drag = m_drag;
    m_drag = Drag::None;
    // A click with no movement leaves the form equal to m_before, so no undo step is added. Resize
    // and band-height drags share the resize label.
    if (*m_form == m_before)
        return;
    emit edited(m_before, drag == Drag::Move ? QStringLiteral("移动") : QStringLiteral("改变大小"));
}

// Arrow keys move the selected object one grid step, or resize it when Shift is held. Other keys,
// and arrows with nothing selected, go to QWidget. The value is snapped before stepping: a left at
// 2.6 steps moved right becomes 3 + 1 = 4 steps. Each press is its own undo step and is reported
// only if something changed; clamping at 0 can make it a no-op.
void DesignCanvas::keyPressEvent(QKeyEvent *event)
{
    ReportObject *o = selectedObject();
    int dx = 0;
    int dy = 0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    default: QWidget::keyPressEvent(event); return;
    }
    if (!o) {
        QWidget::keyPressEvent(event);
        return;
    }
    const PrintForm before = *m_form;
    const bool resizing = event->modifiers().testFlag(Qt::ShiftModifier);
    // A step lands on the grid, so an object placed off it by hand or by the file snaps back.
    if (resizing) {
        o->width = qMax(0.0, snapToGrid(o->width) + dx * DesignGrid);
        o->height = qMax(0.0, snapToGrid(o->height) + dy * DesignGrid);
    } else {
        o->left = qMax(0.0, snapToGrid(o->left) + dx * DesignGrid);
        o->top = qMax(0.0, snapToGrid(o->top) + dy * DesignGrid);
    }
    update();
    if (!(*m_form == before))
        emit edited(before, resizing ? QStringLiteral("改变大小") : QStringLiteral("移动"));
}

// Accepts only field drags; dragMoveEvent then limits the drop to points over a band.
void DesignCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(fieldMimeType()))
        event->acceptProposedAction();
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(fieldMimeType()) && bandAt(event->position()) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

// The payload must split into exactly a dataset and a field, or the drop is ignored. newFieldText
// reads the form before the append, so the new name is unique among the current objects. The text
// is placed at the drop point relative to the band, snapped and kept at 0 or more, then appended
// last so it is drawn on top. It is selected and reported as one undo step.
void DesignCanvas::dropEvent(QDropEvent *event)
{
    const int band = bandAt(event->position());
    const QStringList parts = QString::fromUtf8(event->mimeData()->data(fieldMimeType())).split(QLatin1Char('\n'));
    if (band < 0 || parts.size() != 2)
        return;
    const PrintForm before = *m_form;
    ReportObject object = newFieldText(*m_form, parts.at(0), parts.at(1));
    const QRectF r = bandRect(band);
    object.left = qMax(0.0, snapToGrid(event->position().x() - r.left()));
    object.top = qMax(0.0, snapToGrid(event->position().y() - r.top()));
    Band &b = page()->bands[band];
    b.objects.append(object);
    event->acceptProposedAction();
    select({band, int(b.objects.size()) - 1});
    update();
    emit edited(before, QStringLiteral("放置字段"));
}

} // namespace tavro::printform
