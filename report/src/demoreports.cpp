#include "demoreports.h"

#include "basalt/seedwriter.h"

#include "tavro/frame/gbk.h"
#include "tavro/office/streamingxlsxwriter.h"

#include <QFile>
#include <QTemporaryDir>

namespace tavro {

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

struct DemoReport {
    const char *group;
    const char *name;
    const char *definition;
    // Template cells, one row per entry, cells separated by "|".
    std::initializer_list<const char *> rows;
};

const DemoReport kReports[] = {
    {"人事", "员工花名册",
     "[REPPROPERTY]\n"
     "WIDTH=5\n"
     "HEIGHT=4\n"
     "[REPPARA]\n"
     "BDATE=入职起始 DATE DEFAULT=2000-01-01\n"
     "EDATE=截止日期 DATE DEFAULT=[STATION_DATE]\n"
     "DEPT=部门 TEXT\n"
     "[RECORDSETIN]\n"
     "EMP=select vCode, vCustomerName, vDepartment, vPosition, dInDate from HR_Employee "
     "where dInDate >= :BDATE and dInDate < :EDATE and (:DEPT = '' or vDepartment = :DEPT ) order by vCode\n"
     "[CELLDEFINE]\n"
     "select '员工花名册'#标题\n"
     "select '[%用户姓名%]'#制表人\n",
     {"@", "制表：|@", "工号|姓名|部门|职位|入职日期", "#EMP->1|#EMP->2|#EMP->3|#EMP->4|#EMP->5"}},
    {"人事", "部门员工",
     "[REPPROPERTY]\n"
     "WIDTH=4\n"
     "HEIGHT=4\n"
     "MASTER=DEPT.vDepartCode\n"
     "DETAIL=EMP.vDepartCode\n"
     "[RECORDSETIN]\n"
     "DEPT=select vDepartCode, vDepartment from Dic_Department order by iOrder\n"
     "EMP=select vCode, vCustomerName, vPosition, fSalary from HR_Employee "
     "where vDepartCode = '[%MASTERFIELD%]' order by vCode\n"
     "[CELLDEFINE]\n"
     "select '部门员工表'\n",
     {"@", "工号|姓名|职位|工资", "#DEPT->1|#DEPT->2", "#EMP->1|#EMP->2|#EMP->3|#EMP->4"}},
    {"客户", "客户清单",
     "[REPPROPERTY]\n"
     "WIDTH=5\n"
     "HEIGHT=3\n"
     "[RECORDSETIN]\n"
     "CUST=select vCode, vCustomerName, vContact, vTel, vAddress from Cust_Customer order by vCode\n"
     "[CELLDEFINE]\n"
     "select '客户清单'\n",
     {"@", "编号|客户名称|联系人|电话|地址", "#CUST->1|#CUST->2|#CUST->3|#CUST->4|#CUST->5"}},
};

// The template workbook as bytes; empty when it could not be written.
QByteArray buildTemplate(const DemoReport &report)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("template.xlsx"));
    office::StreamingXlsxWriter writer;
    if (!dir.isValid() || !writer.open(path))
        return {};
    for (int col = 0; col < 5; ++col)
        writer.setColumnWidth(col, 14);
    int row = 0;
    for (const char *cells : report.rows)
        writer.writeRow(row++, text(cells).split(QLatin1Char('|')));
    if (!writer.close())
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void DemoReports::install(const SeedWriter &writer)
{
    for (const DemoReport &report : kReports) {
        const QString group = text(report.group);
        const QString name = text(report.name);
        writer.ensure(QStringLiteral("sys_ExcelReports"),
                      {{QStringLiteral("vReportType"), group}, {QStringLiteral("vReportName"), name}}, [&] {
                          return QVariantMap{
                              {QStringLiteral("vReportType"), group},
                              {QStringLiteral("vReportName"), name},
                              {QStringLiteral("vDataFileName"), QStringLiteral("Reports/%1.txt").arg(name)},
                              {QStringLiteral("vFormatFileName"), QStringLiteral("Reports/%1.xlsx").arg(name)},
                              {QStringLiteral("imgDatas"), gbk::encode(text(report.definition))},
                              {QStringLiteral("imgFormats"), buildTemplate(report)}};
                      });
    }
}

} // namespace tavro
