#pragma once

#include "basalt/dataset.h"

#include <QString>
#include <QVariantList>

#include <memory>

namespace tavro {

class IConnection;
class RowInserter;

// The rows of an import written straight to their table, a batch at a time. Each batch is all or
// nothing: a batch that fails is undone while the batches before it stay. Several batches share one commit, so that a database that flushes its log at every commit is
// not waited for every hundred rows; what counts as saved is what a commit has made durable. Inside a
// transaction of the caller's (an import that clears the table first) the batches are only sent: that
// transaction decides for all of them.
class ImportWriter {
public:
    ImportWriter(IConnection &connection, const QString &table, const QString &keyField,
                 const QList<FieldDef> &fields, bool callerTransaction);
    // finish()
    ~ImportWriter();

    // Whether add() takes texts as basalt's Utf8Text.
    bool takesUtf8Text() const;
    // One accepted row of the open batch.
    void add(QVariantList &&values);
    // The open batch is complete with rows accepted in all; nextRow is the sheet row after it. Its
    // writing starts; true when it goes on after this returns, while the rows of the next batch are
    // added (settle() waits for it). Throws when a batch cannot be written; finish() then keeps the
    // batches before it.
    bool endBatch(int rows, int nextRow);
    // Waits until the batch whose writing endBatch() started is written, and commits when enough rows
    // are waiting for it; throws when either fails. The connection is the caller's again then.
    void settle();
    // Makes the batches ended so far durable (nothing inside the caller's transaction).
    void commit();
    // Leaves out a batch still open (a failure interrupted it) and commits the batches ended. Returns why
    // that failed, empty when it did not; saved() says what commits made durable.
    QString finish() noexcept;

    int saved() const { return m_saved; }
    int firstUnsavedRow() const { return m_firstUnsavedRow; }

private:
    IConnection &m_connection;
    std::unique_ptr<RowInserter> m_inserter;
    const bool m_callerTransaction;
    bool m_inTransaction = false;
    int m_ended = 0;          // rows of the batches written, committed or not
    int m_endedNextRow = -1;  // sheet row after the last batch written
    bool m_writing = false;   // a batch ended whose writing may go on
    int m_writingEnded = 0;   // its m_ended and m_endedNextRow once written
    int m_writingNextRow = -1;
    int m_saved = 0;
    int m_firstUnsavedRow = -1;
};

} // namespace tavro
