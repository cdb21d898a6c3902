#pragma once

#include <QDialog>

namespace tavro {

class ModuleLoader;

// "关于": what a support call asks first — the client's version, the database it works on and
// each module loaded with its own version.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(const ModuleLoader &modules, const QString &databaseText, QWidget *parent = nullptr);

    // The text shown, one fact per line.
    static QString text(const ModuleLoader &modules, const QString &databaseText);
};

} // namespace tavro
