/*
 * Carries a signal from its handler to the event loop: the handler writes to one end of a socket
 * pair, and a notifier on the other end reads the byte and emits a Qt signal from ordinary code.
 * The pair is shared by the whole process, because a handler is given no object to work with.
 */
#include "TerminationSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

// The signal's number travels as the byte, so the handler stays a single write.
void onSignal(int number)
{
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

TerminationSignals::TerminationSignals(HangUp hangUp, QObject *parent) : QObject(parent), m_hangUp(hangUp)
{
    // The handlers go in only once the pair and its notifier exist; without a pair the signals
    // keep the handling they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        if (::read(signalPipe[0], &byte, 1) != 1)
            return;
        if (byte == SIGHUP && m_hangUp == HangUp::Separate)
            emit hangUpReceived();
        else
            emit terminationRequested(byte);
    });

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

QString TerminationSignals::nameOf(int signalNumber)
{
    // A number the system does not know has no abbreviation and reads "signal 999".
    const char *abbreviation = ::sigabbrev_np(signalNumber);
    return abbreviation ? QStringLiteral("SIG") + QString::fromLatin1(abbreviation)
                        : QStringLiteral("signal %1").arg(signalNumber);
}

TerminationSignals::~TerminationSignals()
{
    // Default handling comes back before the descriptors close, so a later signal does not write
    // to a closed one.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
    delete m_notifier;
    for (int &fd : signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}
