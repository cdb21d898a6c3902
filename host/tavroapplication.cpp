#include "tavroapplication.h"

#include "basalt/errors.h"
#include "basalt/style.h"

namespace tavro {

TavroApplication::TavroApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setOrganizationName(QStringLiteral("Tavro"));
    setApplicationName(QStringLiteral("tavro"));
    setApplicationDisplayName(QStringLiteral("Tavro 客户端"));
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
