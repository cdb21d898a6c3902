#pragma once

#include "basalt/connection.h"

#include <type_traits>
#include <utility>

namespace tavro {

// How a transaction of one's own begins. WriteLock takes the write lock at once (on a SqlConnection),
// so that writers which read before they write wait for each other instead of failing at the write.
enum class TransactionStart { Plain, WriteLock };

// Runs work in a transaction of its own unless the caller has one open already, and answers what
// work answers. Its own transaction is committed when work returns and rolled back when work (or
// the commit) throws; the exception goes on to the caller. Inside the caller's transaction work
// just runs: committing or undoing it stays the caller's decision, also after a failure.
template <class F>
std::invoke_result_t<F &> inOwnTransaction(IConnection &connection, F &&work,
                                           TransactionStart start = TransactionStart::Plain)
{
    if (connection.InTransaction())
        return work();
    auto *sql = start == TransactionStart::WriteLock ? dynamic_cast<SqlConnection *>(&connection) : nullptr;
    if (sql)
        sql->BeginWriteTrans();
    else
        connection.BeginTrans();
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F &>>) {
            work();
            connection.CommitTrans();
        } else {
            std::invoke_result_t<F &> result = work();
            connection.CommitTrans();
            return result;
        }
    } catch (...) {
        // A failed commit may have ended the transaction already. The rollback's own failure (a
        // lost connection has dropped the transaction anyway) must not hide the first error.
        if (connection.InTransaction()) {
            try {
                connection.RollbackTrans();
            } catch (...) {
            }
        }
        throw;
    }
}

} // namespace tavro
