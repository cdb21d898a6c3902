/*
 * Runs batch steps in order: link steps go to the host services, and control steps go through
 * ControlDriver to the window opened last. The constructor installs driveModal as the dialogs'
 * modal driver, so a step that opens a modal dialog hands the following steps that name that
 * dialog's controls to driveModal before the step returns. run and driveModal share m_steps and
 * m_next for this handover. After each step settle lets queued work finish before the next lookup,
 * and a refused control step ends the run.
 */
#include "batchrunner.h"
#include "controldriver.h"

#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/services.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <cstdio>

namespace tavro {

namespace {

// Only these words after the last dot mark a state query; any other text after a dot stays part of
// the control name.
const QStringList StateSuffixes{QStringLiteral("enabled"), QStringLiteral("visible"), QStringLiteral("checked")};

// "--get NAME.enabled" asks for a state of NAME; other steps name the control as given.
QString stateSuffix(const HostOptions::Step &step)
{
    if (step.kind != HostOptions::Step::Get)
        return QString();
    // dot > 0 keeps a name that starts with a dot whole. For example, "BtnSave.enabled" gives
    // "enabled", while "Edit.text" gives an empty suffix.
    const qsizetype dot = step.name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && StateSuffixes.contains(step.name.mid(dot + 1)))
        return step.name.mid(dot + 1);
    return QString();
}

QString controlName(const HostOptions::Step &step)
{
    const QString suffix = stateSuffix(step);
    // Drops the suffix and its dot: for "BtnSave.enabled", the size is 15 and the suffix has 7
    // characters, so left(15 - 7 - 1) gives "BtnSave".
    return suffix.isEmpty() ? step.name : step.name.left(step.name.size() - suffix.size() - 1);
}

} // namespace

BatchRunner::BatchRunner(HostServices &services, BatchDialogs &dialogs) : m_services(services), m_dialogs(dialogs)
{
    // The destructor clears this driver, so the dialogs never call back into a runner that is
    // gone.
    m_dialogs.setModalDriver([this](QDialog &dialog) { driveModal(dialog); });
}

BatchRunner::~BatchRunner()
{
    m_dialogs.setModalDriver({});
}

void BatchRunner::printLine(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void BatchRunner::settle()
{
    // The second processEvents pass handles whatever the first pass and the deferred deletes
    // posted.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // processEvents leaves deferred deletes alone outside an event loop; closed forms must go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int BatchRunner::run(const QList<HostOptions::Step> &steps)
{
    // driveModal reads the list through this pointer, and it is reset to null below. Once run has
    // returned, a modal dialog takes no steps.
    m_steps = &steps;
    // The loop has no increment: m_next moves forward before the step runs, so driveModal sees the
    // next position and may take more steps from it.
    for (m_next = 0; m_next < steps.size() && !m_badControl;) {
        const HostOptions::Step &step = steps.at(m_next++);
        bool ok = true;
        const bool completed = guarded([&] { ok = runStep(step); });
        settle();
        // Only a step that completed and returned false counts as a bad control; otherwise the
        // outcome rests on the error count and link failures.
        if (completed && !ok)
            m_badControl = true;
    }
    m_steps = nullptr;
    if (m_badControl)
        return BadControl;
    // BadControl wins over Failed; Failed comes from any error shown or any link that failed.
    return (m_dialogs.errorCount() > 0 || m_linkFailed) ? Failed : Ok;
}

void BatchRunner::driveModal(QDialog &dialog)
{
    // Runs inside the step that opened the dialog: the following control steps that name one of
    // its controls are taken here, until the dialog closes or a step belongs elsewhere.
    while (m_steps && m_next < m_steps->size() && !m_badControl && dialog.isVisible()) {
        const HostOptions::Step &step = m_steps->at(m_next);
        // An Open step, or a step whose control is not in this dialog, stops the handover and
        // leaves the rest to run.
        if (step.kind == HostOptions::Step::Open || !ControlDriver::find(&dialog, controlName(step)))
            return;
        ++m_next;
        if (!controlStep(step, &dialog))
            m_badControl = true;
        settle();
    }
}

// Shows the reason through the dialogs' error display and returns false, which both callers take
// as a bad control.
bool BatchRunner::refuse(const QString &text)
{
    m_dialogs.error(text);
    return false;
}

bool BatchRunner::runStep(const HostOptions::Step &step)
{
    if (step.kind == HostOptions::Step::Open) {
        // A link that cannot be followed only marks the run as Failed; the next steps still run.
        if (!m_services.openLink(step.name))
            m_linkFailed = true;
        return true;
    }
    return controlStep(step, m_services.lastOpenedWindow());
}

bool BatchRunner::controlStep(const HostOptions::Step &step, QWidget *form)
{
    if (!form)
        return refuse(QStringLiteral("没有打开的窗体，找不到控件: %1").arg(step.name));

    const QString name = controlName(step);
    const QString suffix = stateSuffix(step);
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
            // Prints "NAME=text", or for a state query "NAME.enabled=true", so a script can split
            // each line at the first "=".
            printLine(step.name + QLatin1Char('=') + ControlDriver::text(control));
        } else {
            bool value = false;
            if (!ControlDriver::state(control, form, suffix, value, error))
                return refuse(error);
            printLine(step.name + QLatin1Char('=') + (value ? QLatin1String("true") : QLatin1String("false")));
        }
        return true;
    // Open steps are handled in runStep and never reach this switch.
    case HostOptions::Step::Open:
        break;
    }
    return true;
}

} // namespace tavro
