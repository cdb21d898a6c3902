#pragma once

#include <QDialog>

class QLabel;
class QComboBox;
class QScrollArea;
class QPushButton;

namespace tavro {

namespace printform {
class PrintRenderer;
}

// The preview of a prepared print form: one page at a time, painted when shown, with zoom,
// previous and next page, printing through the printer dialog and export to PDF.
class PrintPreviewDialog : public QDialog {
public:
    PrintPreviewDialog(printform::PrintRenderer &renderer, const QString &title, QWidget *parent = nullptr);

    int currentPage() const { return m_page; }
    void showPage(int page);
    void setZoom(double zoom);
    // Asks for the file and writes the report there; false when cancelled or failed.
    bool exportPdf();
    void printReport();

private:
    void repaintPage();

    printform::PrintRenderer &m_renderer;
    QString m_title;
    int m_page = 0;
    double m_zoom = 1.0;
    QLabel *m_image = nullptr;
    QLabel *m_pageLabel = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPushButton *m_prior = nullptr;
    QPushButton *m_next = nullptr;
};

} // namespace tavro
