#pragma once

// The print-form designer: an office administrator lays out a document's print form on its
// page — bands, texts bound to the document's fields, lines and rectangles — previews it with
// the document's data and saves it.

#include "tavro/report/printform.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QListWidget;
class QToolButton;
class QUndoStack;

namespace tavro::printform {
class DesignCanvas;
class DesignProperties;
}

namespace tavro {

struct DesignerRequest {
    printform::PrintForm form;
    QStringList masterFields;   // the fields of "frxdbm", the document's header row
    QStringList detailFields;   // the fields of "frxdbd", its lines
    // Shows the form as it stands with the document's data; none: the preview button is off.
    std::function<void(const printform::PrintForm &)> preview;
    QString title;
};

// Runs the designer modally through Dialogs::instance().execModal; true when the user saved
// (request.form then holds the result).
bool runPrintDesigner(DesignerRequest &request, QWidget *parent = nullptr);

// The designer's window. The form it holds is the one truth: every edit changes the form and
// goes on the undo stack as the form before and after; the page and the panel only show it.
// The first page is designed; further pages and whatever the form holds that the designer does
// not know are kept as they are.
class PrintDesigner : public QDialog {
    Q_OBJECT

public:
    explicit PrintDesigner(const DesignerRequest &request, QWidget *parent = nullptr);
    ~PrintDesigner() override;

    // The form as it stands, and as a saved file reads it back.
    const printform::PrintForm &form() const { return m_form; }
    printform::PrintForm savedForm() const;
    bool isModified() const;

    printform::DesignCanvas *canvas() const { return m_canvas; }
    QUndoStack *undoStack() const { return m_undo; }

    void save();

public slots:
    // Asks whether to save a changed form; "cancel" keeps the designer open.
    void reject() override;

private:
    QWidget *buildToolBar();
    QWidget *buildFieldList(const DesignerRequest &request);
    void setForm(const printform::PrintForm &form);
    void commit(const printform::PrintForm &before, const QString &text);
    void change(const QString &text, const std::function<void(printform::Page &)> &edit);
    void showSelection();
    void addObject(int kind);
    void addBand();
    void deleteSelected(bool band);
    void moveBand(int step);

    printform::PrintForm m_form;
    std::function<void(const printform::PrintForm &)> m_preview;
    QUndoStack *m_undo = nullptr;
    printform::DesignCanvas *m_canvas = nullptr;
    printform::DesignProperties *m_properties = nullptr;
    QListWidget *m_fields = nullptr;
    QComboBox *m_bandKind = nullptr;
};

} // namespace tavro
