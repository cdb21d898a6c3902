/*
 * Reads a line-based GBK report definition into properties, parameters, input and output
 * statements, and cell definitions. It then runs the statements and fills a spreadsheet template.
 * OpenQueries binds parameter values into the input statements and opens each data set;
 * CloseQueries closes and releases them. ExportToExcel copies the template to the target path,
 * fills its first sheet through ReportFiller, and hands the file to the shell for opening or
 * printing. User macros in statements are replaced with escaped user code and name; parameter
 * defaults get the same replacement without escaping.
 */
#include "tavro/report/exreport.h"

#include "definitiontext.h"
#include "parameterbinding.h"
#include "reportfiller.h"

#include "basalt/clientutils.h"
#include "basalt/connection.h"
#include "basalt/dberror.h"
#include "basalt/messages.h"
#include "basalt/shell.h"
#include "tavro/frame/gbk.h"
#include "tavro/office/libreoffice.h"
#include "tavro/office/workbook.h"
#include "tavro/report/reporterror.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <optional>

namespace tavro {

using reporttext::trimBlanks;

namespace {

// Lines before the first header, or under an unrecognised header, belong to None and are skipped.
enum class Section { None, Property, Param, RecordSetIn, RecordSetOut, CellDefine };

// Headers are compared in upper case, so "[RepPara]" selects Param.
Section sectionOf(const QString &trimmedLine)
{
    const QString head = trimmedLine.toUpper();
    if (head == QLatin1String("[REPPROPERTY]"))
        return Section::Property;
    if (head == QLatin1String("[REPPARA]"))
        return Section::Param;
    if (head == QLatin1String("[RECORDSETIN]"))
        return Section::RecordSetIn;
    if (head == QLatin1String("[RECORDSETOUT]"))
        return Section::RecordSetOut;
    if (head == QLatin1String("[CELLDEFINE]"))
        return Section::CellDefine;
    return Section::None;
}

// Expects "Caption TYPE ... DEFAULT=value" after the key. For example, key "start" with "起始日期 DATE
// DEFAULT=[STATION_DATE]" gives Name "START", Caption "起始日期", Date, and default "[STATION_DATE]".
// An unrecognised type keeps ParamType's initial value. The name is cut to 10 characters, the
// caption to 20 GBK bytes, and the default to 50 characters.
TReportParam parseParam(const QString &name, const QString &afterEquals)
{
    const QString rest = trimBlanks(afterEquals);
    // The first blank separates the caption from the type. Without one, the line is a format
    // error.
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    if (blank < 0)
        throw ReportError(QStringLiteral("文件格式错误！"));
    TReportParam p;
    p.Name = name.toUpper().left(10);
    p.Caption = gbk::truncateToBytes(trimBlanks(rest.left(blank)), 20);
    const QString kind = trimBlanks(rest.mid(blank + 1, 4)).toUpper();
    if (kind == QLatin1String("TEXT"))
        p.ParamType = TReportParam::Text;
    else if (kind == QLatin1String("DATE"))
        p.ParamType = TReportParam::Date;
    else if (kind == QLatin1String("TIME"))
        p.ParamType = TReportParam::Time;
    const QString marker = QStringLiteral("DEFAULT=");
    const qsizetype at = rest.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at >= 0)
        p.DefaultValue = rest.mid(at + marker.size()).left(50);
    return p;
}

// "ALIAS.FIELD" split at the first "."; without one the whole text is the field.
void splitAliasField(const QString &text, QString &alias, QString &field)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    alias = dot < 0 ? QString() : text.left(dot);
    field = dot < 0 ? text : text.mid(dot + 1);
}

// Text after '@' is dropped; the rest is split at the first '#'. For example, "A1+B1#total@x"
// gives Expression "A1+B1" and Remark "total". Without a '#', the Remark is empty.
TCellDefine parseCellDefine(const QString &line)
{
    QString text = line;
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at >= 0)
        text = trimBlanks(text.left(at));
    TCellDefine cell;
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    cell.Expression = hash < 0 ? text : text.left(hash);
    cell.Remark = hash < 0 ? QString() : text.mid(hash + 1);
    return cell;
}

} // namespace

TExReport::TExReport(IConnection *connection)
    : Connection(connection)
{
}

TExReport::~TExReport() = default;

// A closed stream is opened read-only and always read from the start, whatever its position was.
void TExReport::LoadFromStream(QIODevice &stream)
{
    if (!stream.isOpen())
        stream.open(QIODevice::ReadOnly);
    stream.seek(0);
    const QStringList lines = reporttext::splitLines(gbk::decodeText(stream.readAll()));

    Section section = Section::None;
    QString master, detail; // raw MASTER / DETAIL of the current [REPPROPERTY] section
    // Runs when a property section ends, at the next header or at end of input. With
    // MASTER=ORD.ID, MasterAlias becomes "ORD" and MasterField "ID". An empty MASTER leaves the
    // alias and field fields unchanged, so DETAIL alone has no effect.
    auto endProperties = [&] {
        if (section != Section::Property || master.isEmpty())
            return;
        splitAliasField(master, MasterAlias, MasterField);
        splitAliasField(detail, DetailAlias, DetailField);
    };

    for (const QString &raw : lines) {
        const QString line = trimBlanks(raw);
        // Any line starting with '[' closes the current section, even when its header is
        // unrecognised.
        if (line.startsWith(QLatin1Char('['))) {
            endProperties();
            section = sectionOf(line);
            if (section == Section::Property) {
                master.clear();
                detail.clear();
            }
            continue;
        }
        if (section == Section::None)
            continue;
        // Each line of this section, an empty one too, becomes a cell definition without looking
        // for '='.
        if (section == Section::CellDefine) {
            CellDefines.push_back(parseCellDefine(line));
            continue;
        }
        // The split is at the first '=', so a value may itself contain '=', as DEFAULT= in a
        // parameter does.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        switch (section) {
        case Section::Property: {
            const QString k = key.toUpper();
            if (k == QLatin1String("WIDTH"))
                Width = reporttext::toInteger(value);
            else if (k == QLatin1String("HEIGHT"))
                Height = reporttext::toInteger(value);
            else if (k == QLatin1String("TYPE"))
                ReportKind = reporttext::toInteger(value);
            else if (k == QLatin1String("CONNECTSTRING"))
                ConnectString = value;
            else if (k == QLatin1String("MASTER"))
                master = value;
            else if (k == QLatin1String("DETAIL"))
                detail = value;
            break;
        }
        case Section::Param:
            Params.push_back(parseParam(key, value));
            break;
        case Section::RecordSetIn:
            // User macros are replaced at load time, with the connection held at that moment.
            InputSets.push_back(TBaseQuery{key.toUpper(), ReplaceUserMacros(value, Connection), nullptr});
            break;
        case Section::RecordSetOut:
            // An output entry's value is a source name, and its statement becomes "select * from"
            // that name.
            OutputSets.push_back(TBaseQuery{key.toUpper(), QStringLiteral(" select * from ") + value, nullptr});
            break;
        default:
            break;
        }
    }
    endProperties();
}

// Valid indexes run from 0 to ParamCount() - 1. Anything else throws.
void TExReport::checkIndex(int index) const
{
    if (index < 0 || index >= ParamCount())
        throw ReportError(QStringLiteral("非法引用参数"));
}

TReportParam TExReport::GetParam(int index) const
{
    checkIndex(index);
    return Params[size_t(index)];
}

void TExReport::SetParamValue(int index, const QString &text)
{
    checkIndex(index);
    // The value is kept to its first 50 characters.
    Params[size_t(index)].Value = text.left(50);
}

// Two placeholder defaults, matched case-insensitively, are resolved here: [STATION_DATE] becomes
// today's date as yyyy-MM-dd, and [REG_ZBR] becomes the current user's name. Any other default is
// passed through. Macros are then replaced without escaping, since the result is a shown value
// rather than part of a statement.
QString TExReport::GetParamDefault(int index) const
{
    checkIndex(index);
    const QString value = Params[size_t(index)].DefaultValue;
    const QString key = value.toUpper();
    QString result = value;
    if (key == QLatin1String("[STATION_DATE]"))
        result = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    else if (key == QLatin1String("[REG_ZBR]"))
        result = TClientUtils::GetCurrentUserName(Connection);
    return replaceMacros(result, Connection, false);
}

QString TExReport::ReplaceUserMacros(const QString &text, IConnection *connection) const
{
    return replaceMacros(text, connection, true);
}

// Both spellings of each macro map to the same value: two give the user code, two give the user
// name.
QString TExReport::replaceMacros(const QString &text, IConnection *connection, bool inStatement) const
{
    auto escaped = [&](const QString &value) {
        if (!inStatement)
            return value;
        if (connection) {
            // The dialect knows every character its literals need escaped (backslashes on MySQL).
            const QString literal = connection->dialect().quoteString(value);
            // quoteString returns a literal with its quotes, so the first and last characters are
            // removed to leave only the escaped body.
            return literal.mid(1, literal.size() - 2);
        }
        // Without a connection, only single quotes are doubled. For example, O'Neil becomes
        // O''Neil.
        QString s = value;
        return s.replace(QLatin1Char('\''), QLatin1String("''"));
    };
    const QString code = escaped(TClientUtils::GetCurrentUserCode(connection));
    const QString name = escaped(TClientUtils::GetCurrentUserName(connection));
    QString out = text;
    out.replace(QStringLiteral("[%用户名%]"), code);
    out.replace(QStringLiteral("[%用户代码%]"), code);
    out.replace(QStringLiteral("[%用户姓名%]"), name);
    out.replace(QStringLiteral("[%用户名称%]"), name);
    return out;
}

// The input set named by DetailAlias is skipped and gets no data set here. A failing input
// statement is only reported, and its data set stays unopened. A failing output statement is not
// caught, so its error reaches the caller.
void TExReport::OpenQueries(IConnection &connection)
{
    Connection = &connection;
    MasterSet = nullptr;
    CurrentListSet = nullptr;
    for (TBaseQuery &q : InputSets) {
        if (q.Name == DetailAlias)
            continue;
        q.DataSet = connection.NewDataSet();
        // The blank lets a placeholder at the very end of the statement be recognised.
        const BoundStatement bound = bindParameters(q.SQL + QLatin1Char(' '), Params);
        try {
            // The report's stored statements are there to read; one that writes is refused like a failing one.
            connection.OpenReadOnlyInto(*q.DataSet, bound.sql, bound.params);
        } catch (const DbError &) {
            Messages::instance().warning(QStringLiteral("SQLError:") + q.SQL);
        }
    }
    for (TBaseQuery &q : OutputSets) {
        q.DataSet = connection.NewDataSet();
        connection.OpenReadOnlyInto(*q.DataSet, q.SQL);
    }
}

// Mirrors OpenQueries by skipping the DetailAlias input set. It also drops DetailSet and clears
// both set pointers.
void TExReport::CloseQueries()
{
    for (TBaseQuery &q : InputSets) {
        if (q.Name == DetailAlias)
            continue;
        if (q.DataSet)
            q.DataSet->Close();
        q.DataSet.reset();
    }
    for (TBaseQuery &q : OutputSets) {
        if (q.DataSet)
            q.DataSet->Close();
        q.DataSet.reset();
    }
    DetailSet.reset();
    MasterSet = nullptr;
    CurrentListSet = nullptr;
}

namespace {

// The template as a local .xlsx file; a legacy .xls template is converted on the way.
QString templateFile(const QByteArray &bytes, QTemporaryFile &copy, QTemporaryDir &converted)
{
    // The write is checked for every byte and flushed. The file is then closed so the conversion
    // and the later copy read the complete template.
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush())
        throw ReportError(QStringLiteral("无法写入临时文件: %1").arg(copy.fileName()));
    copy.close();
    if (office::spreadsheetKind(copy.fileName()) != office::SpreadsheetKind::LegacyXls)
        return copy.fileName();
    // LibreOffice picks its import filter partly by the file name.
    const QString legacy = converted.filePath(QStringLiteral("template.xls"));
    // The returned path lies inside one of the caller's temporaries, so it stays valid only while
    // both of them live.
    if (!QFile::copy(copy.fileName(), legacy))
        throw ReportError(QStringLiteral("无法写入临时文件: %1").arg(legacy));
    const office::ConversionResult result = office::convertXlsToXlsx(legacy, converted.path());
    if (!result.ok)
        throw ReportError(result.error);
    return result.outputPath;
}

} // namespace

void TExReport::ExportToExcel(QIODevice &templateStream, const QString &targetPath)
{
    if (!templateStream.isOpen())
        templateStream.open(QIODevice::ReadOnly);
    templateStream.seek(0);
    const QByteArray bytes = templateStream.readAll();

    // QTemporaryFile replaces the XXXXXX with random characters and keeps the .xlsx suffix.
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/zhXXXXXX.xlsx"));
    QTemporaryDir converted;
    const QString source = templateFile(bytes, copy, converted);

    // A stale file must not be shown as this run's report: stop when the target cannot be replaced.
    QDir().mkpath(QFileInfo(targetPath).absolutePath());
    if ((QFile::exists(targetPath) && !QFile::remove(targetPath)) || !QFile::copy(source, targetPath))
        throw ReportError(QStringLiteral("无法写入报表文件: %1").arg(targetPath));
    // The copy may carry a read-only template's permissions, so owner write is added before the
    // workbook is saved over it.
    QFile::setPermissions(targetPath, QFile::permissions(targetPath) | QFileDevice::WriteOwner);

    office::Workbook book;
    if (!book.open(targetPath) || book.sheetCount() < 1)
        throw ReportError(book.errorString());
    // Only the first sheet is renamed and filled.
    book.renameSheet(0, QStringLiteral("报表数据"));
    ReportFiller(*this, book.sheet(0)).run();
    if (!book.save(targetPath))
        throw ReportError(book.errorString());

    Shell &shell = Shell::instance();
    // DirectPrint chooses between printing the file and opening it.
    const bool handed = DirectPrint ? shell.printFile(targetPath) : shell.openDocument(targetPath);
    // The report is written either way; the user needs to know where it is and what is missing.
    if (!handed) {
        const QString kind = QFileInfo(targetPath).suffix().toLower();
        Messages::instance().warning(
            QStringLiteral("报表已写入：%1\n本机没有设置%2 .%3 文件的程序，请用表格程序打开该文件。")
                .arg(QDir::toNativeSeparators(targetPath), DirectPrint ? QStringLiteral("打印") : QStringLiteral("打开"), kind));
    }
}

} // namespace tavro
