#pragma once

#include "basalt/dialect.h"
#include "basalt/export.h"

#include <QString>

namespace tavro {

// Statements that links and stored configuration hand over to be read (exports by SQL text, report
// queries) run only when they read: one statement, changing no data, no file and no state of the
// connection. IConnection::OpenReadOnlyInto applies the rule; these are its parts the text alone decides.

// The message of a statement refused by that rule.
BASALT_CORE_EXPORT QString readOnlyRefusal();

// Throws DbError(readOnlyRefusal()) unless the text is one statement that, as far as its words show,
// only reads on a database of that kind. On SQLite the database itself judges the prepared statement,
// so nothing is checked here; on MySQL the statement also runs in a read-only transaction.
BASALT_CORE_EXPORT void checkReadOnlyText(const QString &sql, Dialect::Kind kind);

} // namespace tavro
