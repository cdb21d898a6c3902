/*
 * Turns a print form design and up to two datasets, master and detail, into laid-out pages and
 * paints them onto a preview image, a printer or a PDF. prepare runs buildPage for each design
 * page, which picks the band for each role and expands the data bands into one flat list of band
 * instances, one per record, with headers, footers and group bands around them. paginate then cuts
 * each design page's run of instances into page spans by height. paintPage draws one span, and
 * print draws every span on a paged device. Expression scopes tie each instance to its rows and to
 * the range of instances its totals cover, while fonts and images are cached per report object.
 */
#include "tavro/report/printrenderer.h"

#include "basalt/dataset.h"

#include <QFontDatabase>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace tavro::printform {

namespace {

// Inner distance between a text object's frame and its text, in pixels.
constexpr double GapX = 2;
// This is the vertical gap, above and below the text. textHeight and Memo painting both use it, so
// measured and drawn heights agree.
constexpr double GapY = 1;

// Fonts that the forms name but a Linux desktop lacks fall back to one CJK font, so that every
// device measures and embeds the same glyphs.
const QString &cjkFamily()
{
    // Function-local static, built once on first use and shared by every call.
    static const QString family = QStringLiteral("WenQuanYi Micro Hei");
    return family;
}

QTextOption textOption(const ReportObject &object)
{
    // Left is the starting value when the switch does not set one.
    Qt::Alignment h = Qt::AlignLeft;
    switch (object.hAlign) {
    case HAlign::Left: h = Qt::AlignLeft; break;
    case HAlign::Right: h = Qt::AlignRight; break;
    case HAlign::Center: h = Qt::AlignHCenter; break;
    case HAlign::Block: h = Qt::AlignJustify; break;
    }
    QTextOption option(h);
    // Chinese has no spaces: lines break between characters, by the Unicode line-breaking rules
    // (no line starts with a closing mark or ends with an opening one).
    option.setWrapMode(object.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // Design metrics lay text out at the font's design size rather than with device-hinted widths,
    // so the preview and the printer measure the same line breaks.
    option.setUseDesignMetrics(true);
    return option;
}

// Lays text out within width; returns the height of the lines.
double layoutLines(QTextLayout &layout, double width)
{
    // Each createLine takes the next run of text that fits the width. Each line is placed directly
    // below the one before, so y ends at the total height.
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width is at least 1 pixel, so a frame narrower than both horizontal gaps still lays
        // out, one character or so per line.
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

// Only these two kinds are data bands; aggregate skips every other instance.
bool isDataKind(Band::Kind kind) { return kind == Band::Kind::MasterData || kind == Band::Kind::DetailData; }

} // namespace

PrintRenderer::PrintRenderer(const PrintForm &form, const DataSet *master, const DataSet *detail)
    : m_form(form)
    , m_master(master)
    , m_detail(detail)
{
}

QStringList PrintRenderer::warnings() const
{
    // The stored list is copied so that the expression warnings, reworded here, are not added into
    // m_warnings on each call.
    QStringList all = m_warnings;
    for (const QString &expression : m_expressions.warnings())
        all << QStringLiteral("无法识别的字段或表达式：%1").arg(expression);
    return all;
}

void PrintRenderer::warnOnce(const QString &text)
{
    // Identical messages are kept once, so a band repeated for every row or a second prepare adds
    // no duplicates.
    if (!m_warnings.contains(text))
        m_warnings << text;
}

int PrintRenderer::prepare()
{
    // The clock is read only on the first prepare. A later prepare keeps the same time, so the
    // date and time printed do not shift between preview and print.
    if (!m_now.isValid())
        m_now = QDateTime::currentDateTime();
    // Both lists are rebuilt from scratch. paginate reads m_instances, which buildPage fills, so
    // the order below matters.
    m_instances.clear();
    m_pages.clear();
    m_design.assign(size_t(m_form.pages.size()), DesignBands());
    for (int p = 0; p < m_form.pages.size(); ++p)
        buildPage(p);
    paginate();
    return pageCount();
}

void PrintRenderer::buildPage(int designPage)
{
    const Page &page = m_form.pages[designPage];
    DesignBands &d = m_design[size_t(designPage)];
    // Headers belong to the data band below them, footers to the one above.
    int pendingHeader = -1;
    int lastData = -1;
    // pendingGroup is the first group header seen before a data band; groupOwner is the data band
    // that took it.
    int pendingGroup = -1;
    int groupOwner = -1;
    for (int i = 0; i < page.bands.size(); ++i) {
        const Band &band = page.bands[i];
        switch (band.kind) {
        // Only the first band of each of these kinds is used; later ones are ignored without a
        // warning.
        case Band::Kind::ReportTitle: if (d.title < 0) d.title = i; break;
        case Band::Kind::PageHeader: if (d.pageHeader < 0) d.pageHeader = i; break;
        case Band::Kind::PageFooter: if (d.pageFooter < 0) d.pageFooter = i; break;
        case Band::Kind::ReportSummary: if (d.summary < 0) d.summary = i; break;
        // A later Header replaces an earlier one that is still pending, so only the last header
        // before a data band is used.
        case Band::Kind::Header: pendingHeader = i; break;
        // Only one group per design page is supported: once one is pending or taken, other group
        // headers are ignored.
        case Band::Kind::GroupHeader: if (pendingGroup < 0 && d.groupHeader < 0) pendingGroup = i; break;
        case Band::Kind::MasterData:
        case Band::Kind::DetailData: {
            const bool master = band.kind == Band::Kind::MasterData;
            int &slot = master ? d.master : d.detail;
            // A second master or second detail band is skipped with a warning. Its pending header
            // stays pending and goes to the next accepted data band.
            if (slot >= 0) {
                warnOnce(QStringLiteral("只打印第一个同类数据带，已略过：%1").arg(band.name));
                break;
            }
            slot = i;
            (master ? d.masterHeader : d.detailHeader) = pendingHeader;
            pendingHeader = -1;
            if (pendingGroup >= 0) {
                d.groupHeader = pendingGroup;
                groupOwner = i;
                pendingGroup = -1;
            }
            lastData = i;
            break;
        }
        case Band::Kind::Footer:
            // A Footer goes to the most recent accepted data band, and a later Footer replaces an
            // earlier one. A Footer before any data band is dropped.
            if (lastData >= 0)
                (lastData == d.master ? d.masterFooter : d.detailFooter) = i;
            break;
        case Band::Kind::GroupFooter:
            // A group footer counts only after some data band has taken the group header, and only
            // the first one is kept.
            if (groupOwner >= 0 && d.groupFooter < 0)
                d.groupFooter = i;
            break;
        case Band::Kind::Unknown:
            warnOnce(QStringLiteral("不支持的报表带，已略过：%1（%2）").arg(band.type, band.name));
            break;
        }
        for (const ReportObject &object : band.objects)
            if (object.kind == ReportObject::Kind::Unknown)
                warnOnce(QStringLiteral("不支持的对象，已略过：%1（%2）").arg(object.type, object.name));
    }
    // The group goes with the innermost data band.
    if (d.groupHeader >= 0 && groupOwner != (d.detail >= 0 ? d.detail : d.master)) {
        warnOnce(QStringLiteral("分组只用于最内层的数据带，已略过：%1").arg(page.bands[d.groupHeader].name));
        d.groupHeader = d.groupFooter = -1;
    }

    // Bands outside the rows, such as title and summary, see the first master record, or no record
    // when the master set is absent or empty.
    const int masterRow = m_master && m_master->RecordCount() > 0 ? 0 : -1;
    if (d.title >= 0)
        add(designPage, d.title, masterRow, -1);
    // With a master band, emitRows walks the master rows and nests the detail rows under each one.
    // A detail band alone is walked against the first master row.
    if (d.master >= 0)
        emitRows(designPage, d, false, -1);
    else if (d.detail >= 0)
        emitRows(designPage, d, true, masterRow);
    if (d.summary >= 0) {
        // The summary reads the last detail row. Its totals start at instance 0 of the whole list,
        // so they cover every instance added before it.
        const int lastDetail = m_detail && m_detail->RecordCount() > 0 ? m_detail->RecordCount() - 1 : -1;
        add(designPage, d.summary, masterRow, lastDetail, 0, 0);
    }
}

int PrintRenderer::add(int designPage, int band, int masterRow, int detailRow, int line, int scopeStart)
{
    Instance instance;
    instance.page = designPage;
    instance.band = band;
    instance.masterRow = masterRow;
    instance.detailRow = detailRow;
    instance.line = line;
    instance.scopeStart = scopeStart;
    m_instances.push_back(instance);
    // The index is returned so that callers can later mark blockEnd on this instance.
    const int index = int(m_instances.size()) - 1;
    // The height is measured with an empty total range, from and to both at the new index, and
    // with page number 1. Stretched text that shows totals or page numbers is therefore sized from
    // those values, not from the ones painted later.
    m_instances[size_t(index)].height = bandHeight(m_form.pages[designPage].bands[band], scopeFor(instance, index, index, 1));
    return index;
}

void PrintRenderer::emitRows(int designPage, const DesignBands &d, bool detailRows, int masterRow)
{
    const DataSet *set = detailRows ? m_detail : m_master;
    const int rows = set ? set->RecordCount() : 0;
    // With no rows, nothing is emitted for this data band: no header, no group bands and no
    // footer.
    if (rows == 0)
        return;
    const int dataBand = detailRows ? d.detail : d.master;
    // Only the innermost level gets group bands: detail rows, or master rows when there is no
    // detail band.
    const bool innermost = detailRows || d.detail < 0;
    const int header = detailRows ? d.detailHeader : d.masterHeader;
    const int footer = detailRows ? d.detailFooter : d.masterFooter;
    // rowOf maps loop index r to a (masterRow, detailRow) pair. Detail rows keep the fixed master
    // row, and master rows carry no detail row (-1).
    auto rowOf = [&](int r) { return std::make_pair(detailRows ? masterRow : r, detailRows ? r : -1); };

    if (header >= 0)
        add(designPage, header, rowOf(0).first, rowOf(0).second);
    // Footer totals cover the instances from just after the header up to the footer.
    const int scopeStart = int(m_instances.size());
    const Band *groupHeader = innermost && d.groupHeader >= 0 ? &m_form.pages[designPage].bands[d.groupHeader] : nullptr;
    QString condition;
    if (groupHeader) {
        // The condition is wrapped in brackets unless it already starts with one, so "Customer"
        // becomes "[Customer]" and expands as a single field or expression.
        condition = groupHeader->condition.trimmed();
        if (!condition.startsWith(QLatin1Char('[')))
            condition = QLatin1Char('[') + condition + QLatin1Char(']');
    }
    QString lastKey;
    int groupStart = -1;
    int groupHeaderIndex = -1;
    // closeGroup adds the group footer for the group that ends at lastRow, with totals from
    // groupStart. With keepTogether, it sets the header's blockEnd past that footer, so paginate
    // treats header, rows and footer as one block.
    auto closeGroup = [&](int lastRow) {
        if (groupHeaderIndex < 0)
            return;
        if (d.groupFooter >= 0)
            add(designPage, d.groupFooter, rowOf(lastRow).first, rowOf(lastRow).second, 0, groupStart);
        if (groupHeader->keepTogether)
            m_instances[size_t(groupHeaderIndex)].blockEnd = int(m_instances.size());
    };
    for (int r = 0; r < rows; ++r) {
        const auto [mRow, dRow] = rowOf(r);
        if (groupHeader) {
            ExpressionScope scope;
            scope.master = m_master;
            scope.masterRow = mRow;
            scope.detail = m_detail;
            scope.detailRow = dRow;
            const QString key = m_expressions.expand(condition, {}, scope);
            // A new group starts on the first row or whenever the key changes. Keys A, A, B give
            // group headers before rows 0 and 2.
            if (r == 0 || key != lastKey) {
                // On row 0 this passes -1, which is harmless: groupHeaderIndex is still -1, so
                // closeGroup returns at once.
                closeGroup(r - 1);
                groupHeaderIndex = add(designPage, d.groupHeader, mRow, dRow);
                groupStart = int(m_instances.size());
                lastKey = key;
            }
        }
        // The line number starts at 1, so row r is line r + 1.
        const int index = add(designPage, dataBand, mRow, dRow, r + 1);
        // Each master row's detail instances follow it directly in the list. That nesting keeps
        // them on the same design page and inside its block.
        if (!detailRows && d.detail >= 0)
            emitRows(designPage, d, true, r);
        // For a keepTogether data band, the block reaches past this row's nested detail instances.
        if (m_form.pages[designPage].bands[dataBand].keepTogether)
            m_instances[size_t(index)].blockEnd = int(m_instances.size());
    }
    // The final group is closed with the last row before the data footer is added.
    closeGroup(rows - 1);
    if (footer >= 0)
        add(designPage, footer, rowOf(rows - 1).first, rowOf(rows - 1).second, 0, scopeStart);
}

void PrintRenderer::paginate()
{
    for (int designPage = 0; designPage < m_form.pages.size(); ++designPage) {
        const Page &page = m_form.pages[designPage];
        const DesignBands &d = m_design[size_t(designPage)];
        // y starts below the page header, and the page footer's height is held back at the bottom.
        // capacity is the lowest y a band may reach.
        const double area = page.printableHeightPixels();
        const double headerHeight = d.pageHeader >= 0 ? page.bands[d.pageHeader].height : 0;
        const double footerHeight = d.pageFooter >= 0 ? page.bands[d.pageFooter].height : 0;
        const double capacity = area - footerHeight;

        int first = -1;
        int last = -1;
        // buildPage adds each design page's instances in one run, so first and last (one past the
        // end) bound a contiguous range.
        for (int i = 0; i < int(m_instances.size()); ++i)
            if (m_instances[size_t(i)].page == designPage) {
                if (first < 0)
                    first = i;
                last = i + 1;
            }
        // A design page with no instances still produces one empty span, so it prints as a blank
        // page.
        PageSpan span{designPage, first < 0 ? 0 : first, first < 0 ? 0 : first, false};
        double y = headerHeight;
        bool placed = false;
        // newPage ends the current span just before instance at, then opens a new span starting
        // there with y reset below the header.
        auto newPage = [&](int at) {
            span.last = at;
            m_pages.push_back(span);
            span = PageSpan{designPage, at, at, false};
            y = headerHeight;
            placed = false;
        };
        for (int i = std::max(first, 0); i < last; ++i) {
            const Instance &instance = m_instances[size_t(i)];
            const Band &band = page.bands[instance.band];
            // Breaks happen only after something is placed, so startNewPage or overflow never
            // leaves a span empty.
            if (placed && band.startNewPage)
                newPage(i);
            // A keep-together block moves to a fresh page only if it overflows here and would fit
            // on a fresh page. A block taller than a page flows on as usual. With capacity 1000,
            // header 100, y 800 and block 300: 1100 > 1000 and 400 <= 1000, so a new page starts.
            if (placed && instance.blockEnd > i + 1) {
                double block = 0;
                for (int k = i; k < instance.blockEnd; ++k)
                    block += m_instances[size_t(k)].height;
                if (y + block > capacity && headerHeight + block <= capacity)
                    newPage(i);
            }
            // Ordinary overflow. An instance taller than the capacity is still placed, alone on
            // its page.
            if (placed && y + instance.height > capacity)
                newPage(i);
            y += instance.height;
            placed = true;
            // The header follows the title only when the title is the first instance of the
            // report's very first span.
            if (i == first && band.kind == Band::Kind::ReportTitle && m_pages.empty()) {
                // The title stands above the first page's header.
                span.headerAfterFirst = true;
            }
        }
        // last is never below first, which keeps a design page with no instances at an empty
        // range.
        span.last = std::max(last, span.first);
        m_pages.push_back(span);
    }
}

QSizeF PrintRenderer::pageSizeMm(int page) const
{
    // page must be a valid index into m_pages; the vector is indexed unchecked.
    const Page &p = m_form.pages[m_pages[size_t(page)].designPage];
    return {p.sheetWidth(), p.sheetHeight()};
}

QPageLayout PrintRenderer::pageLayout(int page) const
{
    const Page &p = m_form.pages[m_pages[size_t(page)].designPage];
    // Margins are zero here because paintPage applies the form's margins itself by translating the
    // painter.
    return QPageLayout(QPageSize(QSizeF(p.paperWidth, p.paperHeight), QPageSize::Millimeter),
                       p.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

QVariant PrintRenderer::aggregate(Aggregate kind, const AggregateField &field, int from, int to) const
{
    // Totals read the rows of the data band that holds the field's data, or for COUNT the
    // innermost data band's rows.
    double sum = 0;
    // The extremes start at the far ends of the double range, so the first value replaces both.
    double min = std::numeric_limits<double>::max();
    double max = std::numeric_limits<double>::lowest();
    int count = 0;
    // The field's dataset name selects the master set; any other name means the detail set.
    const bool fromMaster = field.dataSet == QLatin1String("frxdbm");
    const DataSet *set = fromMaster ? m_master : m_detail;
    // column is -1 when there is no dataset or the field name is empty.
    const int column = set && !field.field.isEmpty() ? set->FieldIndex(field.field) : -1;
    for (int i = std::max(from, 0); i < to && i < int(m_instances.size()); ++i) {
        const Instance &instance = m_instances[size_t(i)];
        const Band &band = m_form.pages[instance.page].bands[instance.band];
        if (!isDataKind(band.kind))
            continue;
        const DesignBands &d = m_design[size_t(instance.page)];
        const bool isMaster = instance.band == d.master;
        if (kind == Aggregate::Count) {
            // COUNT counts only instances of the innermost data band: master instances when there
            // is no detail band, otherwise detail instances. Two masters with three details each
            // give 6.
            if (isMaster == (d.detail < 0))
                ++count;
            continue;
        }
        // Values come only from instances of the field's own level: master fields from master
        // instances, detail fields from detail instances.
        if (isMaster != fromMaster || column < 0)
            continue;
        const QVariant v = set->Value(fromMaster ? instance.masterRow : instance.detailRow, column);
        // Null values are skipped and not counted, so AVG divides by the number of non-null
        // values.
        if (v.isNull())
            continue;
        const double x = v.toDouble();
        sum += x;
        min = std::min(min, x);
        max = std::max(max, x);
        ++count;
    }
    switch (kind) {
    case Aggregate::Count: return count;
    case Aggregate::Sum: return sum;
    // With nothing counted, AVG, MIN and MAX give 0.0 instead of a division by zero or the
    // starting extremes.
    case Aggregate::Avg: return count ? QVariant(sum / count) : QVariant(0.0);
    case Aggregate::Min: return count ? QVariant(min) : QVariant(0.0);
    case Aggregate::Max: return count ? QVariant(max) : QVariant(0.0);
    }
    return {};
}

ExpressionScope PrintRenderer::scopeFor(const Instance &instance, int from, int to, int pageNumber)
{
    ExpressionScope scope;
    scope.master = m_master;
    scope.masterRow = instance.masterRow;
    scope.detail = m_detail;
    scope.detailRow = instance.detailRow;
    scope.line = instance.line;
    scope.page = pageNumber;
    // The total page count is never below 1.
    scope.totalPages = std::max(1, pageCount());
    scope.now = m_now;
    // The range is captured by value and the renderer by pointer, so the scope must not outlive
    // this renderer.
    scope.aggregate = [this, from, to](Aggregate kind, const AggregateField &field) { return aggregate(kind, field, from, to); };
    return scope;
}

const QFont &PrintRenderer::fontFor(const ReportObject &object)
{
    // Fonts are cached by object address, so the form's objects must keep their addresses for as
    // long as the renderer lives.
    auto it = m_fonts.find(&object);
    if (it != m_fonts.end())
        return *it;
    QFont font;
    // The installed family list is read once per process.
    static const QStringList known = QFontDatabase::families();
    // A family known here comes first, with the CJK family as fallback; an unknown family is
    // replaced outright.
    if (known.contains(object.font.name, Qt::CaseInsensitive))
        font.setFamilies({object.font.name, cjkFamily()});
    else
        font.setFamilies({cjkFamily()});
    // The stored height may be negative; its absolute value is used as the pixel size, at least 1.
    // A height of -12 gives 12 px.
    font.setPixelSize(std::max(1, std::abs(object.font.height)));
    font.setBold(object.font.style & FontBold);
    font.setItalic(object.font.style & FontItalic);
    font.setUnderline(object.font.style & FontUnderline);
    font.setStrikeOut(object.font.style & FontStrikeOut);
    // Hinting and kerning are off so that glyph advances stay the same on screen, printer and PDF.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return *m_fonts.insert(&object, font);
}

const QImage &PrintRenderer::imageFor(const ReportObject &object)
{
    auto it = m_images.find(&object);
    // Each picture is decoded once. Data that fails to decode caches a null image, which
    // paintObject then skips.
    if (it == m_images.end())
        it = m_images.insert(&object, QImage::fromData(object.picture));
    return *it;
}

double PrintRenderer::textHeight(const ReportObject &object, const QString &text)
{
    QTextLayout layout(text, fontFor(object));
    layout.setTextOption(textOption(object));
    // The text wraps inside the frame less both horizontal gaps, and the vertical gaps are added
    // to the height.
    return layoutLines(layout, object.width - 2 * GapX) + 2 * GapY;
}

double PrintRenderer::bandHeight(const Band &band, const ExpressionScope &scope)
{
    // A band that is not stretched keeps its design height whatever its text.
    if (!band.stretched)
        return band.height;
    double height = band.height;
    for (const ReportObject &object : band.objects) {
        if (object.kind != ReportObject::Kind::Memo || object.stretch == Stretch::None)
            continue;
        const QString text = m_expressions.expand(object.text, object.displayFormat, scope);
        // A stretched band only grows to fit each stretching memo's top plus its text height,
        // never below its design height. A band of 20 with a memo at top 5 needing 40 becomes 45.
        height = std::max(height, object.top + std::max(object.height, textHeight(object, text)));
    }
    return height;
}

void PrintRenderer::paintObject(QPainter &painter, const ReportObject &object, double bandTop, double height,
                                const ExpressionScope &scope)
{
    QRectF box(object.left, bandTop + object.top, object.width, object.height);
    QString text;
    if (object.kind == ReportObject::Kind::Memo) {
        text = m_expressions.expand(object.text, object.displayFormat, scope);
        // height is 0 when the band is not stretched, which keeps the memo at its design size.
        // MaxHeight extends the memo to the stretched band's bottom; ActualHeight fits it to its
        // own text.
        if (height > 0 && object.stretch == Stretch::MaxHeight)
            box.setBottom(bandTop + height);
        else if (height > 0 && object.stretch == Stretch::ActualHeight)
            box.setHeight(std::max(object.height, textHeight(object, text)));
    }
    // The fill is painted first, under the shape, text or picture; lines get no fill.
    if (object.fill.isValid() && object.kind != ReportObject::Kind::Line)
        painter.fillRect(box, object.fill);

    QPen pen(object.frameColor, object.frameWidth);
    // A flat cap keeps line ends at the box edges instead of past them.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (object.kind) {
    case ReportObject::Kind::Line:
        // Diagonal lines run top-left to bottom-right. A zero-width box is a vertical line, and
        // any other box a horizontal one along its top.
        painter.drawLine(box.topLeft(), object.diagonal ? box.bottomRight()
                                                        : (object.width == 0 ? box.bottomLeft() : box.topRight()));
        return;
    case ReportObject::Kind::Rectangle: {
        // An object without a Shape attribute is drawn as a plain rectangle.
        const QString shape = object.attributes.value(QStringLiteral("Shape"), QStringLiteral("skRectangle"));
        if (shape == QLatin1String("skEllipse"))
            painter.drawEllipse(box);
        else if (shape == QLatin1String("skRoundRectangle"))
            painter.drawRoundedRect(box, 8, 8);
        else
            painter.drawRect(box);
        return;
    }
    case ReportObject::Kind::Picture: {
        const QImage &image = imageFor(object);
        if (!image.isNull()) {
            QSizeF size = image.size();
            // The picture is scaled into the box and anchored at its top-left corner, not centred.
            size.scale(box.size(), object.keepAspectRatio ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio);
            painter.drawImage(QRectF(box.topLeft(), size), image);
        }
        break;
    }
    case ReportObject::Kind::Memo: {
        if (!text.isEmpty()) {
            QTextLayout layout(text, fontFor(object));
            layout.setTextOption(textOption(object));
            const double lines = layoutLines(layout, box.width() - 2 * GapX);
            double y = box.top() + GapY;
            // Centred text ignores GapY; bottom-aligned text keeps GapY below it.
            if (object.vAlign == VAlign::Center)
                y = box.top() + (box.height() - lines) / 2;
            else if (object.vAlign == VAlign::Bottom)
                y = box.bottom() - GapY - lines;
            painter.save();
            // The clip is one pixel wider than the box on each side; text that overflows the box
            // is cut there.
            painter.setClipRect(box.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
            painter.setPen(object.font.color);
            layout.draw(&painter, QPointF(box.left() + GapX, y));
            painter.restore();
            painter.setPen(pen);
        }
        break;
    }
    case ReportObject::Kind::Unknown:
        return;
    }
    // Only pictures and memos reach the frame sides: lines, rectangles and unknown objects return
    // earlier.
    drawFrame(painter, box, object.frameSides);
}

double PrintRenderer::paintBand(QPainter &painter, const Band &band, double y, const ExpressionScope &scope)
{
    const double height = bandHeight(band, scope);
    for (const ReportObject &object : band.objects)
        if (object.kind != ReportObject::Kind::Unknown)
            paintObject(painter, object, y, band.stretched ? height : 0, scope);
    return height;
}

void PrintRenderer::paintPage(int pageIndex, QPainter &painter)
{
    const PageSpan &span = m_pages[size_t(pageIndex)];
    const Page &page = m_form.pages[span.designPage];
    const DesignBands &d = m_design[size_t(span.designPage)];
    painter.save();
    // The origin moves to the margins, so band coordinates are relative to the printable area.
    painter.translate(mmToPixels(page.leftMargin), mmToPixels(page.topMargin));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // The page header and footer see the first master row and take totals over the whole span.
    Instance pageInstance;
    pageInstance.masterRow = m_master && m_master->RecordCount() > 0 ? 0 : -1;
    const int pageNumber = pageIndex + 1;
    auto paintPageHeader = [&](double y) {
        return d.pageHeader >= 0 ? paintBand(painter, page.bands[d.pageHeader], y, scopeFor(pageInstance, span.first, span.last, pageNumber)) : 0.0;
    };
    // When the span opens with the report title, no header is drawn at the top; it is drawn just
    // after the title instead.
    double y = span.headerAfterFirst ? 0 : paintPageHeader(0);
    for (int i = span.first; i < span.last; ++i) {
        const Instance &instance = m_instances[size_t(i)];
        // Each instance's totals run from its scopeStart up to, but not including, the instance
        // itself.
        const ExpressionScope scope = scopeFor(instance, instance.scopeStart, i, pageNumber);
        y += paintBand(painter, page.bands[instance.band], y, scope);
        if (i == span.first && span.headerAfterFirst)
            y += paintPageHeader(y);
    }
    if (d.pageFooter >= 0) {
        const Band &footer = page.bands[d.pageFooter];
        // The footer is pinned to the bottom of the printable area, however much the bands filled.
        paintBand(painter, footer, page.printableHeightPixels() - footer.height, scopeFor(pageInstance, span.first, span.last, pageNumber));
    }
    painter.restore();
}

bool PrintRenderer::print(QPagedPaintDevice &device, QString *error)
{
    // Printing prepares the pages itself if none exist yet.
    if (m_pages.empty())
        prepare();
    // The first page's layout is set before begin; each later page's layout is set before newPage,
    // so mixed sheet sizes print correctly.
    device.setPageLayout(pageLayout(0));
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error)
            *error = QStringLiteral("无法开始打印");
        return false;
    }
    for (int k = 0; k < pageCount(); ++k) {
        if (k > 0) {
            device.setPageLayout(pageLayout(k));
            device.newPage();
        }
        painter.save();
        // The renderer draws in units of 96 per inch and is scaled to the device's resolution; a
        // 1200 dpi PDF gives a scale of 12.5.
        const double scale = device.logicalDpiX() / 96.0;
        painter.scale(scale, device.logicalDpiY() / 96.0);
        paintPage(k, painter);
        painter.restore();
    }
    // A failing end returns false without setting the error text.
    return painter.end();
}

bool PrintRenderer::writePdf(const QString &path, const QString &title, QString *error)
{
    QPdfWriter writer(path);
    // 1200 dpi keeps the PDF's text and line positions fine-grained; the page size comes from each
    // page's layout in print.
    writer.setResolution(1200);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Tavro"));
    if (!print(writer, error))
        return false;
    return true;
}

void drawFrame(QPainter &painter, const QRectF &box, int sides)
{
    // sides is a bit set; each edge is drawn on its own, so any combination of edges is possible.
    if (sides & FrameLeft)
        painter.drawLine(box.topLeft(), box.bottomLeft());
    if (sides & FrameRight)
        painter.drawLine(box.topRight(), box.bottomRight());
    if (sides & FrameTop)
        painter.drawLine(box.topLeft(), box.topRight());
    if (sides & FrameBottom)
        painter.drawLine(box.bottomLeft(), box.bottomRight());
}

} // namespace tavro::printform
