#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

// Long enough for anything that should come at once, on a loaded machine.
inline constexpr int GenerousWaitMs = 30000;

// Runs the event loop until holds() is true and returns true the moment it
// is, or false once timeoutMs have passed. The loop sleeps until an event
// comes, a pseudo-terminal's bytes for one, and wakes every millisecond for
// what no event announces, such as a file another process writes. The
// result may be dropped when an assertion on the same values follows, which
// then shows what was seen.
template <typename Condition> bool waitUntil(Condition holds, int timeoutMs = GenerousWaitMs)
{
    if (holds())
        return true;
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(1);
    do {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (holds())
            return true;
    } while (!deadline.hasExpired());
    return false;
}
