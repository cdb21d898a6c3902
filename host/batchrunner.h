#pragma once

#include "hostoptions.h"

class QDialog;
class QWidget;

namespace tavro {

class BatchDialogs;
class HostServices;

// Runs the batch steps in the order given, against the form opened last, and decides the
// exit status. A modal dialog opened by a step takes the steps that follow while they name its
// controls (so a script can fill and close a dialog that a click opened); the rest go to the
// form again. The exit status: 0, 1 when an error reached the framework's error display or a link could not
// be followed, 2 when a step named a control that is missing or cannot do what was asked.
class BatchRunner {
public:
    enum ExitStatus { Ok = 0, Failed = 1, BadControl = 2 };

    BatchRunner(HostServices &services, BatchDialogs &dialogs);
    ~BatchRunner();
    BatchRunner(const BatchRunner &) = delete;
    BatchRunner &operator=(const BatchRunner &) = delete;

    int run(const QList<HostOptions::Step> &steps);

    // Lets queued work (posted events, deferred deletes) run, as after each step.
    static void settle();
    // One line of the program's output, flushed at once so a script reading it sees it as it happens.
    static void printLine(const QString &line);

private:
    bool runStep(const HostOptions::Step &step);
    bool controlStep(const HostOptions::Step &step, QWidget *form);
    bool refuse(const QString &text);
    void driveModal(QDialog &dialog);


    HostServices &m_services;
    BatchDialogs &m_dialogs;
    bool m_linkFailed = false;
    bool m_badControl = false;
    const QList<HostOptions::Step> *m_steps = nullptr;
    qsizetype m_next = 0;
};

} // namespace tavro
