/*
 * Runs a spreadsheet report named in a link. The link's ReportName, Paras and DirectPrint are
 * read, and the report row is found by "<type>.<name>". The definition and the template are loaded
 * from that row's two blobs, parameters are asked, and the queries are opened. The filled workbook
 * is exported to the local folder as "<name>.xlsx". QueriesCloser closes the queries of a run
 * however Execute leaves, by return or by exception.
 */
#include "tavro/report/xlreportexecuteobject.h"

#include "tavro/report/exreport.h"
#include "tavro/report/localfolder.h"
#include "tavro/report/reporterror.h"
#include "tavro/report/reportrunner.h"
#include "tavro/report/xlreportclient.h"

#include "basalt/clientutils.h"
#include "basalt/connection.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "tavro/frame/applink.h"
#include "tavro/frame/gbk.h"

#include <QBuffer>
#include <QDir>

namespace tavro {

namespace {

// Closes the record sets on every way out of a run.
struct QueriesCloser {
    // The report whose queries are closed; it must outlive the closer, as the local report in
    // Execute does.
    TExReport &report;
    bool open = false;
    ~QueriesCloser()
    {
        if (open)
            report.CloseQueries();
    }
};

} // namespace

HResult TXLReportExecuteObject::QueryInterface(const TGuid &iid, void **out)
{
    return queryRunnerInterface(this, iid, out);
}

// The parameters arrive as GBK bytes; a null pointer gives an empty text.
void TXLReportExecuteObject::ApplinkInit(IInterface *, const char *params, bool *)
{
    const QString text = params ? gbk::decode(params) : QString();
    guarded([&] { ApplinkInit(text); });
}

// Parsing the parameters starts the report at once, so each link call runs it one time.
void TXLReportExecuteObject::ApplinkInit(const QString &params)
{
    const ApplinkParams values(params);
    ReportName = values.value(QStringLiteral("ReportName"));
    Paras = values.value(QStringLiteral("Paras"));
    DirectPrint = values.value(QStringLiteral("DirectPrint"));
    Execute();
}

QString TXLReportExecuteObject::LocalFolder()
{
    return localFolder(TXLReportClient::clientFolder());
}

// A value in the link decides first: "true" in any letter case prints directly, and any other
// non-empty value does not. Without it the MG_DirectPrint option decides; its default is "否", and
// only "是" turns direct printing on.
bool TXLReportExecuteObject::directPrint(IConnection &connection) const
{
    if (!DirectPrint.isEmpty())
        return DirectPrint.toLower() == QLatin1String("true");
    return TClientUtils::GetOptionValue(connection, QStringLiteral("MG_DirectPrint"), QStringLiteral("否")) ==
           QStringLiteral("是");
}

void TXLReportExecuteObject::Execute()
{
    IConnection *connection = TXLReportClient::connection();
    if (!connection)
        throw ReportError(QStringLiteral("没有数据库连接"));
    const QString folder = LocalFolder();

    const Dialect &dialect = connection->dialect();
    // The concatenation goes through the dialect so the SQL fits each database. A ReportName such
    // as "人事.员工花名册" is matched against type, a dot, and name.
    const QString sql =
        QStringLiteral("select * from sys_ExcelReports where %1 = :reportName")
            .arg(dialect.concat({QStringLiteral("vReportType"), QStringLiteral("'.'"), QStringLiteral("vReportName")}));
    const std::unique_ptr<DataSet> row = connection->OpenQuery(sql, {{QStringLiteral("reportName"), ReportName}});
    // An unknown report only shows a notice and returns without an error.
    if (row->IsEmpty()) {
        Dialogs::instance().information(QStringLiteral("尚未加载模板！"));
        return;
    }
    const QString fileName = row->FieldByName(QStringLiteral("vReportName")).AsString();
    // The report name becomes the output file's name, so it is checked like a file name.
    if (!isPlainFileName(fileName))
        throw ReportError(QStringLiteral("报表名称不能用作文件名: %1").arg(fileName));

    QByteArray definitionBytes = row->FieldByName(QStringLiteral("imgDatas")).AsBytes();
    QByteArray templateBytes = row->FieldByName(QStringLiteral("imgFormats")).AsBytes();
    // The buffers read the byte arrays in place, so the arrays are declared first and outlive
    // them.
    QBuffer definition(&definitionBytes);
    QBuffer templ(&templateBytes);
    definition.open(QIODevice::ReadOnly);
    templ.open(QIODevice::ReadOnly);

    TExReport report(connection);
    report.LoadFromStream(definition);
    report.DirectPrint = directPrint(*connection);
    // When parameters are refused, the run ends before any query is opened, so there is nothing to
    // close.
    if (!report.AskParams(Paras))
        return;
    QueriesCloser closer{report};
    // Set only now, so CloseQueries runs only for a run that reached OpenQueries, including one
    // that throws there or during export.
    closer.open = true;
    report.OpenQueries(*connection);
    // The filling engine writes Office Open XML, so the file carries the matching extension.
    report.ExportToExcel(templ, QDir(folder).filePath(fileName + QStringLiteral(".xlsx")));
}

} // namespace tavro
