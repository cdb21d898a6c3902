// Built only by the test basalt_core_has_no_widgets, which expects this file not to compile:
// the core library offers no widget headers to what links it.
#include "basalt/connection.h"
#include <QWidget>

int probe()
{
    QWidget widget;
    return widget.width();
}
