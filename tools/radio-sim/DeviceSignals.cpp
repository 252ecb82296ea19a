/*
 * Carries SIGUSR1 and SIGUSR2 into the event loop: the handler writes the signal's number as one
 * byte to a socket pair, and a notifier on the other end reads it and emits the matching Qt
 * signal. The pair is shared by the whole process, so one instance may exist at a time.
 */
#include "DeviceSignals.h"

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace radiosim {

namespace {

int signalPipe[2] = {-1, -1};
constexpr int HandledSignals[] = {SIGUSR1, SIGUSR2};

void onSignal(int signal)
{
    const auto byte = static_cast<char>(signal);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : HandledSignals)
        sigaction(signal, &action, nullptr);
}

}  // namespace

DeviceSignals::DeviceSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &DeviceSignals::readSignal);
    // Installed last, when the pair is ready to take bytes.
    setHandler(onSignal);
}

DeviceSignals::~DeviceSignals()
{
    // Handlers go first, so none writes to a closed descriptor.
    setHandler(SIG_DFL);
    m_notifier.reset();
    for (int &fd : signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void DeviceSignals::readSignal()
{
    char byte = 0;
    // Non-blocking, so the loop ends once drained.
    while (::read(signalPipe[0], &byte, 1) == 1) {
        if (byte == SIGUSR1)
            emit vanishRequested();
        else if (byte == SIGUSR2)
            emit reappearRequested();
    }
}

}  // namespace radiosim
