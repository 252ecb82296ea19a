#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <chrono>
#include <memory>

namespace radiosim {

using Clock = std::chrono::steady_clock;

// A single-shot timer that fires at a point of the monotonic clock to within
// the event loop's wake-up time: a paced line needs far finer times than the
// milliseconds of QTimer.
class MonotonicTimer : public QObject {
    Q_OBJECT

public:
    MonotonicTimer();
    ~MonotonicTimer() override;

    bool isValid() const { return m_fd >= 0; }
    // A time already past fires at the next turn of the event loop.
    void startAt(Clock::time_point when);
    void stop();

signals:
    void timeout();

private:
    void expire();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace radiosim
