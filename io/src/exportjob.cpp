#include "tavro/io/exportjob.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "tavro/io/exportworkbook.h"
#include "tavro/io/runlog.h"

#include <QFile>

#include <stdexcept>

namespace tavro {

namespace {

const QString kSaving = QStringLiteral("正在保存文件，请稍候");

class ExportRun {
public:
    ExportRun(IConnection &connection, const ExportRequest &request, JobProgress &progress)
        : m_connection(connection), m_request(request), m_progress(progress)
    {
    }

    // The rows written, or -1 when the progress asked to stop. Throws on database and file errors.
    int run();
    // Whether the workbook was opened but not completed: what the file holds then is no export.
    bool leftUnfinished() const { return m_opened && !m_finished; }

private:
    // Counts the table and writes it page by page, so that a large table never sits in memory whole.
    bool writePages();
    QStringList captionsFor(const DataSet &rows) const;

    IConnection &m_connection;
    const ExportRequest &m_request;
    JobProgress &m_progress;
    ExportWorkbook m_workbook;
    bool m_opened = false;
    bool m_finished = false;
};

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

bool ExportRun::writePages()
{
    const Dialect &dialect = m_connection.dialect();
    const QString table = dialect.quoteIdentifier(m_request.table);
    auto page = m_connection.NewDataSet();
    m_connection.OpenInto(*page, QStringLiteral(" Select count(*) as Total From ") + table);
    const int total = page->IsEmpty() ? 0 : int(page->FieldAt(0).AsInteger());
    page->Close();
    const int pages = total / ExportJob::PageSize + (total % ExportJob::PageSize ? 1 : 0);
    const QString sql = QStringLiteral(" Select  * From ") + table;
    int fetched = 0;
    for (int i = 1; i <= qMax(1, pages); ++i) {
        m_connection.OpenPage(*page, sql, m_request.keyField, qint64(i - 1) * ExportJob::PageSize, ExportJob::PageSize);
        if (i == 1)
            m_workbook.setCaptions(captionsFor(*page));
        if (!m_workbook.addRows(*page))
            throw std::runtime_error(m_workbook.errorString().toStdString());
        fetched += page->RecordCount();
        if (i <= pages && !m_progress.step(QStringLiteral("正在导出：") + QString::number(fetched)))
            return false;
    }
    return true;
}

int ExportRun::run()
{
    if (!m_workbook.open(m_request.fileName))
        throw std::runtime_error(m_workbook.errorString().toStdString());
    m_opened = true;
    if (m_request.sql.isEmpty()) {
        if (!writePages())
            return -1;
    } else {
        m_progress.stage(kSaving);
        auto rows = m_connection.OpenReadOnlyQuery(m_request.sql);
        m_workbook.setCaptions(captionsFor(*rows));
        if (!m_workbook.addRows(*rows))
            throw std::runtime_error(m_workbook.errorString().toStdString());
    }
    m_progress.stage(kSaving);
    const int count = m_workbook.finish();
    if (count < 0)
        throw std::runtime_error(m_workbook.errorString().toStdString());
    m_finished = true;
    m_progress.stage(QStringLiteral("导出成功！"));
    writeRunLog(m_connection, {m_request.typeName, QStringLiteral("导出"), m_request.table, count, m_request.userName});
    return count;
}

} // namespace

ExportResult ExportJob::run(IConnection &connection, const ExportRequest &request, JobProgress &progress)
{
    ExportResult result;
    // The workbook's file is written when it closes, so it is removed after the job is gone.
    bool unfinished = false;
    {
        ExportRun job(connection, request, progress);
        try {
            const int rows = job.run();
            result.ok = rows >= 0;
            result.rows = qMax(0, rows);
        } catch (const std::exception &e) {
            result.messages.append({JobMessage::Error, QString::fromUtf8(e.what())});
        } catch (...) {
            result.messages.append({JobMessage::Error, QStringLiteral("未知错误")});
        }
        unfinished = job.leftUnfinished();
    }
    if (unfinished)
        QFile::remove(request.fileName);
    return result;
}

} // namespace tavro
