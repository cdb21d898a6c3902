/*
 * Shows a renderer's pages one at a time as an image in a scroll area, with page stepping, a zoom
 * choice, printing and PDF export. The constructor builds the toolbar and the scroll area, wires
 * the controls, and paints the first page. Every page step or zoom change goes through showPage or
 * setZoom into repaintPage, which draws only the page on show. Printing and export hand the whole
 * report back to the renderer and throw ReportError when it fails. The renderer is held by
 * reference, so it must outlive the dialog.
 */
#include "tavro/report/printpreviewdialog.h"

#include "tavro/report/printrenderer.h"
#include "tavro/report/reporterror.h"

#include "basalt/dialogs.h"
#include "basalt/guardedconnect.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavro {

PrintPreviewDialog::PrintPreviewDialog(printform::PrintRenderer &renderer, const QString &title, QWidget *parent)
    : QDialog(parent)
    , m_renderer(renderer)
    , m_title(title)
{
    setObjectName(QStringLiteral("PrintPreviewDialog"));
    setWindowTitle(QStringLiteral("打印预览 - %1").arg(title));
    resize(900, 1000);

    auto *bar = new QHBoxLayout;
    m_prior = new QPushButton(QStringLiteral("上一页"), this);
    m_prior->setObjectName(QStringLiteral("BtnPrior"));
    m_next = new QPushButton(QStringLiteral("下一页"), this);
    m_next->setObjectName(QStringLiteral("BtnNext"));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("LabelPage"));
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("ComboZoom"));
    // Each entry keeps its zoom factor as item data, so 125 is stored as 1.25; the zoom handler
    // reads that value back rather than parsing the text.
    for (int percent : {50, 75, 100, 125, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    // Index 2 is the 100% entry. It is selected before the signals are connected below, so this
    // choice triggers no repaint of its own.
    m_zoomBox->setCurrentIndex(2);
    auto *print = new QPushButton(QStringLiteral("打印"), this);
    print->setObjectName(QStringLiteral("BtnPrint"));
    auto *pdf = new QPushButton(QStringLiteral("导出PDF"), this);
    pdf->setObjectName(QStringLiteral("BtnExportPdf"));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("BtnClose"));
    bar->addWidget(m_prior);
    bar->addWidget(m_next);
    bar->addWidget(m_pageLabel);
    bar->addWidget(m_zoomBox);
    bar->addStretch();
    bar->addWidget(print);
    bar->addWidget(pdf);
    bar->addWidget(close);

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // No parent is given because setWidget hands the label to the scroll area, which then owns it.
    m_image = new QLabel;
    m_image->setObjectName(QStringLiteral("PageImage"));
    m_scroll->setWidget(m_image);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll);

    // The buttons may ask for a page past either end; showPage clamps the index, so these lambdas
    // need no bounds check.
    connectGuarded(m_prior, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connectGuarded(m_next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connectGuarded(m_zoomBox, &QComboBox::currentIndexChanged, this, [this] { setZoom(m_zoomBox->currentData().toDouble()); });
    connectGuarded(print, &QPushButton::clicked, this, &PrintPreviewDialog::printReport);
    connectGuarded(pdf, &QPushButton::clicked, this, [this] { exportPdf(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The first paint comes last, once every widget exists. With no pages, the label reads page 0
    // of 0 and both step buttons are disabled.
    showPage(0);
}

void PrintPreviewDialog::showPage(int page)
{
    // The max(0, …) keeps the upper bound at 0 or more, so a report with no pages gives page 0
    // rather than an inverted range. With 3 pages, a request for page 5 becomes 2 and a request
    // for -1 becomes 0.
    m_page = std::clamp(page, 0, std::max(0, m_renderer.pageCount() - 1));
    repaintPage();
}

void PrintPreviewDialog::setZoom(double zoom)
{
    m_zoom = zoom;
    repaintPage();
}

void PrintPreviewDialog::repaintPage()
{
    const int pages = m_renderer.pageCount();
    // With no pages, the current page shows as 0 instead of 1.
    m_pageLabel->setText(QStringLiteral("第 %1 页 / 共 %2 页").arg(pages ? m_page + 1 : 0).arg(pages));
    m_prior->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < pages);
    if (pages == 0)
        return;
    // Only the page on show is painted: a long report costs no more to look at than a short one.
    const QSizeF mm = m_renderer.pageSizeMm(m_page);
    // This is the image's pixels per millimetre of sheet. At zoom 1.5 the image is 1.5 times its
    // 100% size in each direction.
    const double pixels = m_zoom * printform::PixelsPerMm;
    QImage image(QSize(int(mm.width() * pixels), int(mm.height() * pixels)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The renderer draws in its own unzoomed pixel units, so the painter is scaled to match the
    // enlarged image.
    painter.scale(m_zoom, m_zoom);
    m_renderer.paintPage(m_page, painter);
    painter.end();
    m_image->setPixmap(QPixmap::fromImage(image));
    // Sizing the label to the image lets the scroll area offer scrollbars over the whole page.
    m_image->resize(image.size());
}

bool PrintPreviewDialog::exportPdf()
{
    const QString path = Dialogs::instance().getSaveFileName(QStringLiteral("导出PDF"), m_title + QStringLiteral(".pdf"),
                                                             QStringLiteral("PDF文件 (*.pdf)"));
    // An empty path means the save dialog was cancelled, which is reported as false with nothing
    // written.
    if (path.isEmpty())
        return false;
    QString error;
    // Failure is thrown rather than returned; these handlers are connected through connectGuarded.
    if (!m_renderer.writePdf(path, m_title, &error))
        throw ReportError(QStringLiteral("导出PDF失败：%1").arg(error));
    return true;
}

void PrintPreviewDialog::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(m_title);
    // The printer starts with the first page's layout. The renderer's print sets the layout again
    // for each later page.
    printer.setPageLayout(m_renderer.pageLayout(0));
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    // The page range the user can pick runs from 1 to the renderer's page count.
    dialog.setMinMax(1, m_renderer.pageCount());
    // Closing or cancelling the print dialog leaves without printing or throwing.
    if (Dialogs::instance().execModal(dialog) != QDialog::Accepted)
        return;
    QString error;
    if (!m_renderer.print(printer, &error))
        throw ReportError(QStringLiteral("打印失败：%1").arg(error));
}

} // namespace tavro
