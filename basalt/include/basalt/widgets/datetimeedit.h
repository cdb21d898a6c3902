#pragma once

#include "basalt/uiexport.h"

#include <QDateTimeEdit>
#include <QString>

#include <optional>

class QAction;
class QCalendarWidget;
class QFrame;

namespace tavro {

// A date, date-time or time edit that may be empty. The calendar button in the field opens a
// month view with the buttons "今天" (today) and "清除" (clear); the context menu offers both,
// Ctrl+Del clears, and an arrow key on an empty field starts from today.
//
// Empty is the minimum date-time (nullDateTime()), shown as a blank: QDateTimeEdit's own
// signals and setters keep working, and setDateTime(nullDateTime()) empties the field.
class BASALT_EXPORT TDateTimeEdit : public QDateTimeEdit {
    Q_OBJECT
public:
    enum class Kind { Date, DateTime, Time };

    explicit TDateTimeEdit(QWidget *parent = nullptr);

    // The value meaning "empty" (1900-01-01 00:00); no real value of the client lies there.
    static QDateTime nullDateTime();
    // A display format in either Qt ("yyyy-MM-dd HH:mm") or the stored definitions' style
    // ("YYYY-MM-DD", "yyyy-mm-dd hh:nn"): y/Y year, M month, m month unless it follows an hour
    // (then minutes), n minutes, d/D day, h/H hour (24 h), s seconds.
    static QString toQtFormat(const QString &format);
    // A date-time from typed or stored text: "2011-5-1", "2011/05/01 8:30", "2011-05-01T08:30:00",
    // "2011年5月1日", or a time alone ("8:30", today's date). "24:00" counts as 23:59 of that day.
    // Nothing for any other text or an impossible date.
    static std::optional<QDateTime> parseText(const QString &text);

    // Sets the display format (either style, see toQtFormat) and the kind it implies: time
    // sections only make a time edit, date sections only a date edit.
    void SetFormat(const QString &format);
    QString Format() const { return m_format; }
    Kind kind() const { return m_kind; }

    bool IsNull() const;
    // The value; invalid when empty.
    QDateTime Value() const;
    // An invalid value empties the field.
    void SetValue(const QDateTime &value);
    // The value in the display format; empty when empty.
    QString Text() const;
    // QDateTimeEdit's clear() would blank one section; here it empties the field (as Clear()).
    void clear() override { Clear(); }

    // The month view with "今天" and "清除"; created on first use.
    QFrame *calendarPopup();

public slots:
    // Today's date; a date-time keeps its time (the current time when it was empty), a time
    // edit takes the current time.
    void SetToday();
    void Clear();
    void showCalendar();

protected:
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void keepEmptyRange();

    QString m_format;
    Kind m_kind = Kind::Date;
    QAction *m_today = nullptr;
    QAction *m_clear = nullptr;
    QAction *m_dropDown = nullptr;
    QFrame *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};

} // namespace tavro
