#pragma once

#include "hostoptions.h"

class QWidget;

namespace tavro {

class BatchDialogs;
class HostServices;

// Runs the batch steps in the order given, against the form opened last, and decides the
// exit status: 0, 1 when an error reached the framework's error display or a link could not
// be followed, 2 when a step named a control that is missing or cannot do what was asked.
class BatchRunner {
public:
    enum ExitStatus { Ok = 0, Failed = 1, BadControl = 2 };

    BatchRunner(HostServices &services, BatchDialogs &dialogs);

    int run(const QList<HostOptions::Step> &steps);

    // Lets queued work (posted events, deferred deletes) run, as after each step.
    static void settle();
    // One line of the program's output, flushed at once so a script reading it sees it as it happens.
    static void printLine(const QString &line);

private:
    bool runStep(const HostOptions::Step &step);
    bool controlStep(const HostOptions::Step &step);
    bool refuse(const QString &text);

    HostServices &m_services;
    BatchDialogs &m_dialogs;
    bool m_linkFailed = false;
};

} // namespace tavro
