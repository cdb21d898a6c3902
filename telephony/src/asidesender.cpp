/*
 * Runs one service request on a std::thread while a local event loop keeps the window painting,
 * until the worker queues the loop's quit; the form is disabled and the busy cursor shows
 * meanwhile.
 */
#include "tavro/telephony/asidesender.h"

#include <QApplication>
#include <QEventLoop>
#include <QWidget>

#include <thread>

namespace tavro {

bool AsideSender::send(QWidget *form, TDialoraService &service, const DialoraRequest &request, DialoraReply *reply)
{
    m_busy = true;
    const bool wasEnabled = form->isEnabled();
    form->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    QEventLoop loop;
    bool ok = false;
    std::thread worker([&] {
        ok = service.send(request, reply);
        // Queued, so quit runs on the main thread inside loop.exec(); a quit posted before exec
        // starts still waits in the queue.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();

    QApplication::restoreOverrideCursor();
    form->setEnabled(wasEnabled);
    m_busy = false;
    return ok;
}

} // namespace tavro
