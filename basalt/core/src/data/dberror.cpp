/*
 * Keeps the message both as a QString and as the std::runtime_error text.
 */
#include "basalt/dberror.h"

namespace tavro {

DbError::DbError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

} // namespace tavro
