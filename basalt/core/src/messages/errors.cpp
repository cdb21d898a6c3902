/*
 * Shows error texts, including exception messages read as UTF-8, through Messages::instance().
 */
#include "basalt/errors.h"
#include "basalt/messages.h"

namespace tavro {

void showError(const std::exception &e)
{
    showError(QString::fromUtf8(e.what()));
}

void showError(const QString &text)
{
    Messages::instance().error(text);
}

} // namespace tavro
