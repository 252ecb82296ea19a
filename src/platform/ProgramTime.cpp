#include "ProgramTime.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>

ProgramTime::ProgramTime(double scale) : m_scale(scale > 0 ? scale : 1.0) {}

int ProgramTime::scaled(int milliseconds) const
{
    return static_cast<int>(std::lround(milliseconds * m_scale));
}

void ProgramTime::waitMs(int milliseconds)
{
    const int total = scaled(milliseconds);
    if (total <= 0 || m_abandoned)
        return;
    ++m_depth;
    m_deepest = std::max(m_deepest, m_depth);
    QElapsedTimer clock;
    clock.start();
    for (qint64 left = total; left > 0 && !m_abandoned; left = total - clock.elapsed()) {
        QEventLoop loop;
        bool timeIsUp = false;
        QTimer::singleShot(static_cast<int>(left), Qt::PreciseTimer, &loop, [&] {
            timeIsUp = true;
            loop.quit();
        });
        loop.exec();
        // Only an application that is quitting ends the loop early; waiting on
        // would spin, since every new loop returns at once.
        if (!timeIsUp)
            m_abandoned = true;
    }
    --m_depth;
}

QTimer *ProgramTime::createTimer(QObject *parent, const QString &name, int intervalMs) const
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(name);
    timer->setInterval(scaled(intervalMs));
    return timer;
}
