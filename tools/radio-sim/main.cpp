#include "pseudo_terminal.h"
#include "radio_sim.h"
#include "sim_options.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Signals only write to a socket; the event loop reads it and quits, so the
// device and its link are cleaned up by the normal destructors.
bool watchTerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(signal, &action, nullptr) != 0)
            return false;
    }
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(), &QCoreApplication::quit);
    return true;
}

void printError(const QString &message)
{
    std::fprintf(stderr, "radio-sim: %s\n", qPrintable(message));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("radio-sim"));

    const radiosim::ParsedArguments parsed = radiosim::parseArguments(QCoreApplication::arguments());
    if (parsed.helpRequested) {
        std::fputs(qPrintable(parsed.helpText), stdout);
        return 0;
    }
    if (!parsed.error.isEmpty()) {
        printError(parsed.error + QStringLiteral(" (see --help)"));
        return kExitUsage;
    }

    if (!watchTerminationSignals()) {
        printError(QStringLiteral("cannot watch for termination signals"));
        return kExitFailure;
    }

    QString error;
    std::unique_ptr<radiosim::PseudoTerminal> terminal =
        radiosim::PseudoTerminal::open(parsed.options.linkPath, &error);
    if (!terminal) {
        printError(error);
        return kExitFailure;
    }
    const QString devicePath = terminal->devicePath();
    radiosim::RadioSim radio(parsed.options, std::move(terminal));
    if (!radio.openRecordFiles(&error)) {
        printError(error);
        return kExitFailure;
    }
    QObject::connect(&radio, &radiosim::RadioSim::vanished, &app, [] { QCoreApplication::exit(0); });
    QObject::connect(&radio, &radiosim::RadioSim::failed, &app, [](const QString &message) {
        printError(message);
        QCoreApplication::exit(kExitFailure);
    });

    std::printf("DEVICE %s\n", qPrintable(devicePath));
    std::fflush(stdout);
    return app.exec();
}
