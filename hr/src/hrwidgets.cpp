/*
 * Builds the staff editors' label and control grid and holds small helpers shared by those
 * editors. HRFieldGrid places pairs two to a row, starting a fresh row for wide controls, and
 * gives each control its object name and its binding hints through named. The hrwidgets helpers
 * format whole numbers with grouping and show a department pair in a tree combo. They also clear
 * an exclusive radio pair and fetch GBK-encoded session values from the host services.
 */
#include "hrwidgets.h"

#include "tavro/hr/hrclient.h"

#include "basalt/dataset.h"
#include "basalt/widgets/datetimeedit.h"
#include "basalt/widgets/treecombobox.h"
#include "tavro/frame/gbk.h"
#include "tavro/frame/interfaces.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace tavro {

namespace {

// Properties are set only when given, so a null or empty textHint and an empty hint leave the
// control without them.
template <class W>
W *named(W *widget, const char *name, const char *textHint, const QString &hint)
{
    widget->setObjectName(QString::fromLatin1(name));
    if (textHint && *textHint)
        widget->setProperty("TextHint", QString::fromLatin1(textHint));
    if (!hint.isEmpty())
        widget->setProperty("Hint", hint);
    return widget;
}

} // namespace

// Captions go in columns 0 and 2 and controls in columns 1 and 3. Only the control columns
// stretch.
HRFieldGrid::HRFieldGrid(QWidget *page)
    : m_page(page)
    , m_grid(new QGridLayout(page))
{
    m_grid->setColumnStretch(1, 1);
    m_grid->setColumnStretch(3, 1);
    m_grid->setHorizontalSpacing(10);
}

QLabel *HRFieldGrid::add(const QString &label, QWidget *control)
{
    auto *caption = new QLabel(label, m_page);
    caption->setBuddy(control);
    // Pair m_column sits in grid columns 2·m_column and 2·m_column+1. For example, three adds fill
    // (0,0–1), then (0,2–3), then (1,0–1).
    m_grid->addWidget(caption, m_row, m_column * 2);
    m_grid->addWidget(control, m_row, m_column * 2 + 1);
    if (++m_column == 2) {
        m_column = 0;
        ++m_row;
    }
    return caption;
}

void HRFieldGrid::wide(const QString &label, QWidget *control)
{
    // A half-filled row is left as it is, and the wide control starts a row of its own.
    if (m_column != 0) {
        m_column = 0;
        ++m_row;
    }
    m_grid->addWidget(new QLabel(label, m_page), m_row, 0, Qt::AlignTop);
    // The control spans columns 1 to 3, and the row advances so the next add begins below it.
    m_grid->addWidget(control, m_row++, 1, 1, 3);
}

void HRFieldGrid::finish()
{
    // m_row+1 is always past the last used row, whether or not the current row is half full, so
    // that empty row takes the spare height.
    m_grid->setRowStretch(m_row + 1, 1);
}

QLineEdit *HRFieldGrid::edit(const char *name, const QString &label, const char *textHint, const QString &hint)
{
    auto *e = named(new QLineEdit(m_page), name, textHint, hint);
    add(label, e);
    return e;
}

QLineEdit *HRFieldGrid::number(const char *name, const QString &label, const char *textHint, const QString &hint)
{
    QLineEdit *e = edit(name, label, textHint, hint);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}

TDateTimeEdit *HRFieldGrid::date(const char *name, const QString &label, const char *textHint, const QString &hint)
{
    auto *d = named(new TDateTimeEdit(m_page), name, textHint, hint);
    d->SetFormat(QStringLiteral("yyyy-MM-dd"));
    add(label, d);
    return d;
}

QComboBox *HRFieldGrid::list(const char *name, const QString &label, const char *textHint, const QString &hint,
                             bool typed)
{
    auto *c = named(new QComboBox(m_page), name, textHint, hint);
    c->setEditable(typed);
    c->setMaxVisibleItems(15);
    add(label, c);
    return c;
}

TTreeComboBox *HRFieldGrid::departments(const char *name, const QString &label)
{
    // Has no column text hint; only the short hint is set.
    auto *t = named(new TTreeComboBox(m_page), name, nullptr, QStringLiteral("部门"));
    t->setMaxVisibleItems(15);
    add(label, t);
    return t;
}

QPlainTextEdit *HRFieldGrid::memo(const char *name, const QString &label)
{
    auto *m = new QPlainTextEdit(m_page);
    m->setObjectName(QString::fromLatin1(name));
    m->setProperty("Hint", QStringLiteral("vMemo"));
    m->setMaximumHeight(90);
    wide(label, m);
    return m;
}

namespace hrwidgets {

namespace {

// The C locale with its thousands separator (which it omits by default).
QLocale grouped()
{
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale;
}

} // namespace

QString wholeNumber(double value)
{
    // Rounds the magnitude and adds brackets for a negative value. For example, -299.6 gives
    // "(300)" and 12500.4 gives "12,500".
    const QString digits = grouped().toString(qRound64(qAbs(value)));
    return value < 0 ? QLatin1Char('(') + digits + QLatin1Char(')') : digits;
}

void formatWhole(QLineEdit *edit)
{
    bool ok = false;
    // The grouped locale reads both "12500" and "12,500". Empty text fails to parse and stays
    // empty.
    const double value = grouped().toDouble(edit->text(), &ok);
    // The text is saved again as it stands: brackets would not read back as a number, and a
    // rounded fraction would change the stored value.
    if (ok && value >= 0 && value == double(qRound64(value)))
        edit->setText(wholeNumber(value));
}

void showDepartment(TTreeComboBox *tree, const DataSet &record)
{
    const QString code = record.FieldByName(QStringLiteral("vDepartCode")).AsString();
    const QString name = record.FieldByName(QStringLiteral("vDepartment")).AsString();
    // For example, code and name both empty leave the tree blank instead of showing a lone
    // separator.
    tree->SetText(code.isEmpty() && name.isEmpty() ? QString() : TTreeComboBox::nodeText(code, name));
}

void uncheck(QRadioButton *first, QRadioButton *second)
{
    // A checked button of an exclusive pair refuses to be unchecked on its own.
    for (QRadioButton *b : {first, second})
        b->setAutoExclusive(false);
    first->setChecked(false);
    second->setChecked(false);
    // Exclusivity is restored so the pair behaves as before once one is checked again.
    for (QRadioButton *b : {first, second})
        b->setAutoExclusive(true);
}

QString sessionValue(const char *name)
{
    IServicesInterface *services = THRClient::services();
    if (!services)
        return QString();
    // The first call, with no buffer, is taken as the value's length. One extra byte is allowed
    // for a terminator, which truncate then drops before decoding from GBK.
    const int length = services->GetSessionValue(name, nullptr, 0);
    QByteArray bytes(length + 1, '\0');
    services->GetSessionValue(name, bytes.data(), int(bytes.size()));
    bytes.truncate(length);
    return gbk::decode(bytes);
}

} // namespace hrwidgets

} // namespace tavro
