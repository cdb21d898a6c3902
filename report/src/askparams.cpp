/*
 * Asks for a report's parameters in a modal dialog and answers whether the run may go on.
 */
#include "tavro/report/exreport.h"
#include "tavro/report/inputpara.h"
#include "tavro/report/reporterror.h"

#include "basalt/dialogs.h"

#include <QApplication>

namespace tavro {

bool TExReport::AskParams(const QString &paras)
{
    TfrmInputPara dialog(QApplication::activeWindow());
    dialog.Report = this;
    // A true result from BuildEditors returns at once without showing the dialog; after the dialog
    // closes, a close error is thrown whatever the result.
    if (dialog.BuildEditors(paras))
        return true;
    const int result = Dialogs::instance().execModal(dialog);
    if (!dialog.closeError().isEmpty())
        throw ReportError(dialog.closeError());
    return result != QDialog::Rejected;
}

} // namespace tavro
