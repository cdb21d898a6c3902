/*
 * A date-and-time field that can also be empty. The empty value is a fixed sentinel, 1900-01-01
 * 00:00, which is also the range minimum and so shows as the blank special text; IsNull, Value and
 * Text all compare against it. SetFormat translates a format written in its own letters to Qt's
 * and sets the kind (date, time or both), which decides what Today fills in and whether the
 * calendar button shows. The calendar popup is built on first use and shares Today and Clear with
 * the context menu. Typing, stepping and erase keys are redirected so that an empty field starts
 * from today or returns to empty.
 */
#include "basalt/widgets/datetimeedit.h"

#include "basalt/style.h"

#include <QAction>
#include <QCalendarWidget>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace tavro {

namespace {

bool isFormatLetter(QChar c)
{
    // These are the letters toQtFormat translates; any other character is copied as it stands.
    return QStringLiteral("yYMmdDhHnsSz").contains(c);
}

QDateTime farFuture()
{
    return QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59));
}

} // namespace

QDateTime TDateTimeEdit::nullDateTime()
{
    // This is the sentinel of an empty field. As the range minimum it is the value for which Qt
    // shows the special text.
    return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
}

QString TDateTimeEdit::toQtFormat(const QString &format)
{
    QString out;
    bool afterHour = false; // the last letter run was an hour: "mm" then means minutes
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') { // quoted literal, copied with its quotes
            const qsizetype end = format.indexOf(u'\'', i + 1);
            // An unclosed quote runs to the end of the format and is copied whole.
            const qsizetype stop = end < 0 ? format.size() : end + 1;
            out += format.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (!isFormatLetter(c)) {
            out += c;
            ++i;
            continue;
        }
        // A run of one letter is translated as a unit and keeps its length: "yyyy" stays "yyyy"
        // and "hh" becomes "HH".
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        QChar q;
        switch (c.unicode()) {
        case u'y': case u'Y': q = u'y'; break;
        case u'M': q = u'M'; break;
        // Lower-case m is a month unless it follows an hour run, so "yyyy-mm-dd hh:mm" becomes
        // "yyyy-MM-dd HH:mm"; n is always minutes, so "hh:nn" becomes "HH:mm".
        case u'm': q = afterHour ? u'm' : u'M'; break;
        case u'n': q = u'm'; break;
        case u'd': case u'D': q = u'd'; break;
        case u'h': case u'H': q = u'H'; break;
        case u's': case u'S': q = u's'; break;
        // The only letter left is z, which stays z (milliseconds).
        default: q = u'z'; break;
        }
        out += QString(run, q);
        afterHour = q == u'H';
        i += run;
    }
    return out;
}

std::optional<QDateTime> TDateTimeEdit::parseText(const QString &text)
{
    QString t = text.trimmed();
    // The day's end is written 24:00 in stored defaults; a time of day stops at 23:59.
    t.replace(QStringLiteral("24:00"), QStringLiteral("23:59"));
    static const QRegularExpression dateRx(QStringLiteral(
        R"(^(\d{4})\s*[-/.年]\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})\s*日?(?:(?:\s+|T)(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.\d+)?)?)?$)"));
    static const QRegularExpression timeRx(QStringLiteral(R"(^(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?$)"));
    QDate date;
    QTime time(0, 0);
    auto number = [](const QRegularExpressionMatch &m, int n) { return m.captured(n).toInt(); };
    if (const auto m = dateRx.match(t); m.hasMatch()) {
        date = QDate(number(m, 1), number(m, 2), number(m, 3));
        // Capture 4 is empty when no time was written, so the date keeps midnight; a missing
        // seconds capture reads as 0.
        if (m.lastCapturedIndex() >= 5 && !m.captured(4).isEmpty())
            time = QTime(number(m, 4), number(m, 5), number(m, 6));
    } else if (const auto m = timeRx.match(t); m.hasMatch()) {
        date = QDate::currentDate();
        time = QTime(number(m, 1), number(m, 2), number(m, 3));
    }
    // Out-of-range parts fail here rather than in the patterns: "2024-02-30" and "25:00" both give
    // nullopt, as does text that matches neither pattern.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

TDateTimeEdit::TDateTimeEdit(QWidget *parent) : QDateTimeEdit(parent)
{
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    // A blank, not an empty text: Qt shows the special text only when it is non-empty.
    setSpecialValueText(QStringLiteral(" "));
    // SetFormat checks m_dropDown before using it, because this first call comes before the
    // calendar action is created.
    SetFormat(QStringLiteral("yyyy-MM-dd"));

    m_today = new QAction(QStringLiteral("今天"), this);
    m_today->setObjectName(QStringLiteral("ActToday"));
    connect(m_today, &QAction::triggered, this, &TDateTimeEdit::SetToday);
    m_clear = new QAction(QStringLiteral("清除"), this);
    m_clear->setObjectName(QStringLiteral("ActClear"));
    connect(m_clear, &QAction::triggered, this, &TDateTimeEdit::Clear);
    m_dropDown = lineEdit()->addAction(Style::icon(QStringLiteral("calendar")), QLineEdit::TrailingPosition);
    m_dropDown->setObjectName(QStringLiteral("ActCalendar"));
    m_dropDown->setToolTip(QStringLiteral("日历"));
    connect(m_dropDown, &QAction::triggered, this, &TDateTimeEdit::showCalendar);
    Clear();
}

void TDateTimeEdit::keepEmptyRange()
{
    // Qt narrows the date range of a time-only format to the current day; the empty value
    // must stay reachable in every format.
    setDateTimeRange(nullDateTime(), farFuture());
}

void TDateTimeEdit::SetFormat(const QString &format)
{
    // Null-ness and value are read before the format and range change. An empty field is then put
    // back to the sentinel.
    const bool wasNull = IsNull();
    const QDateTime value = dateTime();
    m_format = format;
    setDisplayFormat(toQtFormat(format));
    const Sections s = displayedSections();
    const bool hasDate = s & (YearSection | MonthSection | DaySection);
    const bool hasTime = s & (HourSection | MinuteSection | SecondSection | MSecSection);
    // The kind follows the sections the Qt format shows: "HH:mm" is Time, "yyyy-MM-dd" is Date,
    // and both together are DateTime. A format with neither counts as Date.
    m_kind = hasDate && hasTime ? Kind::DateTime : hasTime ? Kind::Time : Kind::Date;
    keepEmptyRange();
    setDateTime(wasNull ? nullDateTime() : value);
    if (m_dropDown)
        m_dropDown->setVisible(m_kind != Kind::Time);
}

bool TDateTimeEdit::IsNull() const
{
    return dateTime() <= nullDateTime();
}

QDateTime TDateTimeEdit::Value() const
{
    return IsNull() ? QDateTime() : dateTime();
}

void TDateTimeEdit::SetValue(const QDateTime &value)
{
    // Invalid values, and values at or before the sentinel, both become the empty field.
    setDateTime(value.isValid() && value > nullDateTime() ? value : nullDateTime());
}

QString TDateTimeEdit::Text() const
{
    // The text uses the display format, so it matches what the field shows; an empty field gives
    // an empty string rather than the blank.
    return IsNull() ? QString() : dateTime().toString(displayFormat());
}

void TDateTimeEdit::SetToday()
{
    const QDateTime now = QDateTime::currentDateTime();
    QTime time(0, 0);
    // The date is always today's. A time field gets the current hour and minute, a date-time field
    // keeps its own time unless it is empty, and a date field gets midnight.
    if (m_kind == Kind::Time)
        time = QTime(now.time().hour(), now.time().minute());
    else if (m_kind == Kind::DateTime)
        time = IsNull() ? QTime(now.time().hour(), now.time().minute()) : dateTime().time();
    setDateTime(QDateTime(now.date(), time));
}

void TDateTimeEdit::Clear()
{
    setDateTime(nullDateTime());
}

QFrame *TDateTimeEdit::calendarPopup()
{
    // The popup is built once as a child of the field; later calls reuse it.
    if (m_popup)
        return m_popup;
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("CalendarPopup"));
    m_popup->setFrameShape(QFrame::StyledPanel);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setObjectName(QStringLiteral("Calendar"));
    m_calendar->setGridVisible(true);
    // Month and day names in Chinese whatever the system's locale, like every other text.
    m_calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    // The buttons take their captions from the shared actions, so the menu and the popup read
    // alike.
    auto *today = new QPushButton(m_today->text(), m_popup);
    today->setObjectName(QStringLiteral("BtnToday"));
    auto *clear = new QPushButton(m_clear->text(), m_popup);
    clear->setObjectName(QStringLiteral("BtnClear"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(today);
    buttons->addWidget(clear);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_calendar);
    layout->addLayout(buttons);

    connect(today, &QPushButton::clicked, this, [this] { SetToday(); m_popup->hide(); });
    connect(clear, &QPushButton::clicked, this, [this] { Clear(); m_popup->hide(); });
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate date) {
        // A chosen day keeps the field's time. An empty date-time field takes the current hour and
        // minute instead, and an empty date field takes midnight.
        QTime time = IsNull() ? QTime(0, 0) : dateTime().time();
        if (m_kind == Kind::DateTime && IsNull())
            time = QTime(QTime::currentTime().hour(), QTime::currentTime().minute());
        setDateTime(QDateTime(date, time));
        m_popup->hide();
    });
    return m_popup;
}

void TDateTimeEdit::showCalendar()
{
    // A time field has no day to choose, and a disabled or read-only field must not change.
    if (m_kind == Kind::Time || !isEnabled() || isReadOnly())
        return;
    QFrame *popup = calendarPopup();
    // An empty field opens on today rather than on the 1900 sentinel.
    m_calendar->setSelectedDate(IsNull() ? QDate::currentDate() : date());
    popup->adjustSize();
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    m_calendar->setFocus();
}

void TDateTimeEdit::stepBy(int steps)
{
    // The first step on an empty field fills in today instead of walking from 1900.
    if (IsNull()) {
        SetToday();
        return;
    }
    QDateTimeEdit::stepBy(steps);
}

QAbstractSpinBox::StepEnabled TDateTimeEdit::stepEnabled() const
{
    // Both directions stay offered while the field is empty, since the sentinel is the range
    // minimum, where stepping down would otherwise be disabled.
    if (IsNull())
        return StepUpEnabled | StepDownEnabled;
    return QDateTimeEdit::stepEnabled();
}

void TDateTimeEdit::keyPressEvent(QKeyEvent *event)
{
    if (isReadOnly()) {
        QDateTimeEdit::keyPressEvent(event);
        return;
    }
    const bool eraseKey = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    const bool allSelected = lineEdit()->selectedText() == lineEdit()->text();
    // Erasing the whole text (or Ctrl+erase) empties the field rather than leaving a broken date.
    if (eraseKey && (event->modifiers() & Qt::ControlModifier || allSelected)) {
        Clear();
    } else if (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && event->modifiers() & Qt::AltModifier)) {
        showCalendar();
    } else {
        // The blank of an empty field has no sections to type into: start from today with the
        // first section selected, so the digits typed replace it.
        if (IsNull() && !event->text().isEmpty() && event->text().front().isDigit()) {
            SetToday();
            setCurrentSectionIndex(0);
            setSelectedSection(sectionAt(0));
        }
        QDateTimeEdit::keyPressEvent(event);
        return;
    }
    // The clear and calendar keys stop here, so Qt does not also edit the text.
    event->accept();
}

void TDateTimeEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(m_today);
    menu.addAction(m_clear);
    // The actions are shared with the popup, so their enabled state is set anew each time the menu
    // opens.
    m_today->setEnabled(isEnabled() && !isReadOnly());
    m_clear->setEnabled(isEnabled() && !isReadOnly());
    menu.exec(event->globalPos());
}

} // namespace tavro
