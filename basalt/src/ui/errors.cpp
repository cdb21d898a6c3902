/*
 * Passes an exception's text, or a plain text, to the installed dialogs' error box.
 */
#include "basalt/errors.h"
#include "basalt/dialogs.h"

namespace tavro {

void showError(const std::exception &e)
{
    showError(QString::fromUtf8(e.what()));
}

void showError(const QString &text)
{
    Dialogs::instance().error(text);
}

} // namespace tavro
