#pragma once

// Lays a print form out over its data and paints its pages with QPainter: on screen, on a
// printer and into PDF alike, since text is laid out once in the form's own pixels and only
// scaled for the device.
//
// prepare() builds the sequence of bands to print (title, per header row its data band and the
// detail rows with their group headers and footers, summary) and cuts it into pages; a page is
// painted only when asked for, so the memory taken grows with the rows, not with the pages
// painted. Bands that stretch grow with their wrapped texts; the page header opens and the page
// footer closes every page; a band marked "keep together" starts a new page rather than leave
// its rows apart, unless they would not fit on any page.
//
// The data: "frxdbm" is the document header (its rows drive the master data band), "frxdbd" the
// document's lines (all of them follow each header row). Either may be missing; a data band
// without rows prints nothing.

#include "tavro/report/printexpression.h"
#include "tavro/report/printform.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QSizeF>
#include <QStringList>

#include <vector>

class QPainter;
class QRectF;
class QPagedPaintDevice;
class QFont;

namespace tavro {
class DataSet;
}

namespace tavro::printform {

// Draws the sides of a text object's frame (FrameSide bits) with the painter's pen.
void drawFrame(QPainter &painter, const QRectF &box, int sides);

class PrintRenderer {
public:
    PrintRenderer(const PrintForm &form, const DataSet *master, const DataSet *detail);

    // The moment that [Date], [Time] and [Now] print; the time of prepare() unless set.
    void setNow(const QDateTime &now) { m_now = now; }

    // Lays the report out; returns the number of pages.
    int prepare();
    int pageCount() const { return int(m_pages.size()); }

    // The sheet of a page as it lies, in millimetres.
    QSizeF pageSizeMm(int page) const;
    QPageLayout pageLayout(int page) const;

    // Paints one page. The painter's unit must be one pixel of the form (1/96 inch) with the
    // origin at the sheet's top-left corner; paintPage() adds the margins.
    void paintPage(int page, QPainter &painter);

    // Paints every page onto a printer or a PDF writer, page by page.
    bool print(QPagedPaintDevice &device, QString *error);
    // Writes the report as PDF, with its fonts embedded.
    bool writePdf(const QString &path, const QString &title, QString *error);

    // Unknown objects, bands and expressions, each once, for the user.
    QStringList warnings() const;

private:
    struct Instance {
        int page = 0;          // design page
        int band = 0;
        int masterRow = -1;
        int detailRow = -1;
        int line = 0;
        int scopeStart = -1;   // footers: the first instance their totals cover
        int blockEnd = 0;      // keep-together: the instance after the block
        double height = 0;
    };
    struct PageSpan {
        int designPage = 0;
        int first = 0;
        int last = 0;          // one past the last instance
        bool headerAfterFirst = false;   // the report title comes before the page header
    };
    struct DesignBands {
        int title = -1, pageHeader = -1, pageFooter = -1, summary = -1, master = -1, detail = -1;
        int masterHeader = -1, masterFooter = -1, detailHeader = -1, detailFooter = -1;
        int groupHeader = -1, groupFooter = -1;   // around the innermost data band
    };

    void buildPage(int designPage);
    void emitRows(int designPage, const DesignBands &bands, bool detailRows, int masterRow);
    int add(int designPage, int band, int masterRow, int detailRow, int line = 0, int scopeStart = -1);
    void paginate();

    double bandHeight(const Band &band, const ExpressionScope &scope);
    double paintBand(QPainter &painter, const Band &band, double y, const ExpressionScope &scope);
    void paintObject(QPainter &painter, const ReportObject &object, double bandTop, double bandHeight,
                     const ExpressionScope &scope);
    double textHeight(const ReportObject &object, const QString &text);
    ExpressionScope scopeFor(const Instance &instance, int from, int to, int pageNumber);
    QVariant aggregate(Aggregate kind, const AggregateField &field, int from, int to) const;
    const QFont &fontFor(const ReportObject &object);
    const QImage &imageFor(const ReportObject &object);
    void warnOnce(const QString &text);

    const PrintForm m_form; // a copy: callers may hand over a form that does not outlive the renderer
    const DataSet *m_master;
    const DataSet *m_detail;
    QDateTime m_now;
    std::vector<DesignBands> m_design;
    std::vector<Instance> m_instances;
    std::vector<PageSpan> m_pages;
    ExpressionEvaluator m_expressions;
    QStringList m_warnings;
    QHash<const ReportObject *, QFont> m_fonts;
    QHash<const ReportObject *, QImage> m_images;
};

} // namespace tavro::printform
