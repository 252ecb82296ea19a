/*
 * Turns the command line into one of three runs: printing the help, printing a table of levels, or
 * playing the radio on a pseudo-terminal until something ends the event loop. The last opens the
 * terminal, hands it to the RadioSim and connects process signals and the simulator's own signals
 * to the loop. Bad arguments exit with 2, failures with 1, and a device that vanished for good
 * with 0.
 */
#include "DeviceSignals.h"
#include "LevelModel.h"
#include "PseudoTerminal.h"
#include "RadioSim.h"
#include "SimOptions.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr int ExitUsage = 2;
constexpr int ExitFailure = 1;

void printError(const QString &message)
{
    std::fprintf(stderr, "radio-sim: %s\n", qPrintable(message));
}

void printDevice(const QString &path)
{
    std::printf("DEVICE %s\n", qPrintable(path));
    // Output to a pipe is buffered in blocks; without the flush, a program waiting for this line
    // would not see it while the loop runs.
    std::fflush(stdout);
}

void printLevels(const radiosim::LevelSettings &settings)
{
    const radiosim::LevelModel model(settings);
    for (int step = 0; step < radiosim::StepCount; ++step) {
        // Computed from the step number and not by repeated addition, so rounding errors do not
        // pile up along the table.
        const double mhz = radiosim::LowestStepMhz + radiosim::StepMhz * step;
        std::printf("%.1f %d\n", mhz, model.steadyLevelAt(mhz));
    }
}

}  // namespace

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
        return ExitUsage;
    }
    if (parsed.options.printLevels) {
        printLevels(parsed.options.levels);
        return 0;
    }

    // Signals end the event loop, so the device and its link are cleaned up
    // by the normal destructors.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, &QCoreApplication::quit);
    radiosim::DeviceSignals deviceSignals;
    if (!deviceSignals.isValid()) {
        printError(QStringLiteral("cannot receive signals"));
        return ExitFailure;
    }

    QString error;
    std::unique_ptr<radiosim::PseudoTerminal> terminal =
        radiosim::PseudoTerminal::open(parsed.options.linkPath, &error);
    if (!terminal) {
        printError(error);
        return ExitFailure;
    }
    // Read before the move below, which leaves terminal null.
    const QString devicePath = terminal->devicePath();
    radiosim::RadioSim radio(parsed.options, std::move(terminal));
    if (!radio.openRecordFiles(&error)) {
        printError(error);
        return ExitFailure;
    }
    QObject::connect(&deviceSignals, &radiosim::DeviceSignals::vanishRequested, &radio,
                     &radiosim::RadioSim::vanish);
    QObject::connect(&deviceSignals, &radiosim::DeviceSignals::reappearRequested, &radio,
                     &radiosim::RadioSim::reappear);
    QObject::connect(&radio, &radiosim::RadioSim::deviceReady, &app, printDevice);
    QObject::connect(&radio, &radiosim::RadioSim::vanished, &app, [] { QCoreApplication::exit(0); });
    QObject::connect(&radio, &radiosim::RadioSim::failed, &app, [](const QString &message) {
        printError(message);
        QCoreApplication::exit(ExitFailure);
    });

    // Comes after the record files are open and the signals connected, so a failure there exits
    // without announcing a device.
    printDevice(devicePath);
    return app.exec();
}
