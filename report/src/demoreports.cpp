#include "demoreports.h"

#include "basalt/seedwriter.h"

#include "tavro/frame/gbk.h"
#include "tavro/office/streamingxlsxwriter.h"
#include "tavro/office/wordwriter.h"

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

std::string wordParagraph(const char *utf8, bool bold = false)
{
    return std::string("<w:p><w:r>") + (bold ? "<w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr>" : "") +
           "<w:t xml:space=\"preserve\">" + utf8 + "</w:t></w:r></w:p>";
}

std::string wordRow(const char *caption, const char *marker)
{
    return "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + wordParagraph(caption) +
           "</w:tc><w:tc><w:tcPr><w:tcW w:w=\"6000\" w:type=\"dxa\"/></w:tcPr>" + wordParagraph(marker) + "</w:tc></w:tr>";
}

// The Word template of the document type "客户单", number 1: a customer's card with the first
// attached picture of the kind "图片".
QByteArray customerCard()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("card.docx"));
    const std::string table =
        "<w:tbl><w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" w:sz=\"4\"/>"
        "<w:bottom w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/>"
        "<w:insideH w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPr>"
        "<w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"6000\"/></w:tblGrid>" +
        wordRow("客户编号", "&lt;#vCode&gt;") + wordRow("客户名称", "&lt;#vCustomerName&gt;") +
        wordRow("联系人", "&lt;#vContact&gt;") + wordRow("电话", "&lt;#vTel&gt;") + wordRow("地址", "&lt;#vAddress&gt;") +
        "</w:tbl>";
    office::WordDocumentParts parts;
    parts.body = wordParagraph("客户资料卡", true) + table + wordParagraph("现场图片：") + wordParagraph("&lt;#Pic=图片&gt;") +
                 wordParagraph("&lt;#PicEnd&gt;");
    parts.header = wordParagraph("&lt;#vCustomerName&gt;（&lt;#vCode&gt;）");
    parts.footer = wordParagraph("打印管理 · 导出Word");
    QString error;
    if (!dir.isValid() || !office::writeWordDocument(path, parts, &error))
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
    writer.ensure(QStringLiteral("sys_ExcelReports"), {{QStringLiteral("vReportName"), text("客户单1")}}, [&] {
        return QVariantMap{{QStringLiteral("vReportType"), QStringLiteral("Word")},
                           {QStringLiteral("vReportName"), text("客户单1")},
                           {QStringLiteral("vFormatFileName"), text("Reports/客户单1.docx")},
                           {QStringLiteral("imgFormats"), customerCard()}};
    });
}

} // namespace tavro
