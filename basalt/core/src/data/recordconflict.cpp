/*
 * Builds a DbError whose message says whether another user changed or deleted the record, keeping
 * kind, table and key.
 */
#include "basalt/recordconflict.h"

namespace tavro {

RecordConflict::RecordConflict(Kind kind, const QString &table, const QVariant &key)
    : DbError(kind == Kind::Changed ? QStringLiteral("该记录已被其他用户修改。") : QStringLiteral("该记录已被其他用户删除。"))
    , m_kind(kind)
    , m_table(table)
    , m_key(key)
{
}

} // namespace tavro
