/*
 * Turns one parsed command line into one report and returns its result as the exit code. Control
 * runs from main to runReport, which verifies the recording straight away or reads the mask, opens
 * the recording, picks the pass and only then opens the output. The recording is then run through
 * a sink, or gathered into one HTML text, and commit puts a finished file in place. The signal
 * handler shares two flags with this path: one asks a running report to stop by itself, the other
 * makes the signal end the process on the spot.
 */
#include "MeasureReports.h"
#include "ReportOptions.h"

#include "alarms/EventsReport.h"
#include "alarms/MaskFile.h"
#include "recordings/LevelStatistics.h"
#include "recordings/Occupancy.h"
#include "recordings/RecordingExport.h"
#include "recordings/RecordingReader.h"
#include "recordings/RecordingRun.h"
#include "recordings/RecordingVerify.h"
#include "recordings/SidecarFiles.h"
#include "recordings/TextExports.h"
#include "recordings/Waterfall.h"
#include "report/EvidenceReport.h"
#include "report/HtmlReport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only inputs this long get a progress bar; shorter ones are done before it would be read.
constexpr qint64 ProgressFromRecords = 20000;
// Counts only the marks between the brackets; the bar's destructor adds room for the brackets and
// the percentage when it wipes the line.
constexpr int ProgressBarWidth = 40;

// Set by the signal handler and handed to the runs as RunControl::cancel, so a report to a regular
// file stops by way of its normal return path and its temporary file is discarded.
std::atomic<bool> interrupted{false};
// Set while the output is a pipe, a FIFO or a device. Opening or writing it
// may wait for ever, for a reader that never comes, and Qt goes back into the
// wait after a signal: the signal itself has to end the report there.
std::atomic<bool> endOnSignal{false};
// Built in full before endOnSignal is set, because the handler may only read it: putting a string
// together allocates memory, which is not allowed inside a signal handler.
QByteArray interruptedNote;

// Runs in signal context, so it keeps to atomics, poll, write and _exit, which may be called
// there. Without endOnSignal it only leaves a request behind, and the run in progress has to
// notice it.
void onTerminationSignal(int)
{
    if (!endOnSignal.load()) {
        interrupted.store(true);
        return;
    }
    // Said only when standard error takes it at once: it may be a pipe
    // nobody reads either.
    pollfd error{STDERR_FILENO, POLLOUT, 0};
    // The timeout of 0 makes poll return at once. A full pipe on standard error therefore costs
    // the message but not the exit.
    if (::poll(&error, 1, 0) == 1 && (error.revents & POLLOUT) != 0) {
        const ssize_t written =
            ::write(STDERR_FILENO, interruptedNote.constData(), size_t(interruptedNote.size()));
        static_cast<void>(written);
    }
    ::_exit(ReportExit::OutputFailed);
}

void installTerminationHandler()
{
    // Zero-initialised, so sa_flags lacks SA_RESTART and a blocking system call interrupted by one
    // of these signals may return with EINTR instead of being restarted by the kernel.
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
    // Debug, info and warning messages are dropped. Installing a handler replaces Qt's own
    // printing, so what passes here has to be written out explicitly.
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
    // The last argument names the source of the values that came from the command line rather than
    // from the mask file.
    const MaskFileResult read =
        readLimitMaskFile(options.maskPath, options.ruleValues, QStringLiteral("the --mask options given"));
    if (!read.mask)
        printError(read.error.text());
    return read.mask;
}

// The events file's events, run like the reading of a recording so that its end is handled
// alike.
RunResult copyEventsOf(const ReportOptions &options, QIODevice *output)
{
    const EventsFileResult copied = copyEventsFile(sidecarPaths(options.input).events, output);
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
    // No mask comes back when the statistics hold no measured step; that is reported as an error
    // rather than written as an empty mask file.
    const std::optional<LimitMask> mask =
        maskFromStatistics(statistics, options.maskStatistic, options.maskMarginDb);
    if (!mask) {
        *error = QStringLiteral("no step of %1 was measured, so no mask can be made").arg(options.input);
        return false;
    }
    const QString statistic = options.maskStatistic == MaskStatistic::Percentile90
                                  ? QStringLiteral("the 90th percentile")
                                  : QStringLiteral("the strongest");
    // With Percentile90, 12 passes and a margin of 6 the second line reads "per step the 90th
    // percentile of the last levels of 12 passes, plus 6 dB."
    const QStringList comments{
        QStringLiteral("Made by spectrumscope-report from %1:").arg(QFileInfo(options.input).fileName()),
        QStringLiteral("per step %1 of the last levels of %2 passes, plus %3 dB.")
            .arg(statistic)
            .arg(statistics.passes())
            .arg(options.maskMarginDb)};
    const QByteArray text = limitMaskText(*mask, comments);
    // A short write counts as a failure too, not only the -1 of an error.
    if (output->write(text) != text.size()) {
        *error = output->errorString();
        return false;
    }
    return true;
}

// Where a report goes: standard output, a device or FIFO as it comes, or a file through a
// temporary file renamed into place.
struct ReportOutput {
    std::unique_ptr<QFileDevice> device;
    // Points into `device`, which owns the object, and stays valid when the struct is moved
    // because the heap object does not move. Null for standard output, devices and FIFOs, which is
    // how commit and runFailed tell that there is no file to rename.
    QSaveFile *saveFile = nullptr;
    QString name;
    // What the output must never replace, by whatever name.
    QString recording;
};

QString replacesRecording(const QString &output)
{
    return QStringLiteral("%1: the output would replace the recording").arg(output);
}

// Opens the output; on failure says why and sets the exit code.
std::optional<ReportOutput> openOutput(const ReportOptions &options, int &exitCode)
{
    // From here on a signal ends the report at once where its output may
    // wait for ever; a signal that came before ends it too.
    const auto endOnSignalFor = [&exitCode](const QString &outputName) {
        // The note has to be complete before endOnSignal is set: from that store on the handler
        // may read it at any moment.
        interruptedNote =
            "spectrumscope-report: interrupted; " + outputName.toLocal8Bit() + " not written whole\n";
        endOnSignal.store(true);
        // Looked at after the store, never before it. A signal ahead of the store has only set
        // `interrupted` and is caught here; one after it ends the process in the handler. With the
        // two swapped, a signal falling between them would be missed and the open that follows
        // could block for ever.
        if (!interrupted.load())
            return true;
        printError(QStringLiteral("interrupted; %1 not written").arg(outputName));
        exitCode = ReportExit::OutputFailed;
        return false;
    };
    ReportOutput output;
    output.name = options.output.isEmpty() ? QStringLiteral("standard output") : options.output;
    if (options.output.isEmpty()) {
        struct stat standardOutputFile {};
        struct stat inputFile {};
        const bool regular =
            ::fstat(STDOUT_FILENO, &standardOutputFile) == 0 && S_ISREG(standardOutputFile.st_mode);
        // Device and inode together identify a file, so this also catches a shell redirection such
        // as ">> recording" and a hard link under another name.
        if (regular && ::stat(QFile::encodeName(options.input).constData(), &inputFile) == 0
            && inputFile.st_dev == standardOutputFile.st_dev
            && inputFile.st_ino == standardOutputFile.st_ino) {
            printError(
                QStringLiteral("standard output is the recording %1: the output would be written into it")
                    .arg(options.input));
            exitCode = ReportExit::BadArguments;
            return std::nullopt;
        }
        // Writing to a regular file does not wait for a reader, so there the signal stays a
        // request and the run ends through Status::Cancelled.
        if (!regular && !endOnSignalFor(QStringLiteral("standard output")))
            return std::nullopt;
        auto standardOutput = std::make_unique<QFile>();
        // Unbuffered, so a failed write shows up in the write call itself and not in a later
        // flush. DontCloseHandle leaves descriptor 1 open when the QFile is destroyed.
        if (!standardOutput->open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered,
                                  QFileDevice::DontCloseHandle)) {
            printError(QStringLiteral("standard output: %1").arg(standardOutput->errorString()));
            exitCode = ReportExit::OutputFailed;
            return std::nullopt;
        }
        output.device = std::move(standardOutput);
        return output;
    }
    // Checked before anything is opened, so the recording is still untouched when the command is
    // refused.
    if (sameFile(options.output, options.input)) {
        printError(replacesRecording(options.output));
        exitCode = ReportExit::BadArguments;
        return std::nullopt;
    }
    const QFileInfo target(options.output);
    // A directory is let through to QSaveFile below, whose open refuses it with a proper error
    // text. A name that does not exist yet goes there too and becomes a new file.
    if (target.exists() && !target.isFile() && !target.isDir()) {
        // A device or a FIFO takes the output as it comes: there is no file to replace,
        // and a temporary file renamed over it would replace the device itself.
        if (!endOnSignalFor(options.output))
            return std::nullopt;
        auto device = std::make_unique<QFile>(options.output);
        if (!device->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            // Both texts go into one arg call: with chained calls a "%2" inside the file name
            // would be taken for the second placeholder.
            printError(QStringLiteral("%1: %2").arg(options.output, device->errorString()));
            exitCode = ReportExit::OutputFailed;
            return std::nullopt;
        }
        output.device = std::move(device);
        return output;
    }
    // QSaveFile writes to a temporary file and touches the target only in its commit. On any
    // return before that, its destructor throws the temporary file away and an older report under
    // this name survives.
    auto file = std::make_unique<QSaveFile>(options.output);
    if (!file->open(QIODevice::WriteOnly)) {
        printError(QStringLiteral("%1: %2").arg(options.output, file->errorString()));
        exitCode = ReportExit::OutputFailed;
        return std::nullopt;
    }
    // Taken before the move below, which leaves `file` empty.
    output.saveFile = file.get();
    output.device = std::move(file);
    output.recording = options.input;
    return output;
}

// Draws a progress bar on standard error while it is a terminal and the recording is long.
class ProgressBar {
public:
    // Both conditions are settled once here; when either fails, the object draws nothing and only
    // passes the cancel flag on.
    explicit ProgressBar(qint64 records) : m_shown(isatty(STDERR_FILENO) && records >= ProgressFromRecords) {}
    ~ProgressBar()
    {
        // Overwrites the line with blanks and returns to its start, so the next message begins on
        // a clean line. With 40 marks, two brackets and five characters for the percentage the bar
        // takes 47 columns, and the 48 blanks cover it.
        if (m_shown)
            std::fputs(qUtf8Printable(QLatin1Char('\r') + QString(ProgressBarWidth + 8, QLatin1Char(' '))
                                      + QLatin1Char('\r')),
                       stderr);
    }
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    // The callback captures `this`, so the ProgressBar must outlive the run that uses the returned
    // control.
    RunControl control()
    {
        RunControl control;
        control.cancel = &interrupted;
        if (m_shown) {
            control.progress = [this](qint64 done, qint64 total) {
                // Integer division limits the drawing to one per whole percent: of 20000 records,
                // 199 done still gives 0 and 200 gives 1. A total of 0 counts as finished, which
                // also avoids dividing by it.
                const int percent = total > 0 ? int(done * 100 / total) : 100;
                if (percent == m_percent)
                    return;
                m_percent = percent;
                std::fputs(qUtf8Printable(QLatin1Char('\r') + progressBarText(done, total, ProgressBarWidth)),
                           stderr);
            };
        }
        return control;
    }

private:
    bool m_shown;
    // Starts at a value no percentage takes, so the first call draws even at 0 percent.
    int m_percent = -1;
};

// Prints the message that fits the status and gives its exit code. Read errors name the input,
// write errors the output. Done prints nothing and gives Done, so callers may pass any status
// through.
int runFailed(RunResult::Status status, const QString &error, const ReportOptions &options,
              const ReportOutput &output)
{
    switch (status) {
    case RunResult::Status::Done: break;
    case RunResult::Status::ReadFailed:
        printError(QStringLiteral("%1: %2").arg(options.input, error));
        return ReportExit::InputFailed;
    case RunResult::Status::WriteFailed:
        printError(QStringLiteral("%1: %2").arg(output.name, error));
        return ReportExit::OutputFailed;
    case RunResult::Status::Cancelled:
        // A file still has its old content, since the temporary one was not renamed; standard
        // output or a device may already have received part of the report.
        printError((output.saveFile ? QStringLiteral("interrupted; %1 not written")
                                    : QStringLiteral("interrupted; %1 not written whole"))
                       .arg(output.name));
        return ReportExit::OutputFailed;
    }
    return ReportExit::Done;
}

// The last step of a successful report, to be called once all content is written. Without a save
// file there is nothing to rename and it simply succeeds.
int commit(const ReportOutput &output)
{
    // The name may have come to stand for the recording while the report was written.
    if (output.saveFile && sameFile(output.saveFile->fileName(), output.recording)) {
        // Makes sure the temporary file can no longer be renamed over the recording; it is
        // discarded instead.
        output.saveFile->cancelWriting();
        printError(replacesRecording(output.name));
        return ReportExit::OutputFailed;
    }
    if (output.saveFile && !output.saveFile->commit()) {
        printError(QStringLiteral("%1: %2").arg(output.name, output.saveFile->errorString()));
        return ReportExit::OutputFailed;
    }
    return ReportExit::Done;
}

// `pass` is the pass that peaks and power measure.
std::unique_ptr<RecordSink> exportSink(const ReportOptions &options, QIODevice *device,
                                       RecordingReader &reader, qint64 pass)
{
    // The commands that give no sink end in nullptr, and runExport dereferences the result
    // unchecked. So runReport and main have to branch off those commands beforehand, and a new
    // command needs either a case here or a branch there.
    switch (options.command) {
    case ReportOptions::Command::Csv: return std::make_unique<CsvExport>(device);
    case ReportOptions::Command::RtlPower: return std::make_unique<RtlPowerExport>(device);
    case ReportOptions::Command::Waterfall: {
        WaterfallOptions waterfall;
        waterfall.field = options.level;
        waterfall.from = options.from;
        waterfall.to = options.to;
        waterfall.title = QFileInfo(options.input).fileName();
        return std::make_unique<Waterfall>(device, waterfall);
    }
    case ReportOptions::Command::Occupancy:
        return std::make_unique<OccupancyExport>(device, options.thresholdDbm,
                                                 options.occupancyCsv ? OccupancyExport::Format::Csv
                                                                      : OccupancyExport::Format::Table);
    case ReportOptions::Command::Peaks:
        return std::make_unique<PeakReport>(device, reader, pass, options.level, options.peaks);
    case ReportOptions::Command::Power:
        return std::make_unique<PowerReport>(device, pass, options.level, options.powerSteps,
                                             options.powerGroup);
    case ReportOptions::Command::Help:
    case ReportOptions::Command::Html:
    case ReportOptions::Command::Verify:
    case ReportOptions::Command::Events:
    case ReportOptions::Command::Mask: break;
    }
    return nullptr;
}

// Runs the recording through `sink`, saying its warnings; the output is not committed yet.
int runSink(const ReportOptions &options, RecordingReader &reader, RecordSink &sink,
            const ReportOutput &output)
{
    RunResult run;
    {
        // The inner block ends the bar's life before the warnings are printed, so that its
        // destructor wipes the line first.
        ProgressBar progress(reader.recordCount());
        run = runRecording(reader, {&sink}, progress.control());
    }
    for (const QString &warning : run.warnings)
        printError(QStringLiteral("warning: %1: %2").arg(options.input, warning));
    return runFailed(run.status, run.error, options, output);
}

// On failure it returns without commit, which leaves an existing target file as it was.
int runExport(const ReportOptions &options, RecordingReader &reader, qint64 pass, const ReportOutput &output)
{
    const std::unique_ptr<RecordSink> sink = exportSink(options, output.device.get(), reader, pass);
    if (const int exitCode = runSink(options, reader, *sink, output); exitCode != ReportExit::Done)
        return exitCode;
    return commit(output);
}

// The events kept beside the recording, or with a mask the alarm events worked out now.
int runEvents(const ReportOptions &options, RecordingReader &reader, const std::optional<LimitMask> &mask,
              const ReportOutput &output)
{
    // With a mask the events are worked out from the recording's records; without one the reader
    // goes unused and the kept events file is copied.
    if (mask) {
        AlarmEventsExport alarms(output.device.get(), *mask);
        if (const int exitCode = runSink(options, reader, alarms, output); exitCode != ReportExit::Done)
            return exitCode;
        return commit(output);
    }
    const RunResult run = copyEventsOf(options, output.device.get());
    for (const QString &warning : run.warnings)
        printError(QStringLiteral("warning: %1: %2").arg(options.input, warning));
    if (run.status != RunResult::Status::Done)
        return runFailed(run.status, run.error, options, output);
    return commit(output);
}

int runMask(const ReportOptions &options, RecordingReader &reader, const ReportOutput &output)
{
    // This sink only collects. Nothing reaches the output until the whole recording has been read,
    // as the mask needs the statistics of all passes.
    LevelStatistics statistics;
    if (const int exitCode = runSink(options, reader, statistics, output); exitCode != ReportExit::Done)
        return exitCode;
    QString error;
    if (!writeMaskOf(options, statistics, output.device.get(), &error)) {
        printError(QStringLiteral("%1: %2").arg(output.name, error));
        return ReportExit::OutputFailed;
    }
    return commit(output);
}

int runHtml(const ReportOptions &options, qint64 records, const ReportOutput &output)
{
    // A value above the floor takes precedence: with aboveFloorDb at 10 the threshold is
    // AboveFloor with 10, whatever thresholdDbm holds. The fixed level applies only when none was
    // given.
    const BusyThreshold threshold =
        options.aboveFloorDb ? BusyThreshold{BusyThreshold::Kind::AboveFloor, *options.aboveFloorDb}
                             : BusyThreshold{BusyThreshold::Kind::Fixed, options.thresholdDbm};
    EvidenceResult evidence;
    {
        ProgressBar progress(records);
        evidence = gatherEvidence(options.input, threshold, QStringLiteral(SPECTRUMSCOPE_VERSION),
                                  progress.control());
    }
    // The status tells why there is no report, a cancelled run included.
    if (!evidence.report)
        return runFailed(evidence.status, evidence.error, options, output);
    // The page is built whole in memory and then written in one call, so a failure while gathering
    // leaves the output without any partial page.
    const QByteArray html = htmlReport(*evidence.report, QDateTime::currentDateTimeUtc());
    if (output.device->write(html) != html.size()) {
        printError(QStringLiteral("%1: %2").arg(output.name, output.device->errorString()));
        return ReportExit::OutputFailed;
    }
    return commit(output);
}

// Uses the codes of VerifyExit instead of ReportExit and opens no output file: the verdict goes to
// standard output, and messages about an unusable input to standard error.
int runVerify(const ReportOptions &options)
{
    const QFileInfo recording(options.input);
    if (!recording.isFile()) {
        printError(QStringLiteral("%1: %2").arg(options.input, recording.exists()
                                                                   ? QStringLiteral("not a regular file")
                                                                   : QStringLiteral("no such file")));
        return VerifyExit::NothingToCompare;
    }
    RunControl control;
    control.cancel = &interrupted;
    const Verification verification = verifyRecording(options.input, control);
    // Printed for each outcome, so the reason is there to read also when nothing could be
    // compared.
    std::fputs(qUtf8Printable(verification.sentence + QLatin1Char('\n')), stdout);
    switch (verification.outcome) {
    case Verification::Outcome::AsSaved: return VerifyExit::AsSaved;
    case Verification::Outcome::Differs: return VerifyExit::Differs;
    case Verification::Outcome::NothingToCompare: break;
    }
    return VerifyExit::NothingToCompare;
}

// The order matters: mask, recording and pass are checked before openOutput, which may wait on a
// FIFO for a reader or create a temporary file. A mistake in the input is thus reported without
// touching the output.
int runReport(const ReportOptions &options)
{
    if (options.command == ReportOptions::Command::Verify)
        return runVerify(options);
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
    // Stays 0 for the commands that do not measure a single pass; their sinks are not given it.
    qint64 pass = 0;
    if (options.command == ReportOptions::Command::Peaks
        || options.command == ReportOptions::Command::Power) {
        QString problem;
        bool noPass = false;
        // noPass separates two failures: a recording without a pass to measure is a failed input,
        // while a pass asked for that cannot be used is a bad argument.
        const std::optional<qint64> found =
            passToMeasure(options.pass, reader.recordCount(), &problem, &noPass);
        if (!found) {
            printError(QStringLiteral("%1: %2").arg(options.input, problem));
            return noPass ? ReportExit::InputFailed : ReportExit::BadArguments;
        }
        pass = *found;
    }
    // openOutput changes this only when it fails, and returns nullopt in the same step.
    int exitCode = ReportExit::Done;
    const std::optional<ReportOutput> output = openOutput(options, exitCode);
    if (!output)
        return exitCode;
    if (options.command == ReportOptions::Command::Html)
        return runHtml(options, reader.recordCount(), *output);
    if (options.command == ReportOptions::Command::Events)
        return runEvents(options, reader, mask, *output);
    if (options.command == ReportOptions::Command::Mask)
        return runMask(options, reader, *output);
    return runExport(options, reader, pass, *output);
}

}  // namespace

// Arguments are parsed before any Qt application object exists, because the command decides which
// kind is created and help needs none.
int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const ParsedArguments parsed = parseReportArguments(arguments);
    if (!parsed.options) {
        // The exit code 2 used here has the same value as VerifyExit::NothingToCompare, so this
        // one return serves verify as well.
        printError(parsed.error);
        std::fputs("Try 'spectrumscope-report --help'.\n", stderr);
        return ReportExit::BadArguments;
    }
    if (parsed.options->command == ReportOptions::Command::Help) {
        std::fputs(qUtf8Printable(reportUsage()), stdout);
        // Standard output may be buffered, so a failed write, for instance on a full disk, can
        // first show in the flush.
        return std::fflush(stdout) == 0 ? ReportExit::Done : ReportExit::OutputFailed;
    }

    // An interrupted report discards its temporary file instead of leaving it behind.
    installTerminationHandler();

    // Installed before the application object is created, since its constructor can already emit
    // the notes that are to be dropped.
    qInstallMessageHandler(keepSeriousMessages);
    // Only the pictures draw text, and they need no display for that.
    std::unique_ptr<QCoreApplication> application;
    if (parsed.options->command == ReportOptions::Command::Waterfall
        || parsed.options->command == ReportOptions::Command::Html) {
        // QGuiApplication picks its platform plugin while being constructed, so the variable must
        // be set before that. A value already in the environment is kept.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The application object outlives the whole report, as it is destroyed only after runReport
    // has returned.
    return runReport(*parsed.options);
}
