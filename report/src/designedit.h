#pragma once

// The designer's edits of a print form: names for new bands and objects, the grid, the bands'
// places in the design view, and the undo step that swaps a whole form for another.

#include "tavro/report/printform.h"

#include <QString>
#include <QUndoCommand>

#include <functional>

namespace tavro::printform {

// Distances of the design view, in the form's pixels.
constexpr double DesignGrid = PixelsPerMm * 2;      // objects snap to 2 mm
constexpr double BandCaptionHeight = 18;            // the strip above a band that names it
constexpr double BandGap = 6;

double snapToGrid(double value);

// The text shown for a band kind, and the kinds the designer offers for a new band.
QString bandKindText(Band::Kind kind);
QList<Band::Kind> designableBandKinds();

// "MasterData2": the prefix with the smallest number no band or object of the form carries.
QString uniqueName(const PrintForm &form, const QString &prefix);

// A band of the kind, as wide as the page's printable area, data bands bound to their data set.
Band newBand(const PrintForm &form, const Page &page, Band::Kind kind);
// Changes a band's kind and with it the data set a data band reads.
void setBandKind(Band &band, Band::Kind kind);

// A text, line or rectangle object named for the form.
ReportObject newObject(const PrintForm &form, ReportObject::Kind kind);
// A text bound to a field: [dataSet."field"].
ReportObject newFieldText(const PrintForm &form, const QString &dataSet, const QString &field);

// Puts the bands' tops where the design view draws them, one under the other.
void stackBands(Page &page);

// An undo step: the form before and after one edit. The edit has already been made when the
// step is pushed, so the first redo does nothing.
class FormChange : public QUndoCommand {
public:
    FormChange(PrintForm before, PrintForm after, const QString &text,
               std::function<void(const PrintForm &)> setForm);
    void undo() override;
    void redo() override;

private:
    PrintForm m_before;
    PrintForm m_after;
    std::function<void(const PrintForm &)> m_setForm;
    bool m_done = true;
};

} // namespace tavro::printform
