/*
 * Shows one labelled editor per report parameter and writes the edited values back into the
 * report. BuildEditors fills a white frame with the editors, taking each value from a
 * NAME=value;... list or the parameter's default. When the list has exactly one entry per
 * parameter it writes the values back at once and returns true. done runs the same write-back
 * (FormClose) whenever the dialog closes, accepted or not, and keeps a ReportError message in
 * m_closeError instead of letting it escape.
 */
#include "tavro/report/inputpara.h"

#include "tavro/report/editorfactory.h"
#include "tavro/report/exreport.h"
#include "tavro/report/reporterror.h"

#include "basalt/datetext.h"
#include "basalt/widgets/datetimeedit.h"
#include "basalt/widgets/interfacededitors.h"

#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

namespace tavro {

namespace {

const QString kEndDateCaption = QStringLiteral("截止日期");

// The NAME=value entries of a parameter list, counted the way a text list counts its lines: an
// empty text has none, a trailing separator adds none, empty entries between separators count.
QStringList paramEntries(const QString &paras)
{
    if (paras.isEmpty())
        return {};
    QStringList entries = paras.split(QLatin1Char(';'));
    // Only one trailing empty entry goes: "A=1;" gives one entry, "A=1;;" gives two.
    if (entries.last().isEmpty())
        entries.removeLast();
    return entries;
}

// Value of the first entry named name (without case), empty when there is none.
QString entryValue(const QStringList &entries, const QString &name)
{
    for (const QString &entry : entries) {
        // Entries without "=" are skipped and the value is all after the first "=", so "X=a=b"
        // gives "a=b"; names are not trimmed, so " X=1" does not match X.
        const int eq = entry.indexOf(QLatin1Char('='));
        if (eq >= 0 && entry.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return entry.mid(eq + 1);
    }
    return {};
}

// Falls back to Qt's ISO 8601 reading when readDateTimeText rejects the trimmed text; an invalid
// result means neither accepted it.
QDateTime readDateTime(const QString &text)
{
    const QString t = text.trimmed();
    if (DateTimeText read; readDateTimeText(t, u"-/", read))
        return QDateTime(read.date, read.time);
    return QDateTime::fromString(t, Qt::ISODate);
}

} // namespace

TfrmInputPara::TfrmInputPara(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInputPara"));
    setWindowTitle(QStringLiteral("请输入参数"));
    resize(511, 382);
    // The application's CJK font at the designed size; a Western-only family would lose the Chinese glyphs.
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);

    // Every editor made in BuildEditors is placed in this frame, which is then resized to the
    // number of parameters.
    ScrollBox = new QFrame(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setGeometry(8, 13, 377, 356);
    ScrollBox->setFrameShape(QFrame::Box);
    ScrollBox->setAutoFillBackground(true);
    QPalette p = ScrollBox->palette();
    p.setColor(QPalette::Window, Qt::white);
    ScrollBox->setPalette(p);

    BitBtn1 = new QPushButton(QStringLiteral("打开报表"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(401, 19, 95, 26);
    BitBtn1->setDefault(true);
    // Both buttons end in done, so either one writes the values back.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(401, 52, 95, 26);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmInputPara::~TfrmInputPara() = default;

bool TfrmInputPara::BuildEditors(const QString &paras)
{
    const QStringList entries = paramEntries(paras);
    const int count = Report ? Report->ParamCount() : 0;
    for (int k = 0; k < count; ++k) {
        const TReportParam param = Report->GetParam(k);
        const bool dated = param.ParamType == TReportParam::Date || param.ParamType == TReportParam::Time;
        std::unique_ptr<TEditInterface> editor =
            TEditorFactory::CreateEditor(QString(), QLatin1String(dated ? "TRzDateTimeEdit" : "TRzEdit"), ScrollBox);
        if (param.ParamType == TReportParam::Time)
            editor->SetFormat(QStringLiteral("HH:mm"));
        else if (param.ParamType == TReportParam::Date)
            editor->SetFormat(QStringLiteral("yyyy-MM-dd"));

        // Also the key under which the editor is kept in Editors, whose order must match the
        // parameter order for FormClose.
        const QString name = QStringLiteral("Com%1").arg(k);
        editor->SetControlName(name);
        editor->SetRefName(param.Caption);
        QLabel *label = editor->GetLabel();
        label->setText(param.Caption + QStringLiteral(":  "));
        // Rows are 30 pixels apart with the control 5 pixels above its label; for k = 2 the label
        // sits at y 90 and the control at 85.
        label->move(20, 30 * k + 30);
        label->adjustSize();
        QWidget *control = editor->GetControl();
        control->move(130, 30 * k + 25);

        // An entry that is present but empty falls back to the default as well.
        QString value = entryValue(entries, param.Name);
        if (value.isEmpty())
            value = Report->GetParamDefault(k);
        // The edit would keep its empty date and the report run for a day nobody asked for.
        if (dated && !value.trimmed().isEmpty() && !TDateTimeEdit::parseText(value))
            throw ReportError(QStringLiteral("报表参数日期无效：%1").arg(value));
        editor->SetValue(value);
        control->resize(120, control->height());
        // Only a parameter named exactly PR, with case, is shown but not editable.
        editor->SetEnabled(param.Name != QLatin1String("PR"));
        Editors.emplace_back(name, std::move(editor));
    }
    // Three parameters give a 140-pixel frame and a 190-pixel dialog.
    ScrollBox->resize(ScrollBox->width(), 30 * count + 50);
    resize(width(), 30 * count + 100);

    // Only the number of entries is compared, not their names: two parameters and "A=1;B=2" count
    // as complete.
    if (entries.size() != count)
        return false;
    FormClose();
    return true;
}

void TfrmInputPara::FormClose()
{
    for (int i = 0; i < int(Editors.size()); ++i) {
        const TReportParam param = Report->GetParam(i);
        QString value = Editors[i].second->GetValue();
        // The end of a period is meant inclusive; statements compare with "<", so the day after.
        if (param.ParamType != TReportParam::Plain && param.Caption == kEndDateCaption) {
            const QDateTime end = readDateTime(value);
            if (!end.isValid())
                throw ReportError(QStringLiteral("“%1”不是有效的日期").arg(value));
            // The time part is dropped; the last day of a month becomes the first of the next.
            value = end.date().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
        }
        // A throw stops the loop partway, so earlier parameters keep their new values.
        Report->SetParamValue(i, value);
    }
}

void TfrmInputPara::done(int result)
{
    // Cleared on each close, so an empty message means FormClose finished; exceptions other than
    // ReportError still escape.
    m_closeError.clear();
    try {
        FormClose();
    } catch (const ReportError &e) {
        m_closeError = e.message();
    }
    QDialog::done(result);
}

} // namespace tavro
