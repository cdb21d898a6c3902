#pragma once

#include "basalt/dberror.h"
#include "basalt/export.h"

#include <QString>
#include <QVariant>

namespace tavro {

// A save refused because the stored row is no longer the one that was read: another user changed
// or deleted it in the meantime. Nothing of that save was written and the dataset keeps its changes,
// so the caller can offer to read the record again without losing what was typed.
class BASALT_CORE_EXPORT RecordConflict : public DbError {
public:
    enum class Kind { Changed, Deleted };

    RecordConflict(Kind kind, const QString &table, const QVariant &key);

    Kind kind() const { return m_kind; }
    QString table() const { return m_table; }
    QVariant key() const { return m_key; }

private:
    Kind m_kind;
    QString m_table;
    QVariant m_key;
};

} // namespace tavro
