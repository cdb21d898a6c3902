/*
 * Helpers shared by the report tests. buildTemplate writes a spreadsheet template with
 * libxlsxwriter from cell texts and merged ranges. createSampleTables fills a connection with
 * tables Q, E, M and D. loadDefinition passes a report definition through an in-memory stream.
 * Recorders installs batch dialogs and a batch shell with echo off.
 */
#include "reportfixture.h"

#include "basalt/connection.h"
#include "basalt/dialogs.h"
#include "basalt/shell.h"
#include "tavro/frame/gbk.h"
#include "tavro/report/exreport.h"

#include <QBuffer>
#include <QFile>

#include <xlsxwriter.h>

namespace tavro::test {

// Returns an empty text on success, or the error text.
QString buildTemplate(const QString &path, const QStringList &cells, const QStringList &merges)
{
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        return QStringLiteral("cannot create %1").arg(path);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Sheet1");
    lxw_format *formats[3];
    // One format per row class, each with its own fill and border style.
    const lxw_color_t fills[3] = {0xFFF2CC, 0xDDEBF7, 0xE2EFDA};
    for (int i = 0; i < 3; ++i) {
        formats[i] = workbook_add_format(book);
        format_set_bg_color(formats[i], fills[i]);
        // Format 0 has thin borders, format 1 medium and format 2 dotted.
        format_set_border(formats[i], i == 0 ? LXW_BORDER_THIN : i == 1 ? LXW_BORDER_MEDIUM : LXW_BORDER_DOTTED);
    }
    worksheet_set_column(sheet, 0, 0, 11, nullptr);
    for (const QString &spec : cells) {
        // Example: "C3=n:2.5" splits at index 2 into reference "C3" and value "n:2.5".
        const qsizetype eq = spec.indexOf(QLatin1Char('='));
        lxw_row_t row;
        lxw_col_t col;
        const QByteArray ref = spec.left(eq).toLatin1();
        // Both conversions are zero-based, so "C3" gives row 2 and column 2.
        row = lxw_name_to_row(ref.constData());
        col = lxw_name_to_col(ref.constData());
        const QString value = spec.mid(eq + 1);
        // Row 2 ("C3") gets format (2 + 1) % 3 = 0, which is the one-based row number 3 modulo 3.
        lxw_format *format = formats[(row + 1) % 3];
        // "f:" writes a formula, "n:" a number, an empty value a formatted blank, and anything
        // else a string.
        if (value.startsWith(QLatin1String("f:")))
            worksheet_write_formula(sheet, row, col, value.mid(2).toUtf8().constData(), format);
        else if (value.startsWith(QLatin1String("n:")))
            worksheet_write_number(sheet, row, col, value.mid(2).toDouble(), format);
        else if (value.isEmpty())
            worksheet_write_blank(sheet, row, col, format);
        else
            worksheet_write_string(sheet, row, col, value.toUtf8().constData(), format);
    }
    // "A1:C1" merges rows 0 to 0 and columns 0 to 2, with empty text and no format.
    for (const QString &range : merges) {
        const QByteArray r = range.toLatin1();
        worksheet_merge_range(sheet, lxw_name_to_row(r.constData()), lxw_name_to_col(r.constData()),
                              lxw_name_to_row_2(r.constData()), lxw_name_to_col_2(r.constData()), "", nullptr);
    }
    // The file is written only on close, so errors while writing show up here.
    const lxw_error err = workbook_close(book);
    return err == LXW_NO_ERROR ? QString() : QString::fromUtf8(lxw_strerror(err));
}

void createSampleTables(IConnection &connection, int rows)
{
    // Q and E share their columns; only Q gets rows.
    for (const char *table : {"Q", "E"})
        connection.ExecSQL(QStringLiteral("CREATE TABLE %1 (id INTEGER, name VARCHAR(20), amount REAL, code VARCHAR(10))")
                               .arg(QLatin1String(table)));
    // All rows go in one transaction. Row 3, for example, gets name "名称3", amount 4.5 and code
    // "003".
    connection.BeginTrans();
    for (int i = 1; i <= rows; ++i)
        connection.ExecSQL(QStringLiteral("INSERT INTO Q VALUES (:id, :name, :amount, :code)"),
                           {{QStringLiteral("id"), i},
                            {QStringLiteral("name"), QStringLiteral("名称%1").arg(i)},
                            {QStringLiteral("amount"), i * 1.5},
                            {QStringLiteral("code"), QStringLiteral("00%1").arg(i)}});
    connection.CommitTrans();
    connection.ExecSQL(QStringLiteral("CREATE TABLE M (mno INTEGER, mname VARCHAR(20))"));
    // The third name is stored as O'Neil; the doubled quote is the SQL escape.
    connection.ExecSQL(QStringLiteral("INSERT INTO M VALUES (1, '甲'), (2, '乙'), (3, 'O''Neil')"));
    connection.ExecSQL(QStringLiteral("CREATE TABLE D (mno INTEGER, item VARCHAR(20), qty INTEGER)"));
    // Master 1 has two details, master 2 none, and master 3 one.
    connection.ExecSQL(QStringLiteral("INSERT INTO D VALUES (1, 'a', 1), (1, 'b', 2), (3, 'c', 3)"));
}

void loadDefinition(TExReport &report, const QString &text, bool gbk)
{
    // The text is encoded as GBK or UTF-8, matching what a stored definition may hold.
    QByteArray bytes = gbk ? tavro::gbk::encode(text) : text.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    report.LoadFromStream(buffer);
}

// Echo is turned off before installing, so recorded lines are kept without being printed.
Recorders::Recorders()
    : dialogs(new BatchDialogs)
    , shell(new BatchShell)
{
    dialogs->setEcho(false);
    shell->setEcho(false);
    Dialogs::install(dialogs);
    Shell::install(shell);
}

} // namespace tavro::test
