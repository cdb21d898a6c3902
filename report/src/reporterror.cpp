/*
 * Report error that keeps its text and hands a UTF-8 copy to std::runtime_error.
 */
#include "tavro/report/reporterror.h"

namespace tavro {

ReportError::ReportError(const QString &message)
    : std::runtime_error(message.toUtf8().toStdString())
    , m_message(message)
{
}

} // namespace tavro
