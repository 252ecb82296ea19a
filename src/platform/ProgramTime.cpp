#include "ProgramTime.h"

#include <QTimer>
#include <cmath>

ProgramTime::ProgramTime(double scale) : m_scale(scale > 0 ? scale : 1.0) {}

int ProgramTime::scaled(int milliseconds) const
{
    return static_cast<int>(std::lround(milliseconds * m_scale));
}

QTimer *ProgramTime::createTimer(QObject *parent, const QString &name, int intervalMs) const
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(name);
    // Qt's default timers may fire 5 % early, which would end a scan on a
    // reply that came in time and cut every retry short.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(scaled(intervalMs));
    return timer;
}
