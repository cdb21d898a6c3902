#pragma once

// The designer's property panel: the selected object's text, font, alignment, frame, display
// format and box, or the selected band's kind and height. Each change is handed on as an edit of
// the selection, which the designer applies to the form and puts on its undo stack.

#include "tavro/report/printform.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;

namespace tavro::printform {

class DesignProperties : public QWidget {
    Q_OBJECT

public:
    using ObjectEdit = std::function<void(ReportObject &)>;
    using BandEdit = std::function<void(Band &)>;

    explicit DesignProperties(QWidget *parent = nullptr);

    // Called with each change and the undo step's text.
    std::function<void(const QString &, const ObjectEdit &)> onObjectEdit;
    std::function<void(const QString &, const BandEdit &)> onBandEdit;

    // Shows the selection: a band and optionally one of its objects; null for none.
    void showSelection(const Band *band, const ReportObject *object);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildObjectGroup();
    void buildBandGroup();
    void editObject(const QString &text, const ObjectEdit &edit);
    void editBand(const QString &text, const BandEdit &edit);
    void commitText();

    bool m_loading = false;
    QGroupBox *m_objectGroup = nullptr;
    QLabel *m_objectName = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QFontComboBox *m_font = nullptr;
    QDoubleSpinBox *m_fontSize = nullptr;
    QCheckBox *m_bold = nullptr;
    QCheckBox *m_italic = nullptr;
    QCheckBox *m_underline = nullptr;
    QComboBox *m_hAlign = nullptr;
    QComboBox *m_vAlign = nullptr;
    QCheckBox *m_wordWrap = nullptr;
    QCheckBox *m_frame[4] = {};
    QDoubleSpinBox *m_frameWidth = nullptr;
    QComboBox *m_formatKind = nullptr;
    QComboBox *m_format = nullptr;
    QDoubleSpinBox *m_box[4] = {};   // left, top, width, height in millimetres
    QGroupBox *m_bandGroup = nullptr;
    QLabel *m_bandName = nullptr;
    QComboBox *m_bandKind = nullptr;
    QDoubleSpinBox *m_bandHeight = nullptr;
    QString m_shownText;
};

} // namespace tavro::printform
