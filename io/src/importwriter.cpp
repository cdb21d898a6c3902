#include "importwriter.h"

#include "basalt/connection.h"

namespace tavro {

namespace {

// Rows per commit: a few commits for a large sheet, little lost to a crash.
constexpr int RowsPerCommit = 5000;

} // namespace

ImportWriter::ImportWriter(IConnection &connection, const QString &table, const QString &keyField,
                           const QList<FieldDef> &fields, bool callerTransaction)
    : m_connection(connection), m_inserter(connection.OpenRowInserter(table, keyField, fields)),
      m_callerTransaction(callerTransaction)
{
}

ImportWriter::~ImportWriter()
{
    finish();
}

bool ImportWriter::takesUtf8Text() const
{
    return m_inserter->takesUtf8Text();
}

void ImportWriter::add(QVariantList &&values)
{
    m_inserter->add(std::move(values));
}

bool ImportWriter::endBatch(int rows, int nextRow)
{
    settle();
    if (!m_callerTransaction && !m_inTransaction) {
        m_connection.BeginTrans();
        m_inTransaction = true;
    }
    m_writingEnded = rows;
    m_writingNextRow = nextRow;
    m_writing = true;
    try {
        if (m_inserter->startSend())
            return true;
    } catch (...) {
        m_writing = false;
        throw;
    }
    settle();
    return false;
}

void ImportWriter::settle()
{
    if (!std::exchange(m_writing, false))
        return;
    m_inserter->finishSend();
    m_ended = m_writingEnded;
    m_endedNextRow = m_writingNextRow;
    if (m_ended - m_saved >= RowsPerCommit)
        commit();
}

void ImportWriter::commit()
{
    settle();
    if (m_callerTransaction)
        return;
    if (m_inTransaction) {
        m_inTransaction = false;
        m_connection.CommitTrans();
    }
    m_saved = m_ended;
    m_firstUnsavedRow = m_endedNextRow;
}

QString ImportWriter::finish() noexcept
{
    // A batch that could not be written leaves the ones before it to be committed.
    QString failure;
    try {
        settle();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (m_callerTransaction || !m_inTransaction)
        return failure;
    try {
        commit();
        return failure;
    } catch (const std::exception &e) {
        // The connection broke or the database undid the transaction itself: only the commits before
        // count as saved.
        m_inTransaction = false;
        try {
            if (m_connection.InTransaction())
                m_connection.RollbackTrans();
        } catch (const std::exception &) {
        }
        return failure.isEmpty() ? QString::fromUtf8(e.what()) : failure;
    }
}

} // namespace tavro
