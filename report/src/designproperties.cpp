/*
 * Builds the panel's two widget groups, loads a selected band and object into them, and turns each
 * user change into an edit closure passed to onObjectEdit or onBandEdit with its undo text.
 * showSelection sets m_loading while it fills the widgets, so editObject and editBand drop the
 * signals those setters raise instead of sending them back as edits. Text is not sent on each
 * keystroke: an event filter commits it when the editor loses focus, and m_shownText holds the
 * last shown or committed text so an unchanged editor sends nothing. Sizes are shown in
 * millimetres and converted to form pixels when an edit is sent.
 */
#include "designproperties.h"

#include "designedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <utility>

namespace tavro::printform {

namespace {

// With keyboard tracking off, valueChanged fires only when the user steps the value or finishes
// typing. Typing "12.5" is therefore one edit, not separate edits for 1, 12 and 12.5.
QDoubleSpinBox *spin(const QString &name, double minimum, double maximum, double step, const QString &suffix)
{
    auto *box = new QDoubleSpinBox;
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    box->setDecimals(1);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    box->setKeyboardTracking(false);
    return box;
}

QCheckBox *check(const QString &name, const QString &text)
{
    auto *box = new QCheckBox(text);
    box->setObjectName(name);
    return box;
}

QComboBox *combo(const QString &name, const QStringList &items)
{
    auto *box = new QComboBox;
    box->setObjectName(name);
    box->addItems(items);
    return box;
}

} // namespace

// The groups are built before they are added to the layout, because the build methods create them.
// The final call to showSelection with no selection starts both groups disabled.
DesignProperties::DesignProperties(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PropertyPanel"));
    auto *layout = new QVBoxLayout(this);
    buildObjectGroup();
    buildBandGroup();
    layout->addWidget(m_objectGroup);
    layout->addWidget(m_bandGroup);
    layout->addStretch();
    showSelection(nullptr, nullptr);
}

void DesignProperties::buildObjectGroup()
{
    m_objectGroup = new QGroupBox(QStringLiteral("对象"));
    auto *form = new QFormLayout(m_objectGroup);
    m_objectName = new QLabel;
    form->addRow(QStringLiteral("名称"), m_objectName);

    m_text = new QPlainTextEdit;
    m_text->setObjectName(QStringLiteral("PropText"));
    m_text->setMaximumHeight(70);
    m_text->installEventFilter(this);
    form->addRow(QStringLiteral("文本"), m_text);

    m_font = new QFontComboBox;
    m_font->setObjectName(QStringLiteral("PropFont"));
    form->addRow(QStringLiteral("字体"), m_font);
    // Only the family name is sent. Size and style stay as they were. The setCurrentFont call in
    // showSelection also emits this signal, but m_loading drops it.
    connect(m_font, &QFontComboBox::currentFontChanged, this, [this](const QFont &f) {
        const QString family = f.family();
        editObject(QStringLiteral("字体"), [family](ReportObject &o) { o.font.name = family; });
    });
    m_fontSize = spin(QStringLiteral("PropFontSize"), 4, 96, 0.5, QStringLiteral(" 磅"));
    form->addRow(QStringLiteral("字号"), m_fontSize);
    connect(m_fontSize, &QDoubleSpinBox::valueChanged, this, [this](double points) {
        editObject(QStringLiteral("字号"), [points](ReportObject &o) { o.font.setPointSize(points); });
    });
    auto *styles = new QHBoxLayout;
    m_bold = check(QStringLiteral("PropBold"), QStringLiteral("粗体"));
    m_italic = check(QStringLiteral("PropItalic"), QStringLiteral("斜体"));
    m_underline = check(QStringLiteral("PropUnderline"), QStringLiteral("下划线"));
    // Each check box is paired with its style bit. Toggling one sets or clears only that bit. For
    // example, unticking italic on a FontBold|FontItalic style leaves FontBold.
    const std::pair<QCheckBox *, int> styleBits[] = {{m_bold, FontBold}, {m_italic, FontItalic}, {m_underline, FontUnderline}};
    for (const auto &[box, bit] : styleBits) {
        styles->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this, bit](bool on) {
            editObject(QStringLiteral("字形"), [bit, on](ReportObject &o) { o.font.style = on ? o.font.style | bit : o.font.style & ~bit; });
        });
    }
    form->addRow(QString(), styles);

    // The chosen index is cast straight to HAlign, and showSelection selects by int(hAlign), so
    // the item order must follow the enum's values.
    m_hAlign = combo(QStringLiteral("PropHAlign"), {QStringLiteral("左对齐"), QStringLiteral("右对齐"), QStringLiteral("居中"), QStringLiteral("两端对齐")});
    form->addRow(QStringLiteral("水平对齐"), m_hAlign);
    // activated fires only on a user's choice, not on the setCurrentIndex calls in showSelection.
    connect(m_hAlign, &QComboBox::activated, this, [this](int index) {
        editObject(QStringLiteral("对齐"), [index](ReportObject &o) { o.hAlign = HAlign(index); });
    });
    m_vAlign = combo(QStringLiteral("PropVAlign"), {QStringLiteral("顶端"), QStringLiteral("底端"), QStringLiteral("居中")});
    form->addRow(QStringLiteral("垂直对齐"), m_vAlign);
    connect(m_vAlign, &QComboBox::activated, this, [this](int index) {
        editObject(QStringLiteral("对齐"), [index](ReportObject &o) { o.vAlign = VAlign(index); });
    });
    m_wordWrap = check(QStringLiteral("PropWordWrap"), QStringLiteral("自动换行"));
    form->addRow(QString(), m_wordWrap);
    connect(m_wordWrap, &QCheckBox::toggled, this, [this](bool on) {
        editObject(QStringLiteral("自动换行"), [on](ReportObject &o) { o.wordWrap = on; });
    });

    auto *frames = new QHBoxLayout;
    const QString sideNames[4] = {QStringLiteral("PropFrameLeft"), QStringLiteral("PropFrameRight"), QStringLiteral("PropFrameTop"),
                                  QStringLiteral("PropFrameBottom")};
    const QString sideTexts[4] = {QStringLiteral("左"), QStringLiteral("右"), QStringLiteral("上"), QStringLiteral("下")};
    for (int i = 0; i < 4; ++i) {
        m_frame[i] = check(sideNames[i], sideTexts[i]);
        frames->addWidget(m_frame[i]);
        // The bits follow the sideNames order: left 1, right 2, top 4, bottom 8. showSelection
        // reads frameSides with the same shifts.
        const int bit = 1 << i;
        connect(m_frame[i], &QCheckBox::toggled, this, [this, bit](bool on) {
            editObject(QStringLiteral("边框"), [bit, on](ReportObject &o) { o.frameSides = on ? o.frameSides | bit : o.frameSides & ~bit; });
        });
    }
    form->addRow(QStringLiteral("边框"), frames);
    m_frameWidth = spin(QStringLiteral("PropFrameWidth"), 0.1, 20, 0.5, QString());
    form->addRow(QStringLiteral("线宽"), m_frameWidth);
    connect(m_frameWidth, &QDoubleSpinBox::valueChanged, this, [this](double w) {
        editObject(QStringLiteral("线宽"), [w](ReportObject &o) { o.frameWidth = w; });
    });

    // As with the alignments, the index is cast directly to DisplayFormat::Kind, so the items must
    // stay in the enum's order.
    m_formatKind = combo(QStringLiteral("PropFormatKind"), {QStringLiteral("文本"), QStringLiteral("数字"), QStringLiteral("日期时间"), QStringLiteral("逻辑")});
    form->addRow(QStringLiteral("显示格式"), m_formatKind);
    connect(m_formatKind, &QComboBox::activated, this, [this](int index) {
        editObject(QStringLiteral("显示格式"), [index](ReportObject &o) { o.displayFormat.kind = DisplayFormat::Kind(index); });
    });
    // The list is editable and starts with an empty entry. The user can pick a preset or type any
    // format string.
    m_format = combo(QStringLiteral("PropFormat"), {QString(), QStringLiteral("%2.2n"), QStringLiteral("%2.2f"), QStringLiteral("%g"),
                                                    QStringLiteral("%d"), QStringLiteral("yyyy-mm-dd"), QStringLiteral("yyyy-mm-dd hh:nn:ss")});
    m_format->setEditable(true);
    form->addRow(QStringLiteral("格式串"), m_format);
    // currentText is read when the edit is sent. The same lambda serves both a typed string
    // (editingFinished) and a picked item (activated).
    auto applyFormat = [this] {
        const QString text = m_format->currentText();
        editObject(QStringLiteral("显示格式"), [text](ReportObject &o) { o.displayFormat.format = text; });
    };
    connect(m_format->lineEdit(), &QLineEdit::editingFinished, this, applyFormat);
    connect(m_format, &QComboBox::activated, this, applyFormat);

    const QString boxNames[4] = {QStringLiteral("PropLeft"), QStringLiteral("PropTop"), QStringLiteral("PropWidth"), QStringLiteral("PropHeight")};
    const QString boxTexts[4] = {QStringLiteral("左"), QStringLiteral("上"), QStringLiteral("宽"), QStringLiteral("高")};
    for (int i = 0; i < 4; ++i) {
        m_box[i] = spin(boxNames[i], 0, 2000, 1, QStringLiteral(" mm"));
        form->addRow(boxTexts[i], m_box[i]);
        // i is captured by value and selects the same field as the box order: left, top, width,
        // height. For example, 10 in the width box stores mmToPixels(10) in o.width.
        connect(m_box[i], &QDoubleSpinBox::valueChanged, this, [this, i](double mm) {
            const double pixels = mmToPixels(mm);
            editObject(QStringLiteral("位置"), [i, pixels](ReportObject &o) {
                double *fields[4] = {&o.left, &o.top, &o.width, &o.height};
                *fields[i] = pixels;
            });
        });
    }
}

void DesignProperties::buildBandGroup()
{
    m_bandGroup = new QGroupBox(QStringLiteral("区"));
    auto *form = new QFormLayout(m_bandGroup);
    m_bandName = new QLabel;
    form->addRow(QStringLiteral("名称"), m_bandName);
    m_bandKind = new QComboBox;
    m_bandKind->setObjectName(QStringLiteral("PropBandKind"));
    // Each item's data holds the kind as an int. showSelection finds an entry with findData, and
    // activated reads the kind from itemData instead of trusting the row index.
    for (Band::Kind kind : designableBandKinds())
        m_bandKind->addItem(bandKindText(kind), int(kind));
    form->addRow(QStringLiteral("类型"), m_bandKind);
    connect(m_bandKind, &QComboBox::activated, this, [this](int index) {
        const auto kind = Band::Kind(m_bandKind->itemData(index).toInt());
        editBand(QStringLiteral("区类型"), [kind](Band &b) { setBandKind(b, kind); });
    });
    m_bandHeight = spin(QStringLiteral("PropBandHeight"), 1, 500, 1, QStringLiteral(" mm"));
    form->addRow(QStringLiteral("高度"), m_bandHeight);
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double mm) {
        const double pixels = mmToPixels(mm);
        editBand(QStringLiteral("区高度"), [pixels](Band &b) { b.height = pixels; });
    });
}

// A group is enabled only for a non-null selection whose kind is not Unknown. For a band whose
// kind is not among the designable kinds, findData returns -1 and the combo shows no entry. With
// no object, only the name label is cleared; the other widgets keep the previous object's values.
void DesignProperties::showSelection(const Band *band, const ReportObject *object)
{
    m_loading = true;
    m_bandGroup->setEnabled(band && band->kind != Band::Kind::Unknown);
    m_bandName->setText(band ? band->name : QString());
    if (band) {
        const int index = m_bandKind->findData(int(band->kind));
        m_bandKind->setCurrentIndex(index);
        m_bandHeight->setValue(pixelsToMm(band->height));
    }
    m_objectGroup->setEnabled(object && object->kind != ReportObject::Kind::Unknown);
    m_objectName->setText(object ? object->name : QString());
    if (object) {
        const bool text = object->isText();
        // For a non-text object, only the text-related widgets are disabled. The frame and box
        // widgets stay editable.
        for (QWidget *w : {static_cast<QWidget *>(m_text), static_cast<QWidget *>(m_font), static_cast<QWidget *>(m_fontSize),
                           static_cast<QWidget *>(m_bold), static_cast<QWidget *>(m_italic), static_cast<QWidget *>(m_underline),
                           static_cast<QWidget *>(m_hAlign), static_cast<QWidget *>(m_vAlign), static_cast<QWidget *>(m_wordWrap),
                           static_cast<QWidget *>(m_formatKind), static_cast<QWidget *>(m_format)})
            w->setEnabled(text);
        // m_shownText is set before the editor is filled, so a later focus-out with no typing
        // commits nothing.
        m_shownText = object->text;
        m_text->setPlainText(object->text);
        m_font->setCurrentFont(QFont(object->font.name));
        m_fontSize->setValue(object->font.pointSize());
        m_bold->setChecked(object->font.style & FontBold);
        m_italic->setChecked(object->font.style & FontItalic);
        m_underline->setChecked(object->font.style & FontUnderline);
        m_hAlign->setCurrentIndex(int(object->hAlign));
        m_vAlign->setCurrentIndex(int(object->vAlign));
        m_wordWrap->setChecked(object->wordWrap);
        for (int i = 0; i < 4; ++i)
            m_frame[i]->setChecked(object->frameSides & (1 << i));
        m_frameWidth->setValue(object->frameWidth);
        m_formatKind->setCurrentIndex(int(object->displayFormat.kind));
        // setEditText shows a stored format even when it is not one of the presets.
        m_format->setEditText(object->displayFormat.format);
        const double box[4] = {object->left, object->top, object->width, object->height};
        for (int i = 0; i < 4; ++i)
            m_box[i]->setValue(pixelsToMm(box[i]));
    }
    m_loading = false;
}

// The base class's result is returned, so the focus-out still reaches the editor normally.
bool DesignProperties::eventFilter(QObject *watched, QEvent *event)
{
    // A text is taken when the editor loses the focus, so typing makes one undo step.
    if (watched == m_text && event->type() == QEvent::FocusOut)
        commitText();
    return QWidget::eventFilter(watched, event);
}

// Comparing with m_shownText drops focus-outs that changed nothing, such as tabbing through the
// editor.
void DesignProperties::commitText()
{
    const QString text = m_text->toPlainText();
    if (text == m_shownText)
        return;
    m_shownText = text;
    editObject(QStringLiteral("文本"), [text](ReportObject &o) { o.text = text; });
}

// Edits are dropped while a selection is being loaded and when no handler is set.
void DesignProperties::editObject(const QString &text, const ObjectEdit &edit)
{
    if (!m_loading && onObjectEdit)
        onObjectEdit(text, edit);
}

// The same guard as editObject applies to band edits.
void DesignProperties::editBand(const QString &text, const BandEdit &edit)
{
    if (!m_loading && onBandEdit)
        onBandEdit(text, edit);
}

} // namespace tavro::printform
