/*
 * A maximized dialog for editing the first page of a print form, with a draggable field list, a
 * canvas and a property panel side by side under a toolbar. Each edit, from the canvas, the
 * property panel or a toolbar button, goes through change or commit: the form is copied, edited in
 * place and compared with the copy. When they differ, the bands are restacked if their order or
 * heights changed and the pair is pushed onto the undo stack as a FormChange that restores through
 * setForm. The stack's clean state stands for saved, so closing asks about unsaved edits, and
 * runPrintDesigner hands back the form only when the dialog is accepted.
 */
#include "tavro/report/printdesigner.h"

#include "designcanvas.h"
#include "designedit.h"
#include "designproperties.h"

#include "basalt/dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

namespace tavro {

using namespace printform;

namespace {

// Heading rows carry no data set under DataSetRole, which is how mimeData tells them from field
// rows.
constexpr int DataSetRole = Qt::UserRole;
constexpr int FieldRole = Qt::UserRole + 1;

// The fields of both data sets, dragged out as "dataSet\nfield".
class FieldList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    // Only the first selected row is dragged: set frxdbm and field NAME give "frxdbm\nNAME" for
    // the canvas and [frxdbm."NAME"] as plain text; a heading yields no data and so no drag.
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        if (items.isEmpty() || items.first()->data(DataSetRole).toString().isEmpty())
            return nullptr;
        auto *data = new QMimeData;
        const QListWidgetItem *item = items.first();
        data->setData(DesignCanvas::fieldMimeType(),
                      (item->data(DataSetRole).toString() + QLatin1Char('\n') + item->data(FieldRole).toString()).toUtf8());
        data->setText(QStringLiteral("[%1.\"%2\"]").arg(item->data(DataSetRole).toString(), item->data(FieldRole).toString()));
        return data;
    }
};

QToolButton *toolButton(QHBoxLayout *layout, const QString &name, const QString &text)
{
    // Adding it to the layout puts the button inside the widget that owns the layout.
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(button);
    return button;
}

// Whether the bands' order or heights differ, so their places in the view need stacking anew.
bool bandsMoved(const PrintForm &before, const PrintForm &after)
{
    // Only the first page is compared, by band names and heights; a band whose objects alone
    // changed does not count.
    const QList<Band> &a = before.pages.first().bands;
    const QList<Band> &b = after.pages.first().bands;
    if (a.size() != b.size())
        return true;
    for (int i = 0; i < a.size(); ++i)
        if (a.at(i).name != b.at(i).name || a.at(i).height != b.at(i).height)
            return true;
    return false;
}

} // namespace

PrintDesigner::PrintDesigner(const DesignerRequest &request, QWidget *parent)
    : QDialog(parent), m_form(request.form), m_preview(request.preview), m_undo(new QUndoStack(this))
{
    setObjectName(QStringLiteral("PrintDesigner"));
    setWindowTitle(request.title.isEmpty() ? QStringLiteral("打印模板设计") : request.title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowState(Qt::WindowMaximized);
    // Every later step reads pages.first(), so a form without pages gets an empty one.
    if (m_form.pages.isEmpty())
        m_form.pages.append(Page());

    m_canvas = new DesignCanvas;
    m_properties = new DesignProperties;
    auto *pageView = new QScrollArea;
    pageView->setObjectName(QStringLiteral("PageView"));
    pageView->setWidget(m_canvas);
    pageView->setBackgroundRole(QPalette::Dark);
    auto *propertyView = new QScrollArea;
    propertyView->setWidget(m_properties);
    propertyView->setWidgetResizable(true);
    propertyView->setMinimumWidth(260);

    auto *splitter = new QSplitter;
    splitter->addWidget(buildFieldList(request));
    splitter->addWidget(pageView);
    splitter->addWidget(propertyView);
    // The page view takes any width beyond the initial 180, 800 and 280 sizes.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 800, 280});

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildToolBar());
    layout->addWidget(splitter, 1);

    // The canvas edits m_form through this pointer and reports each finished edit with a copy from
    // before it, which commit compares and records.
    m_canvas->setForm(&m_form);
    connect(m_canvas, &DesignCanvas::edited, this, [this](const PrintForm &before, const QString &text) { commit(before, text); });
    connect(m_canvas, &DesignCanvas::selectionChanged, this, &PrintDesigner::showSelection);
    // Property edits act on the canvas's current selection; with nothing fitting selected the edit
    // is skipped, the form stays equal to the copy and commit records nothing.
    m_properties->onObjectEdit = [this](const QString &text, const DesignProperties::ObjectEdit &edit) {
        const DesignCanvas::Selection s = m_canvas->selection();
        change(text, [&](Page &page) {
            if (s.band >= 0 && s.object >= 0)
                edit(page.bands[s.band].objects[s.object]);
        });
    };
    m_properties->onBandEdit = [this](const QString &text, const DesignProperties::BandEdit &edit) {
        const DesignCanvas::Selection s = m_canvas->selection();
        change(text, [&](Page &page) {
            if (s.band >= 0)
                edit(page.bands[s.band]);
        });
    };

    auto *deleteKey = new QAction(m_canvas);
    deleteKey->setShortcut(QKeySequence::Delete);
    // Delete works only while the canvas has focus; it removes the band when no object is
    // selected, otherwise the object.
    deleteKey->setShortcutContext(Qt::WidgetShortcut);
    m_canvas->addAction(deleteKey);
    connect(deleteKey, &QAction::triggered, this, [this] { deleteSelected(m_canvas->selection().object < 0); });
    auto *undoKey = new QAction(this);
    undoKey->setShortcut(QKeySequence::Undo);
    addAction(undoKey);
    connect(undoKey, &QAction::triggered, m_undo, &QUndoStack::undo);
    auto *redoKey = new QAction(this);
    // Ctrl+Y is added beside the platform's own redo key.
    redoKey->setShortcuts({QKeySequence(QKeySequence::Redo), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    addAction(redoKey);
    connect(redoKey, &QAction::triggered, m_undo, &QUndoStack::redo);
    showSelection();
}

PrintDesigner::~PrintDesigner() = default;

QWidget *PrintDesigner::buildToolBar()
{
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    connect(toolButton(row, QStringLiteral("BtnSave"), QStringLiteral("保存")), &QToolButton::clicked, this, &PrintDesigner::save);
    QToolButton *preview = toolButton(row, QStringLiteral("BtnPreview"), QStringLiteral("预览"));
    // Without a preview callback the button stays disabled.
    preview->setEnabled(bool(m_preview));
    connect(preview, &QToolButton::clicked, this, [this] {
        if (m_preview)
            m_preview(m_form);
    });
    QToolButton *undo = toolButton(row, QStringLiteral("BtnUndo"), QStringLiteral("撤销"));
    undo->setEnabled(false);
    connect(undo, &QToolButton::clicked, m_undo, &QUndoStack::undo);
    connect(m_undo, &QUndoStack::canUndoChanged, undo, &QWidget::setEnabled);
    QToolButton *redo = toolButton(row, QStringLiteral("BtnRedo"), QStringLiteral("重做"));
    redo->setEnabled(false);
    connect(redo, &QToolButton::clicked, m_undo, &QUndoStack::redo);
    connect(m_undo, &QUndoStack::canRedoChanged, redo, &QWidget::setEnabled);
    row->addSpacing(16);
    // objects and kinds are parallel: entry i gives the button's name and caption, kinds[i] the
    // kind of object it adds.
    const std::pair<const char *, const char *> objects[] = {
        {"BtnAddText", "文本"}, {"BtnAddLine", "线条"}, {"BtnAddRect", "矩形"}};
    const ReportObject::Kind kinds[] = {ReportObject::Kind::Memo, ReportObject::Kind::Line, ReportObject::Kind::Rectangle};
    for (int i = 0; i < 3; ++i)
        connect(toolButton(row, QString::fromLatin1(objects[i].first), QString::fromUtf8(objects[i].second)),
                &QToolButton::clicked, this, [this, kind = kinds[i]] { addObject(int(kind)); });
    connect(toolButton(row, QStringLiteral("BtnDeleteObject"), QStringLiteral("删除对象")), &QToolButton::clicked, this,
            [this] { deleteSelected(false); });
    row->addSpacing(16);
    m_bandKind = new QComboBox;
    m_bandKind->setObjectName(QStringLiteral("BandKindCombo"));
    for (Band::Kind kind : designableBandKinds())
        m_bandKind->addItem(bandKindText(kind), int(kind));
    // Master data is the kind preselected for new bands.
    m_bandKind->setCurrentIndex(m_bandKind->findData(int(Band::Kind::MasterData)));
    row->addWidget(m_bandKind);
    connect(toolButton(row, QStringLiteral("BtnAddBand"), QStringLiteral("添加区")), &QToolButton::clicked, this, &PrintDesigner::addBand);
    connect(toolButton(row, QStringLiteral("BtnDeleteBand"), QStringLiteral("删除区")), &QToolButton::clicked, this,
            [this] { deleteSelected(true); });
    connect(toolButton(row, QStringLiteral("BtnBandUp"), QStringLiteral("区上移")), &QToolButton::clicked, this, [this] { moveBand(-1); });
    connect(toolButton(row, QStringLiteral("BtnBandDown"), QStringLiteral("区下移")), &QToolButton::clicked, this, [this] { moveBand(1); });
    row->addStretch();
    connect(toolButton(row, QStringLiteral("BtnClose"), QStringLiteral("关闭")), &QToolButton::clicked, this, &PrintDesigner::reject);
    return bar;
}

QWidget *PrintDesigner::buildFieldList(const DesignerRequest &request)
{
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto *hint = new QLabel(QStringLiteral("把字段拖到区中"));
    column->addWidget(hint);
    m_fields = new FieldList;
    m_fields->setObjectName(QStringLiteral("FieldList"));
    m_fields->setDragEnabled(true);
    m_fields->setDragDropMode(QAbstractItemView::DragOnly);
    // These two data set names are the ones the print expressions read fields from.
    const std::pair<QString, const QStringList *> sets[] = {{QStringLiteral("frxdbm"), &request.masterFields},
                                                            {QStringLiteral("frxdbd"), &request.detailFields}};
    for (const auto &[dataSet, fields] : sets) {
        auto *heading = new QListWidgetItem(dataSet == QStringLiteral("frxdbm") ? QStringLiteral("主表 (frxdbm)")
                                                                                 : QStringLiteral("明细 (frxdbd)"));
        // Headings are enabled for display but neither selectable nor draggable.
        heading->setFlags(Qt::ItemIsEnabled);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        m_fields->addItem(heading);
        for (const QString &field : *fields) {
            auto *item = new QListWidgetItem(QStringLiteral("  ") + field);
            item->setData(DataSetRole, dataSet);
            item->setData(FieldRole, field);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
            m_fields->addItem(item);
        }
    }
    column->addWidget(m_fields, 1);
    return panel;
}

// Replaces the whole form without touching the undo stack; FormChange is given it as the way to
// put a state back.
void PrintDesigner::setForm(const PrintForm &form)
{
    m_form = form;
    m_canvas->formChanged();
    showSelection();
}

void PrintDesigner::commit(const PrintForm &before, const QString &text)
{
    // An edit that changed nothing leaves no undo step and so keeps the clean state.
    if (m_form == before)
        return;
    // Restacking happens before the push so the state recorded as after already has the new band
    // positions.
    if (bandsMoved(before, m_form))
        stackBands(m_form.pages.first());
    m_undo->push(new FormChange(before, m_form, text, [this](const PrintForm &form) { setForm(form); }));
    m_canvas->formChanged();
    showSelection();
}

void PrintDesigner::change(const QString &text, const std::function<void(Page &)> &edit)
{
    // The whole form is copied so that a step can restore it, even though only the first page is
    // handed to edit.
    const PrintForm before = m_form;
    edit(m_form.pages.first());
    commit(before, text);
}

void PrintDesigner::showSelection()
{
    const DesignCanvas::Selection s = m_canvas->selection();
    const Page &page = m_form.pages.first();
    // The selection's indices are used unchecked against m_form, so the canvas must never keep
    // indices of removed items.
    const Band *band = s.band >= 0 ? &page.bands.at(s.band) : nullptr;
    m_properties->showSelection(band, band && s.object >= 0 ? &band->objects.at(s.object) : nullptr);
}

void PrintDesigner::addObject(int kind)
{
    const DesignCanvas::Selection s = m_canvas->selection();
    // Objects go into a band, so one must be selected first.
    if (s.band < 0) {
        Dialogs::instance().information(QStringLiteral("请先选择一个区。"));
        return;
    }
    const ReportObject object = newObject(m_form, ReportObject::Kind(kind));
    change(QStringLiteral("添加对象"), [&](Page &page) { page.bands[s.band].objects.append(object); });
    // The appended object is the band's last, so the selection moves to index size - 1.
    m_canvas->setSelection({s.band, int(m_form.pages.first().bands.at(s.band).objects.size()) - 1});
}

void PrintDesigner::addBand()
{
    const auto kind = Band::Kind(m_bandKind->currentData().toInt());
    // A new band goes right after the selected one or at the end: with band 1 selected it is
    // inserted at 2.
    const int at = m_canvas->selection().band >= 0 ? m_canvas->selection().band + 1 : int(m_form.pages.first().bands.size());
    const Band band = newBand(m_form, m_form.pages.first(), kind);
    change(QStringLiteral("添加区"), [&](Page &page) { page.bands.insert(at, band); });
    m_canvas->setSelection({at, -1});
}

void PrintDesigner::deleteSelected(bool band)
{
    const DesignCanvas::Selection s = m_canvas->selection();
    if (s.band < 0 || (!band && s.object < 0))
        return;
    // The selection is cleared or narrowed before removal so the canvas never points at the
    // removed band or object.
    m_canvas->setSelection(band ? DesignCanvas::Selection{} : DesignCanvas::Selection{s.band, -1});
    if (band)
        change(QStringLiteral("删除区"), [&](Page &page) { page.bands.removeAt(s.band); });
    else
        change(QStringLiteral("删除对象"), [&](Page &page) { page.bands[s.band].objects.removeAt(s.object); });
}

void PrintDesigner::moveBand(int step)
{
    const int from = m_canvas->selection().band;
    const int to = from + step;
    // Moving the top band up or the bottom band down does nothing; the selection follows the moved
    // band.
    if (from < 0 || to < 0 || to >= m_form.pages.first().bands.size())
        return;
    change(QStringLiteral("移动区"), [&](Page &page) { page.bands.swapItemsAt(from, to); });
    m_canvas->setSelection({to, -1});
}

PrintForm PrintDesigner::savedForm() const
{
    PrintForm saved;
    QString error;
    // The form is written and read back so the caller gets what its saved text yields; if reading
    // fails the edited form is returned and the error text is dropped.
    return readPrintForm(writePrintForm(m_form), saved, &error) ? saved : m_form;
}

bool PrintDesigner::isModified() const
{
    return !m_undo->isClean();
}

void PrintDesigner::save()
{
    // Marking the stack clean makes the current state count as saved.
    m_undo->setClean();
    accept();
}

void PrintDesigner::reject()
{
    // Also reached by the Close button and by Escape; Yes saves and accepts, No closes without
    // saving, any other answer keeps the dialog open.
    if (isModified()) {
        switch (Dialogs::instance().questionYesNoCancel(QStringLiteral("打印模板已修改，是否保存？"))) {
        case QMessageBox::Yes: save(); return;
        case QMessageBox::No: break;
        default: return;
        }
    }
    QDialog::reject();
}

bool runPrintDesigner(DesignerRequest &request, QWidget *parent)
{
    // request.form changes only when the dialog is accepted, which happens only through save.
    PrintDesigner designer(request, parent);
    if (Dialogs::instance().execModal(designer) != QDialog::Accepted)
        return false;
    request.form = designer.savedForm();
    return true;
}

} // namespace tavro
