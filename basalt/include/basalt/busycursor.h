#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace tavro {

// The busy pointer for as long as a piece of long work runs on the window's thread (a report,
// an import, a transfer); nests, and is undone however the work ends.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor)); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// While the user is asked something in the middle of long work (a message, a parameter dialog),
// the pointer is the normal one again; the busy pointer returns afterwards.
class AskingCursor {
public:
    AskingCursor() : m_busy(QGuiApplication::overrideCursor() != nullptr)
    {
        if (m_busy)
            QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    }
    ~AskingCursor()
    {
        if (m_busy)
            QGuiApplication::restoreOverrideCursor();
    }
    AskingCursor(const AskingCursor &) = delete;
    AskingCursor &operator=(const AskingCursor &) = delete;

private:
    bool m_busy;
};

} // namespace tavro
