/*
 * Wraps a kernel timer descriptor in a Qt signal: startAt() arms it for an absolute time, the
 * notifier sees it become readable and expire() emits timeout().
 */
#include "MonotonicTimer.h"

#include <cstdint>

#include <sys/timerfd.h>
#include <unistd.h>

namespace radiosim {

// startAt() hands this clock's times to the kernel unchanged, so the clock must never be set back.
static_assert(Clock::is_steady);

MonotonicTimer::MonotonicTimer() : m_fd(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (m_fd < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &MonotonicTimer::expire);
}

MonotonicTimer::~MonotonicTimer()
{
    // The notifier must stop watching the descriptor before it is closed.
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

void MonotonicTimer::startAt(Clock::time_point when)
{
    using namespace std::chrono;
    // steady_clock counts CLOCK_MONOTONIC; an all-zero time would disarm the timer instead.
    const nanoseconds since = std::max(when.time_since_epoch(), nanoseconds(1));
    itimerspec setting{};
    // Split into whole seconds and the rest: 2.5 s gives 2 and 500000000.
    setting.it_value.tv_sec = duration_cast<seconds>(since).count();
    setting.it_value.tv_nsec = (since % seconds(1)).count();
    ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &setting, nullptr);
}

void MonotonicTimer::stop()
{
    // A zero expiry time disarms the timer.
    const itimerspec disarmed{};
    ::timerfd_settime(m_fd, 0, &disarmed, nullptr);
}

void MonotonicTimer::expire()
{
    std::uint64_t expirations = 0;
    // Nothing to read when the timer was set anew after it fired.
    if (::read(m_fd, &expirations, sizeof expirations) == sizeof expirations)
        emit timeout();
}

}  // namespace radiosim
