/*
 * Maps a control class name, compared case-insensitively, to the interfaced editor created with
 * the hint and parent. An unknown name is shown in an information dialog and null is returned.
 */
#include "tavro/report/editorfactory.h"

#include "basalt/dialogs.h"
#include "basalt/widgets/interfacededitors.h"

namespace tavro {

std::unique_ptr<TEditInterface> TEditorFactory::CreateEditor(const QString &hint, const QString &className,
                                                             QWidget *parent)
{
    // For example, "trzedit" and "TRZEDIT" both match "TRzEdit".
    const auto is = [&](const char *name) { return className.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("TRzEdit"))
        return std::make_unique<TInterfacedEditor>(hint, parent);
    if (is("TRzCombobox"))
        return std::make_unique<TInterfacedCombobox>(hint, parent);
    if (is("TRzDateTimeEdit"))
        return std::make_unique<TInterfacedDateTimeEdit>(hint, parent);
    if (is("TRzKELSuperEdit"))
        return std::make_unique<TInterfacedSuperEdit>(hint, parent);
    Dialogs::instance().information(className);
    return nullptr;
}

} // namespace tavro
