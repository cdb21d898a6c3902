#pragma once

#include <QString>

#include <memory>

class QWidget;

namespace tavro {

class TEditInterface;

// Makes the framework's editors by the class names that generated dialogs store ("TRzEdit",
// "TRzCombobox", "TRzDateTimeEdit", "TRzKELSuperEdit", any letter case). The label and control
// become children of parent, which owns them; the caller owns the editor object.
class TEditorFactory {
public:
    // An unknown class name is shown to the user and answered with null.
    static std::unique_ptr<TEditInterface> CreateEditor(const QString &hint, const QString &className,
                                                        QWidget *parent);
};

} // namespace tavro
