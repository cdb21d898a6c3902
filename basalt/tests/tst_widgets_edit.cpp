// Date edit, editor objects and the common look.

#include "basalt/style.h"
#include "basalt/widgets/buttonedit.h"
#include "basalt/widgets/datetimeedit.h"
#include "basalt/widgets/interfacededitors.h"
#include "basalt/widgets/kelsuperedit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <cstddef>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <cstring>

using namespace tavro;

// Date/time and button edits, the editor wrappers behind TEditInterface, and Style's icons,
// shortcuts, fonts and layout are checked here. Every slot runs after initTestCase has styled the
// whole application.
class TestWidgetsEdit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void toQtFormat_data();
    void toQtFormat();
    void parseText_data();
    void parseText();
    void dateEditEmptyState();
    void dateEditKeysAndCalendarButtons();
    void timeEditCanBeEmpty();
    void buttonEditButton();

    void editorSlotOrder();
    void editInterfaceBase();
    void dateEditorSetValue_data();
    void dateEditorSetValue();
    void editorsNameLimitAndPick();

    void iconsRender();
    void shortcutsAndActions();
    void chineseGlyphsRender();
    void fitToScreen();
    void readOnlyFieldsLookReadOnly_data();
    void readOnlyFieldsLookReadOnly();
};

void TestWidgetsEdit::initTestCase()
{
    // Applied once before any slot; the icon, font and read-only look checks depend on it.
    Style::apply(*qApp);
}

// ---- date edit

void TestWidgetsEdit::toQtFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("qt");
    QTest::newRow("qt date") << "yyyy-MM-dd" << "yyyy-MM-dd";
    // Upper-case Y and D are lowered to Qt's letters.
    QTest::newRow("upper date") << "YYYY-MM-DD" << "yyyy-MM-dd";
    QTest::newRow("month only") << "YYYY-MM" << "yyyy-MM";
    // A lone "mm" between year and day is read as the month.
    QTest::newRow("lower month") << "yyyy-mm-dd" << "yyyy-MM-dd";
    QTest::newRow("qt time") << "HH:mm" << "HH:mm";
    // "mm" after an hour means minutes and "hh" becomes "HH"; the first "mm" is still the month.
    QTest::newRow("minutes after hour") << "yyyy-mm-dd hh:mm:ss" << "yyyy-MM-dd HH:mm:ss";
    QTest::newRow("n minutes") << "hh:nn" << "HH:mm";
    // Quoted text passes through untouched.
    QTest::newRow("quoted literal") << "yyyy'年'MM'月'" << "yyyy'年'MM'月'";
}

void TestWidgetsEdit::toQtFormat()
{
    QFETCH(QString, format);
    QFETCH(QString, qt);
    QCOMPARE(TDateTimeEdit::toQtFormat(format), qt);
}

void TestWidgetsEdit::parseText_data()
{
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parsed"); // ISO, empty for no value
    QTest::newRow("short date") << "2011-5-1" << "2011-05-01T00:00:00";
    QTest::newRow("slashes and time") << "2011/05/01 8:05" << "2011-05-01T08:05:00";
    QTest::newRow("iso") << "2011-05-01T08:05:09" << "2011-05-01T08:05:09";
    QTest::newRow("chinese") << "2011年5月1日" << "2011-05-01T00:00:00";
    // "24:00" becomes 23:59 of the same day, not midnight of the next.
    QTest::newRow("day end") << "2011-05-31 24:00" << "2011-05-31T23:59:00";
    QTest::newRow("time alone is today") << "24:00" << today + "T23:59:00";
    // A day the month does not have gives no value, as do an hour above 24, words and empty text.
    QTest::newRow("impossible day") << "2011-02-30" << "";
    QTest::newRow("bad hour") << "25:10" << "";
    QTest::newRow("words") << "明天" << "";
    QTest::newRow("empty") << "" << "";
}

void TestWidgetsEdit::parseText()
{
    QFETCH(QString, text);
    QFETCH(QString, parsed);
    const auto value = TDateTimeEdit::parseText(text);
    // No value compares as an empty string; a value compares in ISO form with seconds.
    QCOMPARE(value ? value->toString(Qt::ISODate) : QString(), parsed);
}

void TestWidgetsEdit::dateEditEmptyState()
{
    TDateTimeEdit edit;
    QVERIFY(edit.IsNull());
    QCOMPARE(edit.Text(), QString());
    QVERIFY(!edit.Value().isValid());

    edit.SetValue(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
    // The default format shows only the date, even though the value carries 10:30.
    QCOMPARE(edit.Text(), QStringLiteral("2024-03-15"));
    QCOMPARE(edit.kind(), TDateTimeEdit::Kind::Date);
    edit.SetFormat(QStringLiteral("YYYY-MM-DD hh:nn"));
    // The kind follows the format: adding hour and minute fields turns Date into DateTime.
    QCOMPARE(edit.kind(), TDateTimeEdit::Kind::DateTime);
    QCOMPARE(edit.Text(), QStringLiteral("2024-03-15 10:30")); // the value survives a format change

    QSignalSpy changed(&edit, &QDateTimeEdit::dateTimeChanged);
    static_cast<QDateTimeEdit &>(edit).clear(); // generic clearing of forms empties it too
    QVERIFY(edit.IsNull());
    // Clearing through the base class still emits one dateTimeChanged.
    QCOMPARE(changed.count(), 1);
    edit.SetFormat(QStringLiteral("yyyy-MM-dd"));
    QVERIFY(edit.IsNull()); // and so does the empty state

    edit.SetValue(QDateTime()); // invalid empties
    QVERIFY(edit.IsNull());
    edit.SetToday();
    QCOMPARE(edit.Value().date(), QDate::currentDate());
}

void TestWidgetsEdit::dateEditKeysAndCalendarButtons()
{
    QWidget window;
    auto *edit = new TDateTimeEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();

    // Bare digits typed into an empty field fill the date sections in order.
    QTest::keyClicks(edit, QStringLiteral("20240315")); // typing into an empty field
    QCOMPARE(edit->Text(), QStringLiteral("2024-03-15"));
    edit->Clear();
    QTest::keyClick(edit, Qt::Key_Up); // an arrow on an empty field starts at today
    QCOMPARE(edit->Value().date(), QDate::currentDate());
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // Selecting all and pressing Delete empties the field rather than leaving a partial date.
    QVERIFY(edit->IsNull());

    edit->SetValue(QDateTime(QDate(2020, 1, 2), QTime()));
    edit->showCalendar();
    QFrame *popup = edit->calendarPopup();
    QTRY_VERIFY(popup->isVisible());
    auto *clear = popup->findChild<QPushButton *>(QStringLiteral("BtnClear"));
    auto *today = popup->findChild<QPushButton *>(QStringLiteral("BtnToday"));
    // The popup's buttons carry these captions and are found by object name.
    QCOMPARE(clear->text(), QStringLiteral("清除"));
    QCOMPARE(today->text(), QStringLiteral("今天"));
    clear->click();
    QVERIFY(edit->IsNull());
    // Clearing from the calendar also closes it.
    QVERIFY(!popup->isVisible());
    edit->showCalendar();
    today->click();
    QCOMPARE(edit->Value().date(), QDate::currentDate());
}

void TestWidgetsEdit::timeEditCanBeEmpty()
{
    TDateTimeEdit edit;
    edit.SetFormat(QStringLiteral("HH:mm"));
    // A format with only time fields gives Kind::Time, and the field starts empty.
    QCOMPARE(edit.kind(), TDateTimeEdit::Kind::Time);
    QVERIFY(edit.IsNull());
    edit.SetValue(QDateTime(QDate::currentDate(), QTime(8, 30)));
    QCOMPARE(edit.Text(), QStringLiteral("08:30"));
    edit.Clear();
    QVERIFY(edit.IsNull());
    QCOMPARE(edit.Text(), QString());
}

void TestWidgetsEdit::buttonEditButton()
{
    TButtonEdit edit;
    QSignalSpy clicks(&edit, &TButtonEdit::ButtonClick);
    QCOMPARE(edit.actions().value(0), edit.button()); // what "--click" of the batch runner presses
    edit.button()->trigger();
    QTest::keyClick(&edit, Qt::Key_F4);
    // A plain letter is typed into the text and is not a click, so only trigger and F4 counted.
    QTest::keyClick(&edit, Qt::Key_A);
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(edit.text(), QStringLiteral("a"));
    edit.setEnabled(false);
    // Once the edit is disabled, triggering the button emits nothing.
    edit.button()->trigger();
    QCOMPARE(clicks.count(), 2);
}

// ---- editors

namespace {

// Itanium C++ ABI: a pointer to a virtual member holds 1 + the byte offset of its slot.
template <class M>
std::ptrdiff_t slotOf(M member)
{
    // The member pointer's first word is copied out as an integer; subtracting 1 and dividing by
    // the pointer size gives the slot index. With 8-byte pointers, slot 3 sits at offset 24, raw
    // is 25, and (25-1)/8 is 3.
    std::ptrdiff_t raw = 0;
    std::memcpy(&raw, &member, sizeof raw);
    return (raw - 1) / std::ptrdiff_t(sizeof(void *));
}

} // namespace

void TestWidgetsEdit::editorSlotOrder()
{
#if defined(__GNUC__) && !defined(_MSC_VER)
    using E = TEditInterface;
    // The expected indexes run 0 to 20, so these 21 virtuals must fill the first vtable slots in
    // exactly this order; adding a virtual ahead of them or reordering them breaks this check.
    const QList<std::ptrdiff_t> order = {
        slotOf(&E::EditEnter), slotOf(&E::SetFieldSize), slotOf(&E::GetLabel), slotOf(&E::GetControl),
        slotOf(&E::SetValue), slotOf(&E::SetProperty), slotOf(&E::SetControlName), slotOf(&E::SetEnabled),
        slotOf(&E::SetFocus), slotOf(&E::GetValue), slotOf(&E::GetProperty), slotOf(&E::SetConnection),
        slotOf(&E::GetControlType), slotOf(&E::GetValueChoices), slotOf(&E::GetIDField),
        slotOf(&E::GetDescribeField), slotOf(&E::GetVMatchDictionary), slotOf(&E::GetFmCount),
        slotOf(&E::GetFieldMapProperty), slotOf(&E::GetFieldMapField), slotOf(&E::AddFieldMap)};
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(order[i], std::ptrdiff_t(i));
#else
    // Other ABIs encode member pointers differently, so the numbers would mean nothing there.
    QSKIP("slot numbers are read the Itanium way");
#endif
}

void TestWidgetsEdit::editInterfaceBase()
{
    QWidget panel;
    TInterfacedEditor editor(QStringLiteral("vTopic"), &panel);
    // Choices split on ';' and newlines, are trimmed, and empty ones are dropped, giving three.
    editor.SetProperty(QStringLiteral("ValueChoices"), QStringLiteral("甲; 乙\n丙;;"));
    editor.SetProperty(QStringLiteral("idfield"), QStringLiteral("iNo"));
    editor.SetProperty(QStringLiteral("IDField"), QStringLiteral("vCode")); // names ignore case
    editor.AddFieldMap(QStringLiteral("Text"), QStringLiteral("vTopic"));
    editor.AddFieldMap(QStringLiteral("Tag"), QStringLiteral("iNo"));
    QCOMPARE(editor.GetValueChoices(), (QStringList{"甲", "乙", "丙"}));
    // The later setting wins even though it was written in different case.
    QCOMPARE(editor.GetIDField(), QStringLiteral("vCode"));
    QCOMPARE(editor.GetFmCount(), 2);
    // Field map indexes start at 0, so 1 is the second map added and 2 is past the end, which
    // gives an empty string.
    QCOMPARE(editor.GetFieldMapField(1), QStringLiteral("iNo"));
    QCOMPARE(editor.GetFieldMapProperty(2), QString());
    QCOMPARE(editor.GetControlType(), QStringLiteral("描述"));
    // The column name serves both as placeholder text and as the control's "column" property.
    QCOMPARE(editor.edit()->placeholderText(), QStringLiteral("vTopic"));
    QCOMPARE(editor.GetControl()->property("column").toString(), QStringLiteral("vTopic"));

    // Entering the control selects the preset so typing replaces it.
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    editor.SetValue(QStringLiteral("原值"));
    editor.SetFocus();
    // Focus and selection arrive through events, so the check retries until they have been
    // processed.
    QTRY_COMPARE(editor.edit()->selectedText(), QStringLiteral("原值"));
    editor.SetEnabled(false);
    QVERIFY(!editor.GetControl()->isEnabled());
}

void TestWidgetsEdit::dateEditorSetValue_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("date") << "yyyy-MM-dd" << "2011-5-1" << "2011-05-01";
    QTest::newRow("month") << "YYYY-MM" << "2011-05" << "2011-05";
    // 24:00 shows as 23:59, and the date part becomes today, checked below.
    QTest::newRow("day end time") << "HH:mm" << "24:00" << "23:59";
    QTest::newRow("empty clears") << "yyyy-MM-dd" << "" << "";
    // Unreadable text leaves the former value, silently.
    QTest::newRow("bad text keeps value") << "yyyy-MM-dd" << "2011-13-01" << "2000-01-01";
}

void TestWidgetsEdit::dateEditorSetValue()
{
    QFETCH(QString, format);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QWidget panel;
    TInterfacedDateTimeEdit editor(QString(), &panel);
    editor.SetFormat(format);
    // A known starting value lets the bad-text row prove it survived.
    editor.edit()->SetValue(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    editor.SetValue(value);
    QCOMPARE(editor.GetValue(), shown);
    if (format == QStringLiteral("HH:mm"))
        QCOMPARE(editor.edit()->Value().date(), QDate::currentDate());
}

void TestWidgetsEdit::editorsNameLimitAndPick()
{
    QWidget panel;
    TInterfacedEditor plain(QString(), &panel);
    TInterfacedCombobox combo(QString(), &panel);
    TInterfacedDateTimeEdit date(QString(), &panel);
    TInterfacedSuperEdit super(QString(), &panel);
    plain.SetControlName(QStringLiteral("Com0"));
    combo.SetControlName(QStringLiteral("Com1"));
    date.SetControlName(QStringLiteral("Com2"));
    super.SetControlName(QStringLiteral("Com3"));
    QStringList names;
    for (TEditInterface *e : QList<TEditInterface *>{&plain, &combo, &date, &super})
        names << e->GetLabel()->objectName() + QLatin1Char('/') + e->GetControl()->objectName();
    // Object names are the control name with a kind prefix: LB_ for every label, and EDT_, COMBO_,
    // DTP_ or SEDT_ for the control.
    QCOMPARE(names, (QStringList{"LB_Com0/EDT_Com0", "LB_Com1/COMBO_Com1", "LB_Com2/DTP_Com2", "LB_Com3/SEDT_Com3"}));

    plain.SetFieldSize(-10);
    // A negative size limits the length to its absolute value, while GetFieldSize returns it as
    // given.
    QCOMPARE(plain.edit()->maxLength(), 10);
    QCOMPARE(plain.GetFieldSize(), -10);
    plain.SetFieldSize(0); // no limit, not "no input"
    QTest::keyClicks(plain.edit(), QStringLiteral("abc"));
    QCOMPARE(plain.GetValue(), QStringLiteral("abc"));

    combo.combo()->addItems({QStringLiteral("甲"), QStringLiteral("乙")});
    combo.SetValue(QStringLiteral("自由文本"));
    // An editable combo keeps text that is not among its items.
    QCOMPARE(combo.GetValue(), QStringLiteral("自由文本"));
    combo.combo()->setEditable(false);
    combo.SetValue(QStringLiteral("乙"));
    QCOMPARE(combo.GetValue(), QStringLiteral("乙"));
    combo.SetValue(QStringLiteral("丁"));
    // A non-editable combo selects only a matching item; text without a match leaves no selection.
    QCOMPARE(combo.combo()->currentIndex(), -1);

    super.edit()->SetItemList({{1, QStringLiteral("总部")}, {2, QStringLiteral("研发部")}});
    super.SetValue(QStringLiteral("研发部"));
    QCOMPARE(super.edit()->ItemIndex(), 0);
    QCOMPARE(super.GetValue(), QString());
}

// ---- look

void TestWidgetsEdit::iconsRender()
{
    // Walks every action from New to Close, relying on their enum values being consecutive.
    for (int a = int(Style::Action::New); a <= int(Style::Action::Close); ++a) {
        const auto action = Style::Action(a);
        const QImage image = Style::icon(action).pixmap(24, 24).toImage();
        QVERIFY2(!image.isNull(), qPrintable(Style::iconName(action)));
        int painted = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) > 0;
        }
        // Counts pixels with any alpha; more than 40 of the 576 in 24×24 means something was
        // actually drawn.
        QVERIFY2(painted > 40, qPrintable(Style::iconName(action)));
    }
    for (const char *field : {"calendar", "browse"}) // the icons inside edit fields
        QVERIFY(!Style::icon(QString::fromLatin1(field)).pixmap(16, 16).isNull());
    // An unknown name gives a null icon rather than a fallback picture.
    QVERIFY(Style::icon(QStringLiteral("nosuchicon")).isNull());
}

void TestWidgetsEdit::shortcutsAndActions()
{
    QCOMPARE(Style::shortcut(Style::Action::New), QKeySequence(Qt::CTRL | Qt::Key_N));
    QCOMPARE(Style::shortcut(Style::Action::Save), QKeySequence(Qt::CTRL | Qt::Key_S));
    // Delete has two shortcuts, Ctrl+D and the Del key.
    QCOMPARE(Style::shortcuts(Style::Action::Delete),
             (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_D), QKeySequence(Qt::Key_Delete)}));
    QCOMPARE(Style::shortcut(Style::Action::Refresh), QKeySequence(Qt::Key_F5));
    QCOMPARE(Style::shortcut(Style::Action::Find), QKeySequence(Qt::CTRL | Qt::Key_F));

    QWidget form;
    QToolBar *bar = Style::makeToolBar(&form);
    QAction *save = Style::makeAction(Style::Action::Save, &form);
    QAction *del = Style::makeAction(Style::Action::Delete, &form);
    bar->addAction(save);
    bar->addAction(del);
    auto *field = new QLineEdit(&form);
    // Placed below the tool bar so the two widgets do not overlap.
    field->move(0, 80);
    QCOMPARE(save->objectName(), QStringLiteral("BtnSave"));
    QCOMPARE(save->text(), QStringLiteral("保存"));
    // The tool tip appends the shortcut in native text.
    QCOMPARE(save->toolTip(), QStringLiteral("保存 (Ctrl+S)"));
    QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

    form.show();
    // Shortcuts only fire in the active window.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    field->setFocus();
    QSignalSpy saved(save, &QAction::triggered);
    QSignalSpy deleted(del, &QAction::triggered);
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    // Ctrl+S reaches the action even while focus is inside an edit field.
    QCOMPARE(saved.count(), 1);
    // Del inside an edit field edits the text; it does not delete the record.
    field->setText(QStringLiteral("ab"));
    field->setCursorPosition(0);
    QTest::keyClick(field, Qt::Key_Delete);
    QCOMPARE(field->text(), QStringLiteral("b"));
    QCOMPARE(deleted.count(), 0);
    QTest::keyClick(field, Qt::Key_D, Qt::ControlModifier);
    // Ctrl+D still deletes from inside the field.
    QCOMPARE(deleted.count(), 1);
}

void TestWidgetsEdit::chineseGlyphsRender()
{
    // Without a CJK font every character draws as the same empty box.
    QVERIFY(!Style::cjkFamilies().isEmpty());
    // Draws text into the same small white image with the application font, so two renderings can
    // be compared pixel for pixel.
    auto render = [](const QString &text) {
        QImage image(40, 24, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(QApplication::font());
        p.setPen(Qt::black);
        p.drawText(image.rect(), Qt::AlignCenter, text);
        return image;
    };
    const QImage a = render(QStringLiteral("部"));
    const QImage b = render(QStringLiteral("门"));
    // The character draws something different from a blank.
    QVERIFY(a != render(QStringLiteral(" ")));
    // Two different characters differ, so they are not both drawn as the same box.
    QVERIFY(a != b);
}

void TestWidgetsEdit::fitToScreen()
{
    QWidget big;
    // Larger than the screens the test expects, so fitting has to shrink it.
    big.resize(3000, 2000);
    Style::fitToScreen(big);
    const QRect area = big.screen()->availableGeometry();
    QVERIFY(area.contains(QRect(big.pos(), big.size())));
    // Shrinking keeps the window more than half the available width.
    QVERIFY(big.width() > area.width() / 2);

    QWidget small;
    small.resize(Style::dialogSize());
    Style::fitToScreen(small);
    QCOMPARE(small.size(), Style::dialogSize());
    // A window that already fits keeps its size and is centred in the available area.
    QCOMPARE(QRect(small.pos(), small.size()).center(), area.center());
}

// main is generated here; the read-only slots defined below still run because moc registers every
// slot from the class declaration.
QTEST_MAIN(TestWidgetsEdit)
#include "tst_widgets_edit.moc"

// A field that shows but takes no input must not look like one to type in, also when it turns
// read-only after it was shown (editors switch between view and edit).
void TestWidgetsEdit::readOnlyFieldsLookReadOnly_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("line edit") << "line";
    QTest::newRow("memo") << "memo";
    QTest::newRow("plain memo") << "plain";
}

void TestWidgetsEdit::readOnlyFieldsLookReadOnly()
{
    QFETCH(QString, kind);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Two fields of the same kind are made so that only read-only differs between them.
    const auto make = [&]() -> QWidget * {
        if (kind == QLatin1String("line"))
            return new QLineEdit(&window);
        if (kind == QLatin1String("memo"))
            return new QTextEdit(&window);
        return new QPlainTextEdit(&window);
    };
    QWidget *editable = make();
    QWidget *readOnly = make();
    layout->addWidget(editable);
    layout->addWidget(readOnly);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto setReadOnly = [](QWidget *w) {
        if (auto *line = qobject_cast<QLineEdit *>(w))
            line->setReadOnly(true);
        else if (auto *memo = qobject_cast<QTextEdit *>(w))
            memo->setReadOnly(true);
        else
            qobject_cast<QPlainTextEdit *>(w)->setReadOnly(true);
    };
    // Switched after the window is shown, which covers the view/edit toggle case.
    setReadOnly(readOnly);
    // The colour inside the field, away from its frame.
    const auto inside = [](QWidget *w) { return w->grab().toImage().pixelColor(w->width() - 8, w->height() / 2); };
    const QColor typed = inside(editable);
    const QColor shown = inside(readOnly);
    // On failure, the message shows the editable field's colour.
    QVERIFY2(typed != shown, qPrintable(typed.name()));
    // The editable field keeps the palette's Base colour, so only the read-only one changes.
    QCOMPARE(typed, window.palette().color(QPalette::Base));
}
