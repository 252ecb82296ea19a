/*
 * Scales intervals to whole milliseconds: 1000 at a scale of 0.01 gives 10. A scale of zero or
 * less counts as 1.
 */
#include "ProgramTime.h"

#include <QTimer>
#include <cmath>

ProgramTime::ProgramTime(double scale) : m_scale(scale > 0 ? scale : 1.0) {}

int ProgramTime::scaled(int milliseconds) const
{
    return static_cast<int>(std::lround(milliseconds * m_scale));
}

// The timer is returned unstarted and belongs to the parent.
QTimer *ProgramTime::createTimer(QObject *parent, const QString &name, int intervalMs) const
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(name);
    timer->setInterval(scaled(intervalMs));
    return timer;
}
