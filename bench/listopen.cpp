// How long a user waits for a list of many rows: builds a SQLite table of N rows (default
// 100,000), then times opening the framework list form on it (structure and first page; the rows
// are counted meanwhile, as with a person at the screen), a search, a sort by a non-key column,
// and scrolling through every page.
//
//   listopen [rows] [database file] [first-page]
// With "first-page" it stops after opening the list and prints its time and the peak memory.

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/forms/listmodel.h"
#include "basalt/forms/listpanel.h"
#include "basalt/forms/wlistfm.h"
#include "basalt/global.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

using namespace tavro;

namespace {

class TBenchListFm : public TWListFm {
public:
    void InitData() override
    {
        ListTable = QStringLiteral("Bench_Order");
        ListKey = QStringLiteral("iNo");
    }
};

void fill(IConnection &c, int rows)
{
    const Dialect &d = c.dialect();
    c.ExecSQL(QStringLiteral("CREATE TABLE Bench_Order (%1, vCode %2, vTopic %3, vKind %4, vCustomer %5, vTel %6, "
                             "fAmount %7, dDate %8, bUrgent %9, vMemo %10)")
                  .arg(d.autoKeyColumn(QStringLiteral("iNo")), d.columnType(FieldType::String, 30),
                       d.columnType(FieldType::String, 100), d.columnType(FieldType::String, 30),
                       d.columnType(FieldType::String, 50), d.columnType(FieldType::String, 30),
                       d.columnType(FieldType::Float), d.columnType(FieldType::Date), d.columnType(FieldType::Boolean),
                       d.columnType(FieldType::String, 200)));
    const QStringList kinds{QStringLiteral("销售"), QStringLiteral("采购"), QStringLiteral("退货"), QStringLiteral("调拨")};
    c.BeginTrans();
    for (int i = 0; i < rows; ++i)
        c.ExecSQL(QStringLiteral("INSERT INTO Bench_Order (vCode, vTopic, vKind, vCustomer, vTel, fAmount, dDate, bUrgent, vMemo) "
                                 "VALUES (:c, :t, :k, :cu, :tel, :a, :d, :u, :m)"),
                  {{QStringLiteral("c"), QStringLiteral("SO%1").arg(i, 7, 10, QLatin1Char('0'))},
                   {QStringLiteral("t"), QStringLiteral("订单主题%1").arg((i * 7919) % rows)},
                   {QStringLiteral("k"), kinds.at(i % kinds.size())},
                   {QStringLiteral("cu"), QStringLiteral("客户%1").arg(i % 977)},
                   {QStringLiteral("tel"), QStringLiteral("1380000%1").arg(i % 10000, 4, 10, QLatin1Char('0'))},
                   {QStringLiteral("a"), (i % 1000) * 1.5},
                   {QStringLiteral("d"), QDate(2024, 1, 1).addDays(i % 365)},
                   {QStringLiteral("u"), i % 2},
                   {QStringLiteral("m"), QStringLiteral("备注")}});
    c.CommitTrans();
}

double ms(QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Batch runs wait for the count before showing a list; a person does not.
    Dialogs::install(new DesktopDialogs);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("listopen.sqlite"));
    const bool fresh = !QFile::exists(path);
    auto connection = SqlConnection::open(QStringLiteral("sqlite:") + path);
    TGlobal::GetInstance().DefaultConnection = connection.get();

    QElapsedTimer t;
    if (fresh) {
        t.start();
        fill(*connection, rows);
        std::printf("generate %d rows: %.0f ms\n", rows, ms(t));
    }

    t.start();
    auto *list = new TBenchListFm;
    list->InitForm();
    TListModel *model = list->ListPanel->Model;
    const double opened = ms(t);
    std::printf("open list (first page %d rows): %.1f ms\n", model->rowCount(), opened);
    if (argc > 3 && QLatin1String(argv[3]) == QLatin1String("first-page")) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("list first page: %d rows  %.3f s  peak %.1f MiB\n", rows, opened / 1000, usage.ru_maxrss / 1024.0);
        // Not timed: the list closes with its count still running or just done.
        if (model->waitForTotal() != rows)
            std::printf("  error: counted %lld rows\n", qlonglong(model->totalCount()));
        delete list;
        return 0;
    }
    t.start();
    model->waitForTotal();
    std::printf("count (after the first page): %.1f ms more\n", ms(t));

    t.start();
    list->ListPanel->EditSearch->setText(QStringLiteral("客户97"));
    list->ListPanel->search();
    const double searched = ms(t);
    std::printf("search \"客户97\" (%lld rows): %.1f ms\n", qlonglong(model->waitForTotal()), searched);

    list->ListPanel->EditSearch->clear();
    list->ListPanel->search();
    t.start();
    model->sort(list->DataSetList->FieldIndex(QStringLiteral("vTopic")), Qt::DescendingOrder);
    std::printf("sort by topic, descending (first page): %.1f ms\n", ms(t));

    t.start();
    model->sort(0, Qt::AscendingOrder);
    int pages = 0;
    while (model->canFetchMore()) {
        model->fetchMore();
        ++pages;
    }
    std::printf("scroll to the end (%d more pages, %d rows loaded): %.1f ms\n", pages, model->rowCount(), ms(t));
    delete list;
    return 0;
}
