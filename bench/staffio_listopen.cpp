// The employee centre over a large staff: builds a SQLite database with the staff tables and N
// employees (default 100,000), then times what listopen times for the framework list on its own
// table: opening the centre (structure, count, first page), a search, a sort by name, and
// scrolling through every page. Run listopen with the same N beside it to compare.
//
//   staffio_listopen [rows] [database file]

#include "tavro/hr/hrempcentrefm.h"
#include "tavro/hr/staffioschema.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/forms/listmodel.h"
#include "basalt/forms/listpanel.h"
#include "basalt/global.h"
#include "basalt/schema.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>

using namespace tavro;

namespace {

// Inserts every employee inside one transaction, so the rows are committed together at
// CommitTrans. Row i gets the code YG plus i + 1 padded to six digits (i = 0 gives YG000001). The
// name suffix (i * 7919) % rows spreads the numbers: with rows = 100000, i = 1 gives 7919 and i =
// 2 gives 15838, so name order differs from insertion order. With rows = 0 the loop never runs, so
// the modulo by rows is never reached.
void fill(IConnection &c, int rows)
{
    const QStringList surnames{"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周"};
    const QStringList departments{"0101|总经理办公室", "0102|销售部", "0103|行政部", "0104|财务部"};
    c.BeginTrans();
    for (int i = 0; i < rows; ++i) {
        // Departments take turns by i % 4; each entry is split at '|' into the code and the name
        // bound below.
        const QString department = departments.at(i % departments.size());
        c.ExecSQL(QStringLiteral("INSERT INTO HR_Employee (vCode, vCustomerName, vDepartCode, vDepartment, vSex, vMobile, "
                                 "vTel, vMail, vKind, vPosition, vDegree, dBirthday, dInDate, fSalary, bShare) "
                                 "VALUES (:c, :n, :dc, :d, :s, :m, :t, :mail, :k, :p, :g, :b, :i, :f, 1)"),
                  {{QStringLiteral("c"), QStringLiteral("YG%1").arg(i + 1, 6, 10, QLatin1Char('0'))},
                   {QStringLiteral("n"), surnames.at(i % surnames.size()) + QStringLiteral("员工%1").arg((i * 7919) % rows)},
                   {QStringLiteral("dc"), department.section(QLatin1Char('|'), 0, 0)},
                   {QStringLiteral("d"), department.section(QLatin1Char('|'), 1)},
                   {QStringLiteral("s"), i % 2 ? QStringLiteral("女") : QStringLiteral("男")},
                   {QStringLiteral("m"), QStringLiteral("1381111%1").arg(i % 10000, 4, 10, QLatin1Char('0'))},
                   {QStringLiteral("t"), QStringLiteral("0571-8886%1").arg(i % 10000, 4, 10, QLatin1Char('0'))},
                   {QStringLiteral("mail"), QStringLiteral("yg%1@example.com").arg(i + 1)},
                   {QStringLiteral("k"), QStringLiteral("销售")},
                   {QStringLiteral("p"), QStringLiteral("职员")},
                   {QStringLiteral("g"), QStringLiteral("本科")},
                   {QStringLiteral("b"), QDate(1970, 1, 1).addDays(i % 12000)},
                   {QStringLiteral("i"), QDate(2010, 1, 1).addDays(i % 5000)},
                   {QStringLiteral("f"), 5000 + (i % 200) * 100}});
    }
    c.CommitTrans();
}

// Elapsed nanoseconds as fractional milliseconds, for example 1,500,000 ns gives 1.5.
double ms(QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // Without a display the offscreen platform lets QApplication start; a platform the caller
    // already chose is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // toInt yields 0 for text that is not a number, and then fill inserts no rows.
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    // QTemporaryDir removes its directory when main ends, so the default database is rebuilt on
    // every run; a file named as the second argument outlives the run.
    QTemporaryDir dir;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("staffio_listopen.sqlite"));
    // Checked before the database is opened. When an existing file is named, schema install and
    // generation are skipped, its rows are reused, and the rows argument has no effect.
    const bool fresh = !QFile::exists(path);
    registerStaffioSchema();
    auto connection = SqlConnection::open(QStringLiteral("sqlite:") + path);
    // The raw pointer stays valid because connection lives until main returns.
    TGlobal::GetInstance().DefaultConnection = connection.get();

    QElapsedTimer t;
    if (fresh) {
        t.start();
        Schema::install(*connection, false);
        fill(*connection, rows);
        std::printf("generate %d employees: %.0f ms\n", rows, ms(t));
    }

    // The timed opening covers both constructing the form and InitForm.
    t.start();
    auto *centre = new THR_EmpCentreFm;
    centre->InitForm();
    TListModel *model = centre->ListPanel->Model;
    std::printf("open employee centre (count %lld, first page %d rows): %.1f ms\n", qlonglong(model->totalCount()),
                model->rowCount(), ms(t));

    t.start();
    centre->ListPanel->EditSearch->setText(QStringLiteral("员工97"));
    centre->ListPanel->search();
    std::printf("search \"员工97\" (%lld rows): %.1f ms\n", qlonglong(model->totalCount()), ms(t));

    // The search is cleared and run again outside the timer, so the sort starts from the full
    // list.
    centre->ListPanel->EditSearch->clear();
    centre->ListPanel->search();
    t.start();
    // The column index is looked up by field name in DataSetList.
    model->sort(centre->DataSetList->FieldIndex(QStringLiteral("vCustomerName")), Qt::DescendingOrder);
    std::printf("sort by name, descending (first page): %.1f ms\n", ms(t));

    // The sort by column 0 and every fetchMore until canFetchMore turns false are timed together;
    // pages counts only the fetches after the first page.
    t.start();
    model->sort(0, Qt::AscendingOrder);
    int pages = 0;
    while (model->canFetchMore()) {
        model->fetchMore();
        ++pages;
    }
    std::printf("scroll to the end (%d more pages, %d rows loaded): %.1f ms\n", pages, model->rowCount(), ms(t));
    // The form is deleted while app still exists.
    delete centre;
    return 0;
}
