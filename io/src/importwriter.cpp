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

void ImportWriter::add(const QVariantList &values)
{
    m_inserter->add(values);
}

void ImportWriter::endBatch(int rows, int nextRow)
{
    if (!m_callerTransaction && !m_inTransaction) {
        m_connection.BeginTrans();
        m_inTransaction = true;
    }
    m_inserter->send();
    m_ended = rows;
    m_endedNextRow = nextRow;
    if (m_ended - m_saved >= RowsPerCommit)
        commit();
}

void ImportWriter::commit()
{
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
    if (m_callerTransaction || !m_inTransaction)
        return {};
    try {
        commit();
        return {};
    } catch (const std::exception &e) {
        // The connection broke or the database undid the transaction itself: only the commits before
        // count as saved.
        m_inTransaction = false;
        try {
            if (m_connection.InTransaction())
                m_connection.RollbackTrans();
        } catch (const std::exception &) {
        }
        return QString::fromUtf8(e.what());
    }
}

} // namespace tavro
