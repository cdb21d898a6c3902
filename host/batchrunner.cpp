#include "batchrunner.h"
#include "controldriver.h"

#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/services.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

namespace tavro {

namespace {

const QStringList StateSuffixes{QStringLiteral("enabled"), QStringLiteral("visible"), QStringLiteral("checked")};

} // namespace

BatchRunner::BatchRunner(HostServices &services, BatchDialogs &dialogs) : m_services(services), m_dialogs(dialogs)
{
}

void BatchRunner::printLine(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void BatchRunner::settle()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // processEvents leaves deferred deletes alone outside an event loop; closed forms must go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int BatchRunner::run(const QList<HostOptions::Step> &steps)
{
    for (const HostOptions::Step &step : steps) {
        bool ok = true;
        const bool completed = guarded([&] { ok = runStep(step); });
        settle();
        if (completed && !ok)
            return BadControl;
    }
    return (m_dialogs.errorCount() > 0 || m_linkFailed) ? Failed : Ok;
}

bool BatchRunner::refuse(const QString &text)
{
    m_dialogs.error(text);
    return false;
}

bool BatchRunner::runStep(const HostOptions::Step &step)
{
    if (step.kind == HostOptions::Step::Open) {
        if (!m_services.openLink(step.name))
            m_linkFailed = true;
        return true;
    }
    return controlStep(step);
}

bool BatchRunner::controlStep(const HostOptions::Step &step)
{
    QWidget *form = m_services.lastOpenedWindow();
    if (!form)
        return refuse(QStringLiteral("没有打开的窗体，找不到控件: %1").arg(step.name));

    QString name = step.name;
    QString suffix;
    if (step.kind == HostOptions::Step::Get) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot > 0 && StateSuffixes.contains(name.mid(dot + 1))) {
            suffix = name.mid(dot + 1);
            name = name.left(dot);
        }
    }
    QObject *control = ControlDriver::find(form, name);
    if (!control)
        return refuse(QStringLiteral("找不到控件: %1").arg(name));

    QString error;
    switch (step.kind) {
    case HostOptions::Step::Set:
        if (!ControlDriver::setValue(control, step.value, error))
            return refuse(error);
        return true;
    case HostOptions::Step::Click:
        if (!ControlDriver::click(control, error))
            return refuse(error);
        return true;
    case HostOptions::Step::Get:
        if (suffix.isEmpty()) {
            printLine(step.name + QLatin1Char('=') + ControlDriver::text(control));
        } else {
            bool value = false;
            if (!ControlDriver::state(control, form, suffix, value, error))
                return refuse(error);
            printLine(step.name + QLatin1Char('=') + (value ? QLatin1String("true") : QLatin1String("false")));
        }
        return true;
    case HostOptions::Step::Open:
        break;
    }
    return true;
}

} // namespace tavro
