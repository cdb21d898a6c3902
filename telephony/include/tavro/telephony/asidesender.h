#pragma once

#include "tavro/telephony/dialoraservice.h"

class QWidget;

namespace tavro {

// Sends a request of the telephony service on a worker thread while the form's window keeps
// painting: a slow or dead service would otherwise freeze the whole main window until the
// request times out. While it waits the form takes no input and the busy cursor shows.
class AsideSender {
public:
    // True when a reply came (see TDialoraService::send).
    bool send(QWidget *form, TDialoraService &service, const DialoraRequest &request, DialoraReply *reply);
    // A form must not go away while its request is still out: the worker uses its service.
    bool busy() const { return m_busy; }

private:
    bool m_busy = false;
};

} // namespace tavro
