#include "tavroapplication.h"
#include "qttranslations.h"

#include "basalt/errors.h"
#include "basalt/style.h"

#include <QIcon>

namespace tavro {

TavroApplication::TavroApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Tavro"));
    setApplicationName(QStringLiteral("tavro"));
    setApplicationDisplayName(QString::fromUtf8(ProgramName));
    setApplicationVersion(QStringLiteral(TAVRO_VERSION));
    // The launcher entry installed beside the program (tavro.desktop).
    setDesktopFileName(QStringLiteral("tavro"));
    installQtTranslations(*this);
}

void TavroApplication::applyLook()
{
    setWindowIcon(QIcon(QStringLiteral(":/tavro/tavro.svg")));
    // One look for every form of every module: palette, CJK font, toolbar shape.
    Style::apply(*this);
}

bool TavroApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace tavro
