/*
 * Seeds the demo reports into the sys_ExcelReports table through SeedWriter::ensure. Each Excel
 * entry in kReports becomes a row keyed by report type and name, with its definition text
 * GBK-encoded and a workbook template built by buildTemplate. Each Word entry in kWordTemplates
 * becomes a row keyed by name alone, with a .docx template built by wordTemplate. The templates
 * are produced inside the lambdas handed to ensure, so they are built only when ensure invokes
 * those lambdas. Both builders write into a temporary directory, read the file back as bytes and
 * return an empty array on any failure.
 */
#include "demoreports.h"

#include "basalt/seedwriter.h"

#include "tavro/frame/gbk.h"
#include "tavro/office/streamingxlsxwriter.h"
#include "tavro/office/wordwriter.h"

#include <QFile>
#include <QTemporaryDir>

namespace tavro {

namespace {

// Turns the UTF-8 source literals of the tables below into QString.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// One seeded Excel report. The group and name form the lookup key in install, the definition is
// the sectioned text stored as imgDatas, and the rows lay out the template sheet.
struct DemoReport {
    const char *group;
    const char *name;
    const char *definition;
    // Template cells, one row per entry, cells separated by "|".
    std::initializer_list<const char *> rows;
};

// The first report uses the [REPPARA] parameters in its query. The second links DEPT and EMP
// through MASTER/DETAIL, and EMP's query contains the [%MASTERFIELD%] placeholder. The third is a
// plain list. Each WIDTH and HEIGHT matches its rows: the first declares WIDTH=5 and HEIGHT=4 and
// has four rows of at most five cells. Cells written #SET->n use the recordset names declared
// under [RECORDSETIN].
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
    // The directory and its file are removed when dir goes out of scope, so the bytes must be read
    // before returning.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("template.xlsx"));
    office::StreamingXlsxWriter writer;
    // An invalid directory or a failed open gives an empty array, and install still stores that as
    // imgFormats rather than skipping the report.
    if (!dir.isValid() || !writer.open(path))
        return {};
    // Five columns are widened whatever the report's width, which covers the widest template here.
    for (int col = 0; col < 5; ++col)
        writer.setColumnWidth(col, 14);
    int row = 0;
    // Each entry becomes one sheet row, counted from 0. A bar splits cells, so "制表：|@" gives two
    // cells and "@" gives one.
    for (const char *cells : report.rows)
        writer.writeRow(row++, text(cells).split(QLatin1Char('|')));
    // The file is only complete after close succeeds, so reading it back must wait until then.
    if (!writer.close())
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds one WordprocessingML paragraph holding a single run. Bold also sets size 32 in
// half-points (16 pt). The text is inserted unescaped, so the callers pass markers already written
// with &lt; and &gt;.
std::string wordParagraph(const char *utf8, bool bold = false)
{
    return std::string("<w:p><w:r>") + (bold ? "<w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr>" : "") +
           "<w:t xml:space=\"preserve\">" + utf8 + "</w:t></w:r></w:p>";
}

// One two-cell table row: a 2000-twip caption cell and a 6000-twip marker cell. These widths must
// match the two gridCol widths declared in wordTemplate.
std::string wordRow(const char *caption, const char *marker)
{
    return "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + wordParagraph(caption) +
           "</w:tc><w:tc><w:tcPr><w:tcW w:w=\"6000\" w:type=\"dxa\"/></w:tcPr>" + wordParagraph(marker) + "</w:tc></w:tr>";
}

// One row of a Word template table: the caption goes in the left cell and the field marker in the
// right.
struct WordField {
    const char *caption;
    const char *marker;
};

// A demo Word template: a title, a bordered table of captions and field markers, what follows the
// table, and a header.
struct DemoWordTemplate {
    const char *name; // the document type followed by the template number
    const char *title;
    std::initializer_list<WordField> rows;
    std::initializer_list<const char *> after; // paragraphs below the table
    const char *header;
};

// The customer's card has the first attached picture of the kind "图片"; so has the notice, whose
// demo record comes with one.
const DemoWordTemplate kWordTemplates[] = {
    {"客户单1",
     "客户资料卡",
     {{"客户编号", "&lt;#vCode&gt;"},
      {"客户名称", "&lt;#vCustomerName&gt;"},
      {"联系人", "&lt;#vContact&gt;"},
      {"电话", "&lt;#vTel&gt;"},
      {"地址", "&lt;#vAddress&gt;"}},
     {"现场图片：", "&lt;#Pic=图片&gt;", "&lt;#PicEnd&gt;"},
     "&lt;#vCustomerName&gt;（&lt;#vCode&gt;）"},
    {"公告1",
     "公  告",
     {{"类别", "&lt;#vKind&gt;"},
      {"主题", "&lt;#vTopic&gt;"},
      {"发布日期", "&lt;#dDate&gt;"},
      {"有效期（天）", "&lt;#iValidity&gt;"},
      {"发布人", "&lt;#vUserName&gt;"}},
     {"&lt;#vText&gt;", "附图：", "&lt;#Pic=图片&gt;", "&lt;#PicEnd&gt;"},
     "&lt;#vKind&gt;：&lt;#vTopic&gt;"},
};

// Assembles the body as the bold title, the bordered two-column table and then the after
// paragraphs, and adds the form's header and a fixed footer. It then writes the .docx with
// writeWordDocument and reads it back. Any failure returns an empty array, and the error text is
// discarded.
QByteArray wordTemplate(const DemoWordTemplate &form)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("template.docx"));
    // Every outer and inside border is a single line of size 4, so each cell is ruled.
    std::string table =
        "<w:tbl><w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" w:sz=\"4\"/>"
        "<w:bottom w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/>"
        "<w:insideH w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPr>"
        "<w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"6000\"/></w:tblGrid>";
    for (const WordField &row : form.rows)
        table += wordRow(row.caption, row.marker);
    table += "</w:tbl>";
    office::WordDocumentParts parts;
    parts.body = wordParagraph(form.title, true) + table;
    for (const char *paragraph : form.after)
        parts.body += wordParagraph(paragraph);
    parts.header = wordParagraph(form.header);
    parts.footer = wordParagraph("打印管理 · 导出Word");
    QString error;
    if (!dir.isValid() || !office::writeWordDocument(path, parts, &error))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Excel reports are matched on both vReportType and vReportName, and Word templates on vReportName
// only. The Reports/... file names are only recorded as strings. The content itself goes into
// imgDatas and imgFormats.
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
    for (const DemoWordTemplate &form : kWordTemplates) {
        const QString name = text(form.name);
        // The key here omits vReportType, unlike the Excel rows above, although the stored row
        // sets it to Word.
        writer.ensure(QStringLiteral("sys_ExcelReports"), {{QStringLiteral("vReportName"), name}}, [&] {
            return QVariantMap{{QStringLiteral("vReportType"), QStringLiteral("Word")},
                               {QStringLiteral("vReportName"), name},
                               {QStringLiteral("vFormatFileName"), QStringLiteral("Reports/%1.docx").arg(name)},
                               {QStringLiteral("imgFormats"), wordTemplate(form)}};
        });
    }
}

} // namespace tavro
