// The print-form designer driven through its widgets: fields dropped on bands, objects moved and
// resized on the grid, properties and bands changed, every step undone back to the form it was
// given, and a saved form reading back as saved with what the designer does not know still there.

#include "tavro/report/printdesigner.h"

#include "../src/designcanvas.h"
#include "../src/designedit.h"

#include "basalt/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

#include <memory>

using namespace tavro;
using namespace tavro::printform;

namespace {

// The form's parts that the tests rely on: ReportTitle1 is band 0 and MasterData1 band 1. Memo2 at
// Left 3 is the object expected to be off the grid. The bar code with its Extra child and the
// TfrxOverlay band must come back as unknown kinds with their raw XML kept.
const char *storedForm = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.7.1">
  <Datasets><item DataSetName="frxdbm"/></Datasets>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxReportTitle Name="ReportTitle1" Height="37.8" Left="0" Top="18" Width="718.11">
      <TfrxMemoView Name="Memo1" Left="0" Top="3" Width="718.11" Height="26" Font.Height="-21" Font.Name="宋体" HAlign="haCenter" Text="销售订单"/>
      <TfrxBarCodeView Name="BarCode1" Left="600" Top="0" Width="79" Height="30" BarType="bcCode128"><Extra A="1"/></TfrxBarCodeView>
    </TfrxReportTitle>
    <TfrxMasterData Name="MasterData1" Height="45.35" Left="0" Top="80" Width="718.11" DataSetName="frxdbm">
      <TfrxMemoView Name="Memo2" Left="3" Top="5" Width="120" Height="18.9" Text="[frxdbm.&quot;vNo&quot;]"/>
    </TfrxMasterData>
    <TfrxOverlay Name="Overlay1" Height="10" Top="140" Width="718"/>
  </TfrxReportPage>
</TfrxReport>
)";

// A parse failure ends the whole test run with the reader's error. Master fields bind to frxdbm
// when dropped and detail fields to frxdbd.
DesignerRequest request()
{
    DesignerRequest r;
    QString error;
    if (!readPrintForm(storedForm, r.form, &error))
        qFatal("%s", qPrintable(error));
    r.masterFields = {QStringLiteral("vNo"), QStringLiteral("dDate"), QStringLiteral("vCustomer")};
    r.detailFields = {QStringLiteral("vGoods"), QStringLiteral("fQty"), QStringLiteral("fAmount")};
    return r;
}

// Looks a widget up by object name and aborts the run if it is missing, so callers never get null.
template <typename T>
T *child(QWidget &parent, const char *name)
{
    T *w = parent.findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no %s", name);
    return w;
}

void click(QWidget &parent, const char *button)
{
    child<QToolButton>(parent, button)->click();
}

// Press and release carry the left button as the acting button; moves carry none. `buttons` is the
// held-button state the event reports.
void mouse(QWidget *target, QEvent::Type type, const QPointF &at, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Two moves, to the midpoint and then the end, so the canvas sees motion between press and
// release.
void drag(DesignCanvas *canvas, const QPointF &from, const QPointF &to)
{
    mouse(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(canvas, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouse(canvas, QEvent::MouseMove, to, Qt::LeftButton);
    mouse(canvas, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Drops the field list's entry of a field on the canvas, as a drag from the list ends.
void dropField(PrintDesigner &designer, const QString &field, const QPointF &at)
{
    auto *list = child<QListWidget>(designer, "FieldList");
    // The list shows each field name after two leading spaces, so the exact match needs that
    // prefix.
    const QList<QListWidgetItem *> found = list->findItems(QStringLiteral("  ") + field, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    // The mime data is built by the list's model, as a real drag would carry it; the caller owns
    // it, so it is held in a unique_ptr.
    std::unique_ptr<QMimeData> data(list->model()->mimeData({list->indexFromItem(found.first())}));
    QVERIFY(data);
    // The application passes drops on only from a running drag, so the event goes to the canvas itself.
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // QWidget::event is protected, but QObject::event is public; calling through the base still
    // dispatches to the canvas's own handler.
    static_cast<QObject *>(designer.canvas())->event(&drop);
}

// Compares with a small tolerance because positions are doubles.
bool onGrid(double value)
{
    return qAbs(value - snapToGrid(value)) < 1e-9;
}

// Meaningful only when an object, not a band alone, is selected on the first page.
const ReportObject &selected(const PrintDesigner &designer)
{
    const DesignCanvas::Selection s = designer.canvas()->selection();
    return designer.form().pages.first().bands.at(s.band).objects.at(s.object);
}

} // namespace

class TestPrintDesigner : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void editsUndoToTheOriginalAndRedo();
    void savedFormReadsBackWithUnknownsKept();
    void closingAsksOnlyWhenChanged_data();
    void closingAsksOnlyWhenChanged();

private:
    // Installed once in initTestCase and shared by every slot; each check clears its lines first.
    BatchDialogs *m_dialogs = nullptr;
};

void TestPrintDesigner::initTestCase()
{
    m_dialogs = new BatchDialogs;
    m_dialogs->setEcho(false);
    Dialogs::install(m_dialogs);
}

void TestPrintDesigner::editsUndoToTheOriginalAndRedo()
{
    // Sized and shown so the canvas has the geometry that bandRect, objectRect and key events
    // need.
    PrintDesigner designer(request());
    designer.resize(1366, 768);
    designer.show();
    const PrintForm original = designer.form();
    DesignCanvas *canvas = designer.canvas();
    // Index 1 because ReportTitle1 is band 0.
    const int masterBand = 1;

    // A field dropped on the master band becomes a text bound to it, placed on the grid.
    const QRectF band = canvas->bandRect(masterBand);
    dropField(designer, QStringLiteral("vCustomer"), band.topLeft() + QPointF(161, 11));
    // Memo2 plus the dropped text.
    QCOMPARE(designer.form().pages.first().bands.at(masterBand).objects.size(), 2);
    QCOMPARE(selected(designer).text, QStringLiteral("[frxdbm.\"vCustomer\"]"));
    QVERIFY(onGrid(selected(designer).left) && onGrid(selected(designer).top));
    QCOMPARE(selected(designer).left, snapToGrid(161));
    dropField(designer, QStringLiteral("fAmount"), band.topLeft() + QPointF(300, 2));
    // A detail field keeps its frxdbd binding even when dropped on the master band.
    QCOMPARE(selected(designer).text, QStringLiteral("[frxdbd.\"fAmount\"]"));

    // Arrow keys step on the grid; with Shift they resize. An object off the grid snaps to it.
    canvas->setSelection({masterBand, 0});
    const ReportObject offGrid = selected(designer);
    QVERIFY(!onGrid(offGrid.left));
    QTest::keyClick(canvas, Qt::Key_Right);
    // The Right key first snaps the left edge to the grid, then steps one grid unit.
    QCOMPARE(selected(designer).left, snapToGrid(offGrid.left) + DesignGrid);
    // Shift+Down grows the height by one step and leaves the position unchanged.
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(selected(designer).height, snapToGrid(offGrid.height) + DesignGrid);
    QCOMPARE(selected(designer).left, snapToGrid(offGrid.left) + DesignGrid);

    // The mouse moves an object by its body and resizes it by its lower right corner.
    const ReportObject before = selected(designer);
    QRectF box = canvas->objectRect(masterBand, 0);
    // Dragging the body moves it; the selection stays on the same object and the width stays
    // unchanged.
    drag(canvas, box.center(), box.center() + QPointF(40, 0));
    QCOMPARE(canvas->selection(), (DesignCanvas::Selection{masterBand, 0}));
    QCOMPARE(selected(designer).left, snapToGrid(before.left + 40));
    QCOMPARE(selected(designer).width, before.width);
    box = canvas->objectRect(masterBand, 0);
    // Dragging the lower-right corner resizes both dimensions, each snapped, without moving the
    // left edge.
    drag(canvas, box.bottomRight(), box.bottomRight() + QPointF(25, 9));
    QCOMPARE(selected(designer).width, snapToGrid(before.width + 25));
    QCOMPARE(selected(designer).height, snapToGrid(before.height + 9));
    QCOMPARE(selected(designer).left, snapToGrid(before.left + 40));

    // The property panel changes the selected text's font.
    child<QDoubleSpinBox>(designer, "PropFontSize")->setValue(15);
    child<QCheckBox>(designer, "PropBold")->click();
    QCOMPARE(selected(designer).font.pointSize(), 15.0);
    QCOMPARE(selected(designer).font.style, int(FontBold));

    // Bands: a detail band added after the selected one, moved up, and another one deleted.
    canvas->setSelection({masterBand, -1});
    auto *kinds = child<QComboBox>(designer, "BandKindCombo");
    kinds->setCurrentIndex(kinds->findData(int(Band::Kind::DetailData)));
    // The new band goes in after band 1, at index 2, making four bands. A detail band is bound to
    // frxdbd and named DetailData1.
    click(designer, "BtnAddBand");
    const QList<Band> &bands = designer.form().pages.first().bands;
    QCOMPARE(bands.size(), 4);
    QCOMPARE(bands.at(2).kind, Band::Kind::DetailData);
    QCOMPARE(bands.at(2).dataSetName, QStringLiteral("frxdbd"));
    QCOMPARE(bands.at(2).name, QStringLiteral("DetailData1"));
    // Moving up swaps it with the master band and the selection follows it.
    click(designer, "BtnBandUp");
    QCOMPARE(designer.form().pages.first().bands.at(1).name, QStringLiteral("DetailData1"));
    QCOMPARE(canvas->selection(), (DesignCanvas::Selection{1, -1}));
    // Bands stay stacked in their new order.
    QVERIFY(designer.form().pages.first().bands.at(1).top < designer.form().pages.first().bands.at(2).top);
    // Deleting the title band leaves DetailData1 first.
    canvas->setSelection({0, -1});
    click(designer, "BtnDeleteBand");
    QCOMPARE(designer.form().pages.first().bands.size(), 3);
    QCOMPARE(designer.form().pages.first().bands.at(0).name, QStringLiteral("DetailData1"));

    // Every step undoes back to the form as given, and redoes to the edited one.
    const PrintForm edited = designer.form();
    QVERIFY(designer.isModified());
    auto *undo = child<QToolButton>(designer, "BtnUndo");
    auto *redo = child<QToolButton>(designer, "BtnRedo");
    // Undo stays enabled until the stack is exhausted. After that, the form equals the original
    // and isModified turns false again.
    while (undo->isEnabled())
        undo->click();
    QVERIFY(designer.form() == original);
    QVERIFY(!designer.isModified());
    while (redo->isEnabled())
        redo->click();
    QVERIFY(designer.form() == edited);
}

void TestPrintDesigner::savedFormReadsBackWithUnknownsKept()
{
    DesignerRequest r = request();
    QList<PrintForm> previewed;
    // Collects each form handed to the preview callback instead of showing it.
    r.preview = [&](const PrintForm &form) { previewed.append(form); };
    PrintDesigner designer(r);
    designer.resize(1366, 768);
    designer.show();
    DesignCanvas *canvas = designer.canvas();

    dropField(designer, QStringLiteral("dDate"), canvas->bandRect(1).topLeft() + QPointF(200, 4));
    auto *text = child<QPlainTextEdit>(designer, "PropText");
    text->setPlainText(QStringLiteral("日期：[frxdbm.\"dDate\"]"));
    // The text editor commits only on focus-out, so the test sends one after setting the text.
    QFocusEvent leave(QEvent::FocusOut, Qt::MouseFocusReason);   // the text is taken when the editor is left
    QApplication::sendEvent(text, &leave);
    QCOMPARE(selected(designer).text, QStringLiteral("日期：[frxdbm.\"dDate\"]"));
    auto *format = child<QComboBox>(designer, "PropFormat");
    format->setCurrentIndex(format->findText(QStringLiteral("yyyy-mm-dd")));
    // setCurrentIndex does not emit activated, which is the signal the designer acts on, so it is
    // emitted by hand.
    emit format->activated(format->currentIndex());
    QCOMPARE(selected(designer).displayFormat.format, QStringLiteral("yyyy-mm-dd"));

    click(designer, "BtnPreview");
    QCOMPARE(previewed.size(), 1);
    QVERIFY(previewed.first() == designer.form());

    QSignalSpy finished(&designer, &QDialog::finished);
    // Saving closes the designer once, with Accepted.
    click(designer, "BtnSave");
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));

    const PrintForm saved = designer.savedForm();
    // Writing and reading back must give an equal form, and writing again must give the same
    // bytes.
    const QByteArray file = writePrintForm(saved);
    PrintForm reread;
    QString error;
    QVERIFY2(readPrintForm(file, reread, &error), qPrintable(error));
    QVERIFY(reread == saved);
    QCOMPARE(writePrintForm(reread), file);

    const Page &page = reread.pages.first();
    // Title, master and overlay: the unknown overlay band keeps its type name, and the bar code
    // keeps its raw XML with the Extra element.
    QCOMPARE(page.bands.size(), 3);
    QCOMPARE(page.bands.at(2).kind, Band::Kind::Unknown);
    QCOMPARE(page.bands.at(2).type, QStringLiteral("TfrxOverlay"));
    QCOMPARE(page.bands.at(0).objects.at(1).kind, ReportObject::Kind::Unknown);
    QVERIFY(page.bands.at(0).objects.at(1).rawXml.contains(QStringLiteral("<Extra A=\"1\"")));
    QCOMPARE(page.bands.at(1).objects.last().text, QStringLiteral("日期：[frxdbm.\"dDate\"]"));
    // XML outside the page, such as the Datasets element, survives unchanged.
    QCOMPARE(reread.extraXml, r.form.extraXml);

    // Through the modal run, the batch runner confirms the designer with the form unchanged.
    m_dialogs->clearLines();
    // runPrintDesigner runs the designer modally; the batch recorder confirms it, and the form
    // comes back exactly as given.
    DesignerRequest run = request();
    QVERIFY(runPrintDesigner(run));
    QVERIFY(m_dialogs->lines().contains(QStringLiteral("dialog: 打印模板设计")));
    QCOMPARE(writePrintForm(run.form), writePrintForm(request().form));
}

void TestPrintDesigner::closingAsksOnlyWhenChanged_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("closedWith");   // -1: stays open

    // Unchanged: no question is asked, and the designer closes Rejected; the Cancel answer is
    // never used.
    QTest::newRow("unchanged") << false << int(BatchDialogs::Cancel) << false << int(QDialog::Rejected);
    // Changed: Yes saves and closes Accepted, No closes Rejected, and Cancel keeps the designer
    // open.
    QTest::newRow("save") << true << int(BatchDialogs::Yes) << true << int(QDialog::Accepted);
    QTest::newRow("discard") << true << int(BatchDialogs::No) << true << int(QDialog::Rejected);
    QTest::newRow("cancel") << true << int(BatchDialogs::Cancel) << true << -1;
}

void TestPrintDesigner::closingAsksOnlyWhenChanged()
{
    QFETCH(bool, change);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(int, closedWith);

    PrintDesigner designer(request());
    designer.show();
    if (change) {
        // Deleting band 0 is the change that marks the form modified.
        designer.canvas()->setSelection({0, -1});
        click(designer, "BtnDeleteBand");
    }
    m_dialogs->clearLines();
    // An answer is queued only when a question is expected.
    if (asked)
        m_dialogs->addAnswer(BatchDialogs::Answer(answer));
    QSignalSpy finished(&designer, &QDialog::finished);
    click(designer, "BtnClose");
    QCOMPARE(m_dialogs->lines().contains(QStringLiteral("question: 打印模板已修改，是否保存？")), asked);
    if (closedWith < 0) {
        QCOMPARE(finished.size(), 0);
        QVERIFY(designer.isVisible());
    } else {
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), closedWith);
    }
}

QTEST_MAIN(TestPrintDesigner)
#include "tst_printdesigner.moc"
