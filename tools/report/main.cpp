#include "MeasureReports.h"
#include "ReportOptions.h"

#include "alarms/EventsReport.h"
#include "alarms/MaskFile.h"
#include "recordings/Occupancy.h"
#include "recordings/RecordingExport.h"
#include "recordings/RecordingReader.h"
#include "recordings/RecordingRun.h"
#include "recordings/TextExports.h"
#include "recordings/Waterfall.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only inputs this long get a progress bar; shorter ones are done before it would be read.
constexpr qint64 ProgressFromRecords = 20000;
constexpr int ProgressBarWidth = 40;

std::atomic<bool> interrupted{false};
// Set while the output is a pipe, a FIFO or a device. Opening or writing it
// may wait for ever, for a reader that never comes, and Qt goes back into the
// wait after a signal: the signal itself has to end the report there.
std::atomic<bool> endOnSignal{false};
QByteArray interruptedNote;

void onTerminationSignal(int)
{
    if (!endOnSignal.load()) {
        interrupted.store(true);
        return;
    }
    // Said only when standard error takes it at once: it may be a pipe
    // nobody reads either.
    pollfd error{STDERR_FILENO, POLLOUT, 0};
    if (::poll(&error, 1, 0) == 1 && (error.revents & POLLOUT) != 0) {
        const ssize_t written =
            ::write(STDERR_FILENO, interruptedNote.constData(), size_t(interruptedNote.size()));
        static_cast<void>(written);
    }
    ::_exit(ReportExit::OutputFailed);
}

void installTerminationHandler()
{
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

// Standard error carries the report's own messages; Qt's notes about the session it runs in
// (no runtime directory, no display) are no concern of the user's.
void keepSeriousMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fputs(qUtf8Printable(message + QLatin1Char('\n')), stderr);
}

void printError(const QString &text)
{
    std::fputs(qUtf8Printable(QStringLiteral("spectrumscope-report: %1\n").arg(text)), stderr);
}

// The mask of `events --mask`, with the rule's keys the command line sets; nullopt after saying
// why there is none.
std::optional<LimitMask> maskOfOptions(const ReportOptions &options)
{
    const MaskFileResult read = readLimitMaskFile(options.maskPath);
    if (!read.mask) {
        printError(read.error.text());
        return std::nullopt;
    }
    LimitMask mask = *read.mask;
    AlarmRule rule = mask.rule();
    for (const auto &[key, value] : options.ruleValues)
        setRuleValue(rule, key, value);
    if (const QString problem = ruleProblem(rule); !problem.isEmpty()) {
        printError(QStringLiteral("%1 with the --mask options given: %2").arg(options.maskPath, problem));
        return std::nullopt;
    }
    mask.setRule(rule);
    return mask;
}

// The events file's events, run like the reading of a recording so that its end is handled
// alike.
RunResult copyEventsOf(const ReportOptions &options, QIODevice *output)
{
    const EventsFileResult copied = copyEventsFile(eventsFilePath(options.input), output);
    RunResult run;
    run.warnings = copied.warnings;
    if (!copied.read)
        run.status = RunResult::Status::ReadFailed;
    else if (!copied.written)
        run.status = RunResult::Status::WriteFailed;
    run.error = copied.error;
    return run;
}

// The mask of the `mask` command, as the text of a mask file.
bool writeMaskOf(const ReportOptions &options, const LevelStatistics &statistics, QIODevice *output,
                 QString *error)
{
    const std::optional<LimitMask> mask =
        maskFromStatistics(statistics, options.maskStatistic, options.maskMarginDb);
    if (!mask) {
        *error = QStringLiteral("no step of %1 was measured, so no mask can be made").arg(options.input);
        return false;
    }
    const QString statistic = options.maskStatistic == MaskStatistic::Percentile90
                                  ? QStringLiteral("the 90th percentile")
                                  : QStringLiteral("the strongest");
    const QStringList comments{
        QStringLiteral("Made by spectrumscope-report from %1:").arg(QFileInfo(options.input).fileName()),
        QStringLiteral("per step %1 of the last levels of %2 passes, plus %3 dB.")
            .arg(statistic)
            .arg(statistics.passes())
            .arg(options.maskMarginDb)};
    const QByteArray text = limitMaskText(*mask, comments);
    if (output->write(text) != text.size()) {
        *error = output->errorString();
        return false;
    }
    return true;
}

int runReport(const ReportOptions &options)
{
    std::optional<LimitMask> mask;
    if (!options.maskPath.isEmpty()) {
        mask = maskOfOptions(options);
        if (!mask)
            return ReportExit::BadArguments;
    }

    RecordingReader reader;
    if (reader.open(options.input) != RecordingReader::OpenError::None) {
        printError(QStringLiteral("%1: %2").arg(options.input, reader.errorString()));
        return ReportExit::InputFailed;
    }
    const bool measuresAPass =
        options.command == ReportOptions::Command::Peaks || options.command == ReportOptions::Command::Power;
    qint64 pass = 0;
    if (measuresAPass) {
        QString problem;
        bool noPass = false;
        const std::optional<qint64> found =
            passToMeasure(options.pass, reader.recordCount(), &problem, &noPass);
        if (!found) {
            printError(QStringLiteral("%1: %2").arg(options.input, problem));
            return noPass ? ReportExit::InputFailed : ReportExit::BadArguments;
        }
        pass = *found;
    }

    // From here on a signal ends the report at once where its output may
    // wait for ever; a signal that came before ends it too.
    const auto endOnSignalFor = [](const QString &outputName) {
        interruptedNote =
            "spectrumscope-report: interrupted; " + outputName.toLocal8Bit() + " not written whole\n";
        endOnSignal.store(true);
        if (!interrupted.load())
            return true;
        printError(QStringLiteral("interrupted; %1 not written").arg(outputName));
        return false;
    };
    std::unique_ptr<QFileDevice> output;
    QSaveFile *saveFile = nullptr;
    if (options.output.isEmpty()) {
        struct stat standardOutputFile {};
        struct stat inputFile {};
        const bool regular =
            ::fstat(STDOUT_FILENO, &standardOutputFile) == 0 && S_ISREG(standardOutputFile.st_mode);
        if (regular && ::stat(QFile::encodeName(options.input).constData(), &inputFile) == 0
            && inputFile.st_dev == standardOutputFile.st_dev
            && inputFile.st_ino == standardOutputFile.st_ino) {
            printError(
                QStringLiteral("standard output is the recording %1: the output would be written into it")
                    .arg(options.input));
            return ReportExit::BadArguments;
        }
        if (!regular && !endOnSignalFor(QStringLiteral("standard output")))
            return ReportExit::OutputFailed;
        auto standardOutput = std::make_unique<QFile>();
        if (!standardOutput->open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered,
                                  QFileDevice::DontCloseHandle)) {
            printError(QStringLiteral("standard output: %1").arg(standardOutput->errorString()));
            return ReportExit::OutputFailed;
        }
        output = std::move(standardOutput);
    } else {
        if (sameFile(options.output, options.input)) {
            printError(QStringLiteral("%1: the output would replace the recording").arg(options.output));
            return ReportExit::BadArguments;
        }
        const QFileInfo target(options.output);
        if (target.exists() && !target.isFile() && !target.isDir()) {
            // A device or a FIFO takes the output as it comes: there is no file to replace,
            // and a temporary file renamed over it would replace the device itself.
            if (!endOnSignalFor(options.output))
                return ReportExit::OutputFailed;
            auto device = std::make_unique<QFile>(options.output);
            if (!device->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
                printError(QStringLiteral("%1: %2").arg(options.output, device->errorString()));
                return ReportExit::OutputFailed;
            }
            output = std::move(device);
        } else {
            auto file = std::make_unique<QSaveFile>(options.output);
            if (!file->open(QIODevice::WriteOnly)) {
                printError(QStringLiteral("%1: %2").arg(options.output, file->errorString()));
                return ReportExit::OutputFailed;
            }
            saveFile = file.get();
            output = std::move(file);
        }
    }
    const QString outputName = options.output.isEmpty() ? QStringLiteral("standard output") : options.output;

    std::unique_ptr<RecordSink> sink;
    const LevelStatistics *maskStatistics = nullptr;
    switch (options.command) {
    case ReportOptions::Command::Csv: sink = std::make_unique<CsvExport>(output.get()); break;
    case ReportOptions::Command::RtlPower: sink = std::make_unique<RtlPowerExport>(output.get()); break;
    case ReportOptions::Command::Waterfall: {
        WaterfallOptions waterfall;
        waterfall.field = options.level;
        waterfall.from = options.from;
        waterfall.to = options.to;
        waterfall.title = QFileInfo(options.input).fileName();
        sink = std::make_unique<Waterfall>(output.get(), waterfall);
        break;
    }
    case ReportOptions::Command::Occupancy:
        sink = std::make_unique<OccupancyExport>(output.get(), options.thresholdDbm,
                                                 options.occupancyCsv ? OccupancyExport::Format::Csv
                                                                      : OccupancyExport::Format::Table);
        break;
    case ReportOptions::Command::Peaks:
        sink = std::make_unique<PeakReport>(output.get(), reader, pass, options.level, options.peaks);
        break;
    case ReportOptions::Command::Power:
        sink = std::make_unique<PowerReport>(output.get(), pass, options.level, options.powerSteps,
                                             options.powerGroup);
        break;
    case ReportOptions::Command::Events:
        if (mask)
            sink = std::make_unique<AlarmEventsExport>(output.get(), *mask);
        break;
    case ReportOptions::Command::Mask: {
        auto statistics = std::make_unique<LevelStatistics>();
        maskStatistics = statistics.get();
        sink = std::move(statistics);
        break;
    }
    case ReportOptions::Command::Help: return ReportExit::Done;
    }

    RunControl control;
    control.cancel = &interrupted;
    const bool showProgress = sink && isatty(STDERR_FILENO) && reader.recordCount() >= ProgressFromRecords;
    int shownPercent = -1;
    if (showProgress) {
        control.progress = [&shownPercent](qint64 done, qint64 total) {
            const int percent = total > 0 ? int(done * 100 / total) : 100;
            if (percent == shownPercent)
                return;
            shownPercent = percent;
            std::fputs(qUtf8Printable(QLatin1Char('\r') + progressBarText(done, total, ProgressBarWidth)),
                       stderr);
        };
    }
    const RunResult run =
        sink ? runRecording(reader, {sink.get()}, control) : copyEventsOf(options, output.get());
    if (showProgress)
        std::fputs(qUtf8Printable(QLatin1Char('\r') + QString(ProgressBarWidth + 8, QLatin1Char(' '))
                                  + QLatin1Char('\r')),
                   stderr);

    for (const QString &warning : run.warnings)
        printError(QStringLiteral("warning: %1: %2").arg(options.input, warning));
    switch (run.status) {
    case RunResult::Status::Done: break;
    case RunResult::Status::ReadFailed:
        printError(QStringLiteral("%1: %2").arg(options.input, run.error));
        return ReportExit::InputFailed;
    case RunResult::Status::WriteFailed:
        printError(QStringLiteral("%1: %2").arg(outputName, run.error));
        return ReportExit::OutputFailed;
    case RunResult::Status::Cancelled:
        printError((saveFile ? QStringLiteral("interrupted; %1 not written")
                             : QStringLiteral("interrupted; %1 not written whole"))
                       .arg(outputName));
        return ReportExit::OutputFailed;
    }
    if (maskStatistics) {
        QString error;
        if (!writeMaskOf(options, *maskStatistics, output.get(), &error)) {
            printError(QStringLiteral("%1: %2").arg(outputName, error));
            return ReportExit::OutputFailed;
        }
    }
    if (saveFile && !saveFile->commit()) {
        printError(QStringLiteral("%1: %2").arg(outputName, saveFile->errorString()));
        return ReportExit::OutputFailed;
    }
    return ReportExit::Done;
}

}  // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const ParsedArguments parsed = parseReportArguments(arguments);
    if (!parsed.options) {
        printError(parsed.error);
        std::fputs("Try 'spectrumscope-report --help'.\n", stderr);
        return ReportExit::BadArguments;
    }
    if (parsed.options->command == ReportOptions::Command::Help) {
        std::fputs(qUtf8Printable(reportUsage()), stdout);
        return std::fflush(stdout) == 0 ? ReportExit::Done : ReportExit::OutputFailed;
    }

    // An interrupted report discards its temporary file instead of leaving it behind.
    installTerminationHandler();

    qInstallMessageHandler(keepSeriousMessages);
    // Only the waterfall draws text, and it needs no display for that.
    std::unique_ptr<QCoreApplication> application;
    if (parsed.options->command == ReportOptions::Command::Waterfall) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    return runReport(*parsed.options);
}
