#include "tavro/io/importjob.h"

#include "basalt/clientutils.h"
#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "importsheet.h"
#include "importwriter.h"
#include "tavro/io/cellconversion.h"
#include "tavro/io/runlog.h"
#include "basalt/statementnotes.h"

#include <QScopeGuard>

#include <algorithm>
#include <optional>

namespace tavro {

namespace {

using Row = office::SheetRowReader::Row;

constexpr int FirstDataRow = 2; // sheet rows from 0: the field names, the captions, then the data

class ImportRun {
public:
    ImportRun(IConnection &connection, const ImportRequest &request, JobProgress &progress, ImportResult &result)
        : m_connection(connection), m_request(request), m_definition(request.definition), m_progress(progress),
          m_result(result), m_handover(request.handOver)
    {
    }

    void run();

private:
    void say(const QString &text) { m_result.messages.append({JobMessage::Information, text}); }
    bool runPreSql();
    bool clearTarget();
    bool importRows();
    // The rows below the header into the target, as shown (Row) or as stored (ConvertedRow).
    template <typename RowType>
    bool importRowsOf();
    // Fills values (by target field) from the row; false rejects the row. refusal tells why when a cell
    // cannot be stored.
    bool readRow(QVariantList &values, const Row &row, QString &refusal) const;
    bool readRow(QVariantList &values, const ConvertedRow &row, QString &refusal) const;
    // One cell of the row into values; false rejects the row.
    bool takeCell(QVariantList &values, int col, const QVariant &value, bool empty, bool unreadable, int row,
                  QString &refusal) const;
    // One warning listing the rows refused for a cell that cannot be stored.
    void reportRefusals();
    // One warning naming the cells that could not be read; they counted as empty.
    void reportUnreadable();
    // Saves the rows read up to the sheet row given.
    bool savePoint(DataSet &target, int row);
    bool savePoint(ImportWriter &writer, int row);
    // The batch whose writing the last savePoint started, when it is written: its progress is told then.
    bool settleBatch(ImportWriter &writer);
    bool keepOn(int row);
    // A failure while the rows were read or saved: what was saved, from where on nothing, why; the run
    // is logged with the rows saved.
    void stopped(const QString &reason);
    // Stopped on request: the batches saved stay (none with the clearing), and the user is told so.
    void cancelled();
    // Undoes the clearing and the rows when they were one transaction and it is still open.
    void rollBack();
    // The batches the writer wrote before a failure or a stop are committed and counted as saved.
    // Returns why the commit failed, empty when it did not.
    QString settleWriter();
    bool runCompletion();
    bool logRun(int count);
    void finishRun();
    // A script as the database gets it: without its notes, the placeholders replaced.
    QString script(const QString &text) const;

    IConnection &m_connection;
    const ImportRequest &m_request;
    const ImportDefinition &m_definition;
    JobProgress &m_progress;
    ImportResult &m_result;
    const bool m_handover;
    ImportSheet m_sheet;
    QString m_checkField;
    QList<int> m_fieldOfColumn; // target field index of each header column, -1 when not imported
    DataSet *m_target = nullptr;
    // What each row holds before its cells: a new key, the preset columns, its sheet row.
    struct Preset {
        int field;
        QVariant value;
    };
    QList<Preset> m_presets;
    QVariant m_newKey;
    int m_keyIndex = -1;
    int m_xlsRowField = -1;
    bool m_oneTransaction = false; // the clearing and all batches commit together
    std::unique_ptr<ImportWriter> m_writer; // the rows straight to the table, without a dataset
    struct BatchEnd {
        int row;                // the sheet row it ends with
        int imported;           // rows imported up to its end
        qsizetype rejected;     // rows rejected up to its end
        qsizetype unreadable;   // cells unreadable up to its end
    };
    std::optional<BatchEnd> m_batchInWriting;
    int m_firstUnsavedRow = FirstDataRow;
    QString m_stopReason; // why the rows stopped, when they stopped on a failure
    bool m_cancelled = false; // the rows stopped on request
    mutable QStringList m_unreadable; // "读取第%d行第%d列数据出错！" of each cell that did not read
};

void ImportRun::run()
{
    // The workbook is read and checked before any script runs or anything is cleared.
    bool opened = false;
    if (!m_progress.runAside([this, &opened] { opened = m_sheet.open(m_request.fileName); })) {
        cancelled();
        return;
    }
    if (!opened) {
        if (m_sheet.errorString().isEmpty())
            say(QStringLiteral("Excel 文件错误！"));
        else
            m_result.messages.append({JobMessage::Error, m_sheet.errorString()});
        return;
    }
    if (!m_handover && !m_definition.checkField.isEmpty()) {
        m_checkField = m_definition.checkField;
        if (!m_sheet.header().contains(m_checkField, Qt::CaseInsensitive)) {
            say(QStringLiteral("Excel 文件错误！"));
            return;
        }
    }
    if (!m_handover && !runPreSql())
        return;
    if (m_connection.dialect().numbersImportBatches())
        m_result.batchNo = TClientUtils::GetReceiptNo(m_connection, QStringLiteral("导入"));
    // Clearing and importing are one transaction: an import that fails leaves the old rows.
    m_oneTransaction = !m_handover && m_request.clearFirst;
    if (m_oneTransaction)
        m_connection.BeginTrans();
    const auto unfinished = qScopeGuard([this] { rollBack(); });
    if (m_oneTransaction && !clearTarget())
        return;
    bool imported = false;
    try {
        imported = importRows();
    } catch (const std::exception &e) {
        m_sheet.closeRows();
        settleWriter();
        reportUnreadable();
        reportRefusals();
        stopped(QString::fromUtf8(e.what()));
        return;
    }
    m_sheet.closeRows();
    if (const QString failure = settleWriter(); !failure.isEmpty() && m_stopReason.isEmpty()) {
        imported = false;
        m_stopReason = failure;
    }
    reportUnreadable();
    reportRefusals();
    if (imported && m_oneTransaction) {
        try {
            m_connection.CommitTrans();
            m_result.saved = m_result.imported;
        } catch (const std::exception &e) {
            stopped(QString::fromUtf8(e.what()));
            return;
        }
    }
    if (!imported) {
        if (!m_stopReason.isEmpty())
            stopped(m_stopReason);
        else if (m_cancelled)
            cancelled();
        return;
    }
    if (m_definition.completeSql.isEmpty()) {
        m_result.outcome = ImportResult::Outcome::Imported;
        return;
    }
    if (!m_handover && !runCompletion())
        return;
    finishRun();
}

QString ImportRun::script(const QString &text) const
{
    QString sql = splitStatementNotes(text).statement;
    sql.replace(QStringLiteral("[%vUserName%]"), m_request.userName);
    sql.replace(QStringLiteral("[%vBatchNo%]"), m_result.batchNo);
    sql.replace(QStringLiteral("[%vType%]"), m_request.typeName);
    return sql;
}

bool ImportRun::runPreSql()
{
    if (m_definition.preSql.isEmpty())
        return true;
    try {
        // Only the user name is known this early; the batch number comes after the script.
        QString pre = splitStatementNotes(m_definition.preSql).statement;
        m_connection.ExecSQL(pre.replace(QStringLiteral("[%vUserName%]"), m_request.userName));
    } catch (const std::exception &) {
        say(QStringLiteral("预处理脚本执行出错！"));
        return false;
    }
    return true;
}

bool ImportRun::clearTarget()
{
    const QString table = m_definition.targetTable.isEmpty() ? m_definition.table : m_definition.targetTable;
    try {
        // DELETE, not TRUNCATE: it waits for the transaction's end (TRUNCATE commits at once on MySQL).
        m_connection.ExecSQL(QStringLiteral("DELETE FROM ") + m_connection.dialect().quoteIdentifier(table));
    } catch (const std::exception &) {
        say(QStringLiteral("清除原数据出错！"));
        return false;
    }
    return true;
}

void ImportRun::rollBack()
{
    if (!m_oneTransaction || !m_connection.InTransaction())
        return;
    try {
        m_connection.RollbackTrans();
    } catch (const std::exception &) {
        // A lost connection has nothing left to roll back.
    }
}

QString ImportRun::settleWriter()
{
    if (!m_writer)
        return {};
    const QString failure = m_writer->finish();
    if (m_oneTransaction)
        return failure;
    m_result.saved = m_writer->saved();
    if (m_writer->firstUnsavedRow() >= 0)
        m_firstUnsavedRow = m_writer->firstUnsavedRow();
    m_writer.reset();
    return failure;
}

void ImportRun::stopped(const QString &reason)
{
    if (m_oneTransaction) {
        rollBack();
        m_result.saved = 0;
        m_firstUnsavedRow = FirstDataRow;
    }
    // Rows count as the workbook program shows them, from 1.
    m_result.messages.append({JobMessage::Error, QStringLiteral("导入中断：已保存%1条数据，第%2行起未导入。原因：%3")
                                                     .arg(m_result.saved)
                                                     .arg(m_firstUnsavedRow + 1)
                                                     .arg(reason)});
    logRun(m_result.saved);
}

void ImportRun::cancelled()
{
    rollBack();
    if (m_oneTransaction)
        m_result.saved = 0;
    say(QStringLiteral("导入已取消：已保存%1条数据。").arg(m_result.saved));
}

bool ImportRun::savePoint(DataSet &target, int row)
{
    if (!m_handover) {
        try {
            m_connection.SaveDataSet(target, m_definition.table, m_definition.keyField);
            if (!m_oneTransaction) {
                m_result.saved = m_result.imported;
                m_firstUnsavedRow = row + 1;
            }
            target.EmptyDataSet(); // saved rows need not stay in memory
        } catch (const std::exception &e) {
            // Without the clearing the batches before this one stay in the table.
            m_stopReason = QString::fromUtf8(e.what());
            return false;
        }
    }
    return keepOn(row);
}

// A batch the database writes aside is written while the next one is read; its progress is told once
// it is written, at the next batch's end. The progress runs events while no batch is in writing:
// whatever they do with the connection finds it free.
bool ImportRun::savePoint(ImportWriter &writer, int row)
{
    if (!settleBatch(writer))
        return false;
    bool inWriting = false;
    try {
        inWriting = writer.endBatch(m_result.imported, row + 1);
    } catch (const std::exception &e) {
        m_stopReason = QString::fromUtf8(e.what());
        return false;
    }
    m_batchInWriting = {row, m_result.imported, m_result.rejectedRows.size(), m_unreadable.size()};
    // Written already: its progress comes now, as it always did.
    return inWriting || settleBatch(writer);
}

bool ImportRun::settleBatch(ImportWriter &writer)
{
    if (!m_batchInWriting)
        return true;
    const BatchEnd batch = *std::exchange(m_batchInWriting, std::nullopt);
    // A stop reports the rows up to the end of this batch, as when it had been written at once: the
    // rows read since are left out.
    const auto stopHere = [&] {
        m_result.imported = batch.imported;
        m_result.rejectedRows.resize(batch.rejected);
        m_result.refusedRows.erase(m_result.refusedRows.upperBound(batch.row), m_result.refusedRows.end());
        m_unreadable.resize(batch.unreadable);
        return false;
    };
    try {
        writer.settle();
    } catch (const std::exception &e) {
        m_stopReason = QString::fromUtf8(e.what());
        return stopHere();
    }
    const int read = std::exchange(m_result.imported, batch.imported);
    if (!keepOn(batch.row))
        return stopHere();
    m_result.imported = read;
    return true;
}

bool ImportRun::keepOn(int row)
{
    m_progress.position(row + 1, m_sheet.declaredRows());
    m_cancelled = !m_progress.step(QStringLiteral("正在导入：") + QString::number(m_result.imported));
    return !m_cancelled;
}

bool ImportRun::importRows()
{
    DataSet *target = nullptr;
    std::unique_ptr<DataSet> owned;
    if (m_handover) {
        target = m_request.target;
        if (!target)
            return false;
    } else {
        try {
            owned = m_connection.OpenQuery(m_connection.dialect().emptyStructureQuery(m_definition.table));
        } catch (const std::exception &) {
            say(QStringLiteral("待导入的数据表不存在！"));
            return false;
        }
        target = owned.get();
    }

    const QString keyField = m_handover ? QString() : m_definition.keyField;
    for (const QString &header : m_sheet.header())
        m_fieldOfColumn.append(header == keyField ? -1 : target->FieldIndex(header));
    if (std::all_of(m_fieldOfColumn.cbegin(), m_fieldOfColumn.cend(), [](int f) { return f < 0; })) {
        // Most often a sheet laid out for the eye, captions on top: say what the import reads.
        m_result.messages.append({JobMessage::Warning, QStringLiteral("Excel 文件第1行没有目标表的字段名，未导入。\n")
                                                           + ImportJob::layoutText()});
        return false;
    }
    m_keyIndex = m_handover ? -1 : target->FieldIndex(keyField);
    m_newKey = m_keyIndex >= 0 ? m_connection.dialect().newRowKey() : QVariant();
    if (!m_handover) {
        const QString &user = m_request.userName;
        const std::pair<const char *, QVariant> columns[] = {
            {"vOwner", user}, {"bShare", false}, {"vCreator", user}, {"vBatchNo", m_result.batchNo}};
        for (const auto &[name, value] : columns)
            if (const int f = target->FieldIndex(QLatin1String(name)); f >= 0)
                m_presets.append({f, value});
    }
    m_xlsRowField = m_handover ? -1 : target->FieldIndex(QStringLiteral("iXLSRow"));
    // Each imported column with the type its cells convert to; the conversion runs with the reading.
    std::vector<ImportSheet::Column> columns;
    for (int col = 0; col < m_fieldOfColumn.size(); ++col)
        if (const int f = m_fieldOfColumn[col]; f >= 0)
            columns.push_back({col, importType(target->FieldAt(f))});
    m_target = target;
    if (!m_handover && !m_request.throughDataSet) {
        QList<FieldDef> fields;
        for (int f = 0; f < target->FieldCount(); ++f)
            fields.append(target->FieldAt(f).Def());
        m_writer = std::make_unique<ImportWriter>(m_connection, m_definition.table, keyField, fields, m_oneTransaction);
        // Straight to the table the cells are converted from what the sheet stores; the dataset takes
        // them through their displayed texts, the way the two are checked against each other.
        if (m_writer->takesUtf8Text()) {
            // The same texts in every row: encoded once, not once a row.
            for (Preset &p : m_presets)
                if (const FieldType type = target->FieldAt(p.field).DataType();
                    p.value.typeId() == QMetaType::QString && (type == FieldType::String || type == FieldType::Memo))
                    p.value = QVariant::fromValue(Utf8Text{p.value.toString().toUtf8()});
        }
        if (m_sheet.readConvertedRows(columns, m_writer->takesUtf8Text()))
            return importRowsOf<ConvertedRow>();
    }
    m_sheet.convertColumns(columns);
    return importRowsOf<Row>();
}

template <typename RowType>
bool ImportRun::importRowsOf()
{
    DataSet *target = m_target;
    // Rows come with one row of look-ahead: the last row holding a value closes the last batch.
    const RowType emptyRow;
    RowType current;
    RowType ahead;
    bool more = m_sheet.nextRow(ahead);
    while (more && ahead.index < FirstDataRow)
        more = m_sheet.nextRow(ahead);
    int &imported = m_result.imported;
    int rejectedInARow = 0;
    QVariantList values; // of the row being read, by target field
    for (int row = FirstDataRow; more || m_sheet.failed(); ++row) {
        if (m_sheet.failed()) {
            m_stopReason = QStringLiteral("Excel 文件错误！");
            return false;
        }
        const bool here = ahead.index == row;
        if (here) {
            std::swap(current, ahead);
            more = m_sheet.nextRow(ahead);
            if (m_sheet.failed())
                continue;
        }
        const bool last = !more;
        values.fill(QVariant(), target->FieldCount());
        if (m_newKey.isValid())
            values[m_keyIndex] = m_newKey;
        for (const Preset &p : std::as_const(m_presets))
            values[p.field] = p.value;
        if (m_xlsRowField >= 0)
            values[m_xlsRowField] = row;
        QString refusal;
        const bool accepted = readRow(values, here ? current : emptyRow, refusal);
        if (accepted && m_writer) {
            m_writer->add(std::move(values));
        } else if (accepted) {
            target->Append();
            for (int f = 0; f < values.size(); ++f)
                if (values[f].isValid())
                    target->FieldAt(f).SetValue(values[f]);
            target->Post();
        } else {
            m_result.rejectedRows.append(row);
            if (!refusal.isEmpty())
                m_result.refusedRows.insert(row, refusal);
        }
        if (!last) {
            if (!accepted) {
                if (++rejectedInARow <= ImportJob::MaxRejectedInARow)
                    continue;
            } else {
                ++imported;
                rejectedInARow = 0;
            }
        } else if (accepted) {
            ++imported;
        }
        const bool tooManyRejected = rejectedInARow > ImportJob::MaxRejectedInARow;
        if (imported % ImportJob::BatchSize == 0 || last || tooManyRejected) {
            if (!(m_writer ? savePoint(*m_writer, row) : savePoint(*target, row)))
                return false;
        }
        if (tooManyRejected || last)
            break;
    }
    return !m_writer || settleBatch(*m_writer);
}

bool ImportRun::readRow(QVariantList &values, const Row &row, QString &refusal) const
{
    for (int col = 0; col < m_fieldOfColumn.size(); ++col) {
        // Texts come trimmed and values converted to the field's type (or invalid when they do not convert).
        if (m_fieldOfColumn[col] >= 0
            && !takeCell(values, col, row.value(col), row.text(col).isEmpty(), row.unreadable.contains(col), row.index,
                         refusal))
            return false;
    }
    return true;
}

// The cells are copied, not moved: the reading thread then frees what it allocated when it fills the
// row again, which its allocator does faster than memory freed by another thread.
bool ImportRun::readRow(QVariantList &values, const ConvertedRow &row, QString &refusal) const
{
    static const ImportedCell none;
    for (int col = 0; col < m_fieldOfColumn.size(); ++col) {
        const ImportedCell &cell = size_t(col) < row.imported.size() ? row.imported[size_t(col)] : none;
        if (m_fieldOfColumn[col] >= 0
            && !takeCell(values, col, cell.value, cell.empty, cell.unreadable, row.index, refusal))
            return false;
    }
    return true;
}

bool ImportRun::takeCell(QVariantList &values, int col, const QVariant &value, bool empty, bool unreadable, int row,
                         QString &refusal) const
{
    const QString &header = m_sheet.header()[col];
    if (unreadable)
        m_unreadable.append(QStringLiteral("读取第%1行第%2列数据出错！").arg(row + 1).arg(col + 1));
    if (!m_checkField.isEmpty() && empty && header == m_checkField)
        return false;
    if (!empty && value.isValid()) {
        if (const QString reason = refusalReason(value); !reason.isNull()) {
            refusal = header + QStringLiteral(" 列：") + reason;
            return false;
        }
        values[m_fieldOfColumn[col]] = value;
    }
    return true;
}

void ImportRun::reportUnreadable()
{
    if (m_unreadable.isEmpty())
        return;
    // One box for the lot: a broken sheet may hold thousands of such cells.
    constexpr int Listed = 10;
    QStringList lines = m_unreadable.mid(0, Listed);
    if (m_unreadable.size() > Listed)
        lines.append(QStringLiteral("……（共%1处）").arg(m_unreadable.size()));
    m_result.messages.append({JobMessage::Warning, lines.join(QLatin1Char('\n'))});
}

void ImportRun::reportRefusals()
{
    const QMap<int, QString> &refused = m_result.refusedRows;
    if (refused.isEmpty())
        return;
    constexpr int Listed = 10;
    QStringList lines{QStringLiteral("以下%1行的数据无法保存，未导入：").arg(refused.size())};
    for (auto it = refused.begin(); it != refused.end() && lines.size() <= Listed; ++it)
        lines.append(QStringLiteral("第%1行 %2").arg(it.key() + 1).arg(it.value()));
    if (refused.size() > Listed)
        lines.append(QStringLiteral("……"));
    m_result.messages.append({JobMessage::Warning, lines.join(QLatin1Char('\n'))});
}

bool ImportRun::runCompletion()
{
    std::unique_ptr<DataSet> result;
    try {
        result = m_connection.OpenQuery(script(m_definition.completeSql));
    } catch (const std::exception &) {
        say(QStringLiteral("执行完成脚本出错！"));
        return false;
    }
    if (result->FieldCount() == 1) {
        if (!result->IsEmpty())
            say(result->FieldAt(0).AsString());
        if (!m_definition.finalSql.isEmpty()) {
            try {
                m_connection.ExecSQL(script(m_definition.finalSql));
            } catch (const std::exception &) {
                say(QStringLiteral("执行最终脚本出错！"));
                return false;
            }
        }
        return true;
    }
    if (const int xlsRow = result->FieldIndex(QStringLiteral("iXLSRow")); xlsRow >= 0) {
        QList<int> rows;
        for (int r = 0; r < result->RecordCount(); ++r)
            if (const QVariant v = result->Value(r, xlsRow); !v.isNull())
                rows.append(v.toInt());
        try {
            const QString marked = m_sheet.markRows(rows);
            if (marked != m_request.fileName)
                say(QStringLiteral("导入失败的行已标记在文件：") + marked);
        } catch (const std::exception &e) {
            // The rows are imported all the same; the failure to mark them is shown as it is.
            m_result.messages.append({JobMessage::Error, QString::fromUtf8(e.what())});
        }
    }
    m_result.failures = std::move(result);
    return true;
}

bool ImportRun::logRun(int count)
{
    try {
        writeRunLog(m_connection, {m_request.typeName, QStringLiteral("导入"), m_handover ? QString() : m_definition.table,
                                   count, m_request.userName});
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void ImportRun::finishRun()
{
    m_result.outcome = logRun(m_result.imported) ? ImportResult::Outcome::Completed
                                                  : ImportResult::Outcome::CompletedUnlogged;
}

} // namespace

ImportResult::ImportResult() = default;
ImportResult::ImportResult(ImportResult &&) noexcept = default;
ImportResult &ImportResult::operator=(ImportResult &&) noexcept = default;
ImportResult::~ImportResult() = default;

QString ImportJob::layoutText()
{
    return QStringLiteral("导入的 Excel 文件：第1行为字段名，第2行为标题（不导入），从第3行起为数据。");
}

ImportResult ImportJob::run(IConnection &connection, const ImportRequest &request, JobProgress &progress)
{
    ImportResult result;
    try {
        ImportRun(connection, request, progress, result).run();
    } catch (const std::exception &e) {
        result.outcome = ImportResult::Outcome::Stopped;
        result.messages.append({JobMessage::Error, QString::fromUtf8(e.what())});
    } catch (...) {
        result.outcome = ImportResult::Outcome::Stopped;
        result.messages.append({JobMessage::Error, QStringLiteral("未知错误")});
    }
    return result;
}

} // namespace tavro
