/*
 * Editing helpers shared by the designer: snapping to the design grid, display names of band
 * kinds, new bands and objects with names unique across the form, stacking band tops, and the undo
 * command. FormChange holds complete before and after copies of the form and passes them to a
 * setter callback, so undo and redo replace the whole form instead of replaying an edit.
 */
#include "designedit.h"

#include <QSet>

#include <cmath>

namespace tavro::printform {

double snapToGrid(double value)
{
    // Rounds to the nearest multiple of DesignGrid, with halves going away from zero: 1.5 steps
    // becomes 2 and -1.5 becomes -2.
    return std::round(value / DesignGrid) * DesignGrid;
}

QString bandKindText(Band::Kind kind)
{
    // Unknown, and any value outside the enum, falls through to the generic name.
    switch (kind) {
    case Band::Kind::ReportTitle: return QStringLiteral("报表标题");
    case Band::Kind::PageHeader: return QStringLiteral("页眉");
    case Band::Kind::Header: return QStringLiteral("表头");
    case Band::Kind::MasterData: return QStringLiteral("主数据");
    case Band::Kind::DetailData: return QStringLiteral("明细数据");
    case Band::Kind::GroupHeader: return QStringLiteral("分组头");
    case Band::Kind::GroupFooter: return QStringLiteral("分组尾");
    case Band::Kind::Footer: return QStringLiteral("表尾");
    case Band::Kind::PageFooter: return QStringLiteral("页脚");
    case Band::Kind::ReportSummary: return QStringLiteral("报表合计");
    case Band::Kind::Unknown: break;
    }
    return QStringLiteral("未知");
}

QList<Band::Kind> designableBandKinds()
{
    // The kinds offered for new bands: every kind except Unknown.
    return {Band::Kind::ReportTitle, Band::Kind::PageHeader,  Band::Kind::Header,
            Band::Kind::MasterData,  Band::Kind::DetailData,  Band::Kind::GroupHeader,
            Band::Kind::GroupFooter, Band::Kind::Footer,      Band::Kind::PageFooter,
            Band::Kind::ReportSummary};
}

namespace {

QString namePrefix(Band::Kind kind)
{
    // Name stems for new bands; Unknown gets Band.
    switch (kind) {
    case Band::Kind::ReportTitle: return QStringLiteral("ReportTitle");
    case Band::Kind::PageHeader: return QStringLiteral("PageHeader");
    case Band::Kind::Header: return QStringLiteral("Header");
    case Band::Kind::MasterData: return QStringLiteral("MasterData");
    case Band::Kind::DetailData: return QStringLiteral("DetailData");
    case Band::Kind::GroupHeader: return QStringLiteral("GroupHeader");
    case Band::Kind::GroupFooter: return QStringLiteral("GroupFooter");
    case Band::Kind::Footer: return QStringLiteral("Footer");
    case Band::Kind::PageFooter: return QStringLiteral("PageFooter");
    case Band::Kind::ReportSummary: return QStringLiteral("ReportSummary");
    case Band::Kind::Unknown: break;
    }
    return QStringLiteral("Band");
}

QString namePrefix(ReportObject::Kind kind)
{
    // Name stems for new objects; Memo and Unknown both get Memo.
    switch (kind) {
    case ReportObject::Kind::Line: return QStringLiteral("Line");
    case ReportObject::Kind::Rectangle: return QStringLiteral("Shape");
    case ReportObject::Kind::Picture: return QStringLiteral("Picture");
    default: return QStringLiteral("Memo");
    }
}

} // namespace

// Collects every page, band and object name in the form. It then returns the prefix plus the
// smallest number from 1 that is free: with Memo1 and Memo3 taken, it returns Memo2. Names are
// compared case-sensitively.
QString uniqueName(const PrintForm &form, const QString &prefix)
{
    QSet<QString> taken;
    for (const Page &page : form.pages) {
        taken.insert(page.name);
        for (const Band &band : page.bands) {
            taken.insert(band.name);
            for (const ReportObject &object : band.objects)
                taken.insert(object.name);
        }
    }
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!taken.contains(name))
            return name;
    }
}

// Master and detail bands get a fixed default dataset name. Every other kind has its dataset
// cleared, so changing a data band into another kind drops its binding.
void setBandKind(Band &band, Band::Kind kind)
{
    band.kind = kind;
    if (kind == Band::Kind::MasterData)
        band.dataSetName = QStringLiteral("frxdbm");
    else if (kind == Band::Kind::DetailData)
        band.dataSetName = QStringLiteral("frxdbd");
    else
        band.dataSetName.clear();
}

// The band spans the printable width and is 10 mm high, snapped; its top is left for stackBands.
Band newBand(const PrintForm &form, const Page &page, Band::Kind kind)
{
    Band band;
    setBandKind(band, kind);
    band.name = uniqueName(form, namePrefix(kind));
    band.width = page.printableWidthPixels();
    band.height = snapToGrid(mmToPixels(10));
    return band;
}

// The default box is 30 × 6 mm, snapped. A line gets zero height and only its top side framed, so
// it runs across its width. A rectangle is framed on all sides.
ReportObject newObject(const PrintForm &form, ReportObject::Kind kind)
{
    ReportObject object;
    object.kind = kind;
    object.name = uniqueName(form, namePrefix(kind));
    object.width = snapToGrid(mmToPixels(30));
    object.height = snapToGrid(mmToPixels(6));
    if (kind == ReportObject::Kind::Line) {
        object.height = 0;
        object.frameSides = FrameTop;
    } else if (kind == ReportObject::Kind::Rectangle) {
        object.frameSides = FrameAll;
    }
    return object;
}

ReportObject newFieldText(const PrintForm &form, const QString &dataSet, const QString &field)
{
    ReportObject object = newObject(form, ReportObject::Kind::Memo);
    // Produces a bound reference: dataset frxdbm and field vCode give [frxdbm."vCode"].
    object.text = QStringLiteral("[%1.\"%2\"]").arg(dataSet, field);
    return object;
}

// Sets band tops cumulatively, like DesignCanvas::bandRect but counted from 0 instead of the top
// margin. Each band sits one caption strip below the previous band's bottom plus BandGap.
void stackBands(Page &page)
{
    double top = 0;
    for (Band &band : page.bands) {
        top += BandCaptionHeight;
        band.top = top;
        top += band.height + BandGap;
    }
}

FormChange::FormChange(PrintForm before, PrintForm after, const QString &text,
                       std::function<void(const PrintForm &)> setForm)
    : m_before(std::move(before)), m_after(std::move(after)), m_setForm(std::move(setForm))
{
    setText(text);
}

void FormChange::undo()
{
    // Puts back the whole form as it was before.
    m_setForm(m_before);
}

void FormChange::redo()
{
    // When m_done is set, the call only clears it, so a change already applied is not applied a
    // second time. Every later call installs m_after.
    if (m_done) {
        m_done = false;
        return;
    }
    m_setForm(m_after);
}

} // namespace tavro::printform
