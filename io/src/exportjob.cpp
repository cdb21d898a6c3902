#include "tavro/io/exportjob.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "exportpages.h"
#include "tavro/io/exportworkbook.h"
#include "tavro/io/runlog.h"
#include "tavro/office/libreoffice.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace tavro {

namespace {

const QString kSaving = QStringLiteral("正在保存文件，请稍候");
const QFileDevice::Permissions kNewFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                                    | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;

class ExportRun {
public:
    // The workbook is written to workPath and takes the place of the request's file only when complete.
    ExportRun(IConnection &connection, const ExportRequest &request, const QString &workPath, JobProgress &progress)
        : m_connection(connection), m_request(request), m_workPath(workPath), m_progress(progress)
    {
    }

    // The rows written, or -1 when the progress asked to stop. Throws on database and file errors.
    int run();
    // Whether the request's file holds this export (the run log may still have failed).
    bool replaced() const { return m_replaced; }

private:
    // Writes the rows page by page as they are read, so that a large result never sits in memory whole.
    // countLastPage: a progress step also for the rows after the last full page. False when stopped.
    bool writeRows(RowCursor &rows, bool countLastPage);
    QStringList captionsFor(const DataSet &rows) const;

    IConnection &m_connection;
    const ExportRequest &m_request;
    const QString m_workPath;
    JobProgress &m_progress;
    ExportWorkbook m_workbook;
    bool m_replaced = false;
};

// Puts the finished workbook in the place of the target in one step, so that the target is at any
// moment either the old file or the whole new one.
void replaceFile(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            error);
    if (error)
        throw std::runtime_error(error.message());
}

bool wantsLegacyXls(const QString &fileName)
{
    return QFileInfo(fileName).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0;
}

// Puts the finished workbook in the target's place in the format the target's name asks for: a
// name ending in ".xls" gets an Excel 97 workbook, converted by the office suite in headless mode,
// since spreadsheet programs refuse or warn about .xlsx content under that name. The conversion is
// written beside the target too, so the target is still replaced in one step.
void placeWorkbook(const QString &workPath, const QString &target, JobProgress &progress)
{
    if (!wantsLegacyXls(target)) {
        replaceFile(workPath, target);
        return;
    }
    QTemporaryDir aside(QFileInfo(target).absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (!aside.isValid())
        throw std::runtime_error(aside.errorString().toStdString());
    // The converter names its output after its input, so the input gets a plain name of its own.
    const QString input = aside.filePath(QStringLiteral("workbook.xlsx"));
    replaceFile(workPath, input);
    office::ConversionResult converted;
    progress.runAside([&] { converted = office::convertWithLibreOffice(input, QStringLiteral("xls"), aside.path()); });
    if (!converted.ok)
        throw std::runtime_error(QStringLiteral("无法写成 Excel 97 工作簿：%1").arg(converted.error).toStdString());
    QFile::setPermissions(converted.outputPath, QFile::permissions(input));
    replaceFile(converted.outputPath, target);
}

QStringList ExportRun::captionsFor(const DataSet &rows) const
{
    QStringList captions;
    const QString &table = m_request.table;
    if (!m_request.caption || table.isEmpty() || !Dialect::isValidIdentifier(table))
        return captions;
    for (const Field *f : rows.Fields())
        captions.append(m_request.caption(table, f->FieldName()));
    return captions;
}

bool ExportRun::writeRows(RowCursor &rows, bool countLastPage)
{
    DataSet fields;
    fields.BeginLoad(rows.fields());
    fields.EndLoad();
    m_workbook.setCaptions(captionsFor(fields));
    if (!m_workbook.writeHeader(fields))
        throw std::runtime_error(m_workbook.errorString().toStdString());
    // The rows are converted here, on the connection's thread, while the pages before are written.
    ExportPages pages(m_workbook);
    const auto nextPage = [&] {
        ExportWorkbook::Page *page = pages.empty();
        if (!page)
            throw std::runtime_error(pages.errorString().toStdString());
        return page;
    };
    ExportWorkbook::Page *page = nextPage();
    int fetched = 0;
    const auto step = [&] { return m_progress.step(QStringLiteral("正在导出：") + QString::number(fetched)); };
    while (rows.next()) {
        m_workbook.prepareRow(rows, *page);
        if (page->rows < ExportJob::PageSize)
            continue;
        pages.write(page);
        fetched += page->rows;
        if (!step())
            return false;
        page = nextPage();
    }
    if (page->rows > 0) {
        pages.write(page);
        fetched += page->rows;
        if (countLastPage && !step())
            return false;
    }
    if (!pages.finish())
        throw std::runtime_error(pages.errorString().toStdString());
    return true;
}

int ExportRun::run()
{
    if (!m_workbook.open(m_workPath))
        throw std::runtime_error(m_workbook.errorString().toStdString());
    if (m_request.sql.isEmpty()) {
        const QString sql = QStringLiteral(" Select  * From ") + m_connection.dialect().quoteIdentifier(m_request.table);
        if (!writeRows(*m_connection.OpenCursor(sql, m_request.keyField), true))
            return -1;
    } else {
        m_progress.stage(kSaving);
        // A short result shows no count, as the stage says all there is to say; a long one counts its
        // full pages, so that it can be stopped.
        if (!writeRows(*m_connection.OpenReadOnlyCursor(m_request.sql), false))
            return -1;
    }
    m_progress.stage(kSaving);
    int count = -1;
    if (!m_progress.runAside([this, &count] { count = m_workbook.finish(); }))
        return -1;
    if (count < 0)
        throw std::runtime_error(m_workbook.errorString().toStdString());
    placeWorkbook(m_workPath, m_request.fileName, m_progress);
    m_replaced = true;
    m_progress.stage(QStringLiteral("导出成功！"));
    writeRunLog(m_connection, {m_request.typeName, QStringLiteral("导出"), m_request.table, count, m_request.userName});
    return count;
}

} // namespace

QString ExportJob::targetFileName(const QString &chosen)
{
    if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty())
        return chosen;
    return chosen + QStringLiteral(".xlsx");
}

ExportResult ExportJob::run(IConnection &connection, const ExportRequest &request, JobProgress &progress)
{
    ExportResult result;
    const QFileInfo target(request.fileName);
    const QString failed = target.exists() ? QStringLiteral("导出失败，原文件未改动：") : QStringLiteral("导出失败：");
    // Written beside the target, so that putting it in the target's place is a rename on the same disk.
    // The workbook closes its file when the job is gone; the file goes after it unless it was renamed.
    QTemporaryFile work(target.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (!work.open()) {
        result.messages.append({JobMessage::Error, failed + work.errorString()});
        return result;
    }
    work.close();
    // The replacement is readable as the file it replaces (a temporary file is its owner's alone).
    work.setPermissions(target.exists() ? target.permissions() : kNewFilePermissions);
    ExportRun job(connection, request, work.fileName(), progress);
    try {
        const int rows = job.run();
        result.ok = rows >= 0;
        result.rows = qMax(0, rows);
    } catch (const std::exception &e) {
        const QString reason = QString::fromUtf8(e.what());
        result.messages.append({JobMessage::Error, job.replaced() ? reason : failed + reason});
    } catch (...) {
        result.messages.append({JobMessage::Error, failed + QStringLiteral("未知错误")});
    }
    return result;
}

} // namespace tavro
