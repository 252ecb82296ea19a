/*
 * Runs a ScanEngine for an unattended recording: it settles port and options, takes the data
 * directory, starts the engine, and follows the engine's signals to log, count passes and decide
 * when to end. m_faultEnd and m_stopReason carry why a scan ends, m_finishing that no further scan
 * is wanted, m_finished that the recorder is done. A scan's end is handled in two halves:
 * onScanEnded logs it, and afterScanEnded, queued on the event loop, sorts its passes into saved,
 * waiting and lost. Once recording has begun, endings go through shutDownAndFinish, which reports
 * the tally and emits finished.
 */
#include "Recorder.h"

#include "RecorderLog.h"
#include "engine/ScanEngine.h"
#include "model/Bands.h"
#include "model/LinkWaits.h"
#include "radio/PortProbe.h"
#include "radio/SerialDevices.h"
#include "settings/SettingsCatalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>

namespace {

constexpr int ProgressBarWidth = 32;
// A timer's interval is a 32-bit number of milliseconds: a long duration
// is waited for an hour at a time.
constexpr qint64 LongestWaitMs = qint64{3600} * 1000;
// Both the reason shown in the log and the value onScanEnded compares with to word the
// reconnecting, so the two uses must share this constant.
const QString DeviceGone = QStringLiteral("the device went away");

// "2024-05-01 12:00:00 (UTC+02:00)": the time the recording's passes are
// stamped with, and where on earth that time is.
QString localTimeWithOffset(const QDateTime &time)
{
    // The sign is written separately and the rest worked out from the absolute value. An offset of
    // -12600 s is 210 minutes and gives "UTC-03:30".
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return QStringLiteral("%1 (UTC%2%3:%4)")
        .arg(time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Frequencies are whole tenths of a MHz: 8958 becomes "895.8".
QString mhzText(int tenths)
{
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

QString passesText(qint64 passes)
{
    return passes == 1 ? QStringLiteral("1 pass") : QStringLiteral("%1 passes").arg(passes);
}

QString speedText(int choice)
{
    return QString::number(lineSpeedForSpeed(std::clamp(choice, 1, 4)));
}

}  // namespace

Recorder::Recorder(const RecorderArguments &arguments, const std::optional<QByteArray> &password,
                   const QString &dataDirectory, RecorderLog &log, double timeScale, QObject *parent)
    : QObject(parent), m_log(log), m_time(timeScale), m_profile(arguments.profilePath.value_or(QString())),
      m_passCountTimer(m_time.createTimer(this, QStringLiteral("passCountLog"), PassCountLogMs)),
      m_progressTimer(new QTimer(this)), m_deadlineTimer(new QTimer(this)),
      m_recordingRetryTimer(m_time.createTimer(this, QStringLiteral("recordingRetry"), RecordingRetryMs)),
      m_dataDirectoryRetryTimer(
          m_time.createTimer(this, QStringLiteral("dataDirectoryRetry"), DataDirectoryRetryMs))
{
    // Another program's settings: read, never written.
    m_profile.setReadOnly(true);
    // The callback ignores the port number it is handed and answers with devicePath(), so a path
    // from the command line takes precedence over the port.
    m_engine = new ScanEngine(
        m_profile, m_options, dataDirectory, m_time, [this](int) { return devicePath(); }, this);
    // Needs m_engine, whose link it hands to the settings catalogue and whose port it chooses, so
    // the engine has to exist by now.
    applySettings(arguments);
    if (password)
        m_engine->setRadioPassword(*password);
    m_engine->setSiteOverrides(arguments.site);
    m_passLimit = arguments.passes;
    // The clock starts here and not at start(), so time spent waiting for the data directory
    // counts towards the duration. It runs in real time, unlike the timers made by m_time.
    if (arguments.durationSeconds)
        m_deadline = QDeadlineTimer(*arguments.durationSeconds * 1000);

    m_progressTimer->setInterval(ProgressMs);
    m_deadlineTimer->setSingleShot(true);
    m_recordingRetryTimer->setSingleShot(true);
    // onPassCompleted looks after the lock file too. This timer covers the times when no pass
    // completes, such as a radio that is off.
    connect(m_passCountTimer, &QTimer::timeout, this, [this] {
        keepDataDirectoryLockFile();
        logPassCount();
    });
    connect(m_progressTimer, &QTimer::timeout, this, &Recorder::showProgress);
    connect(m_deadlineTimer, &QTimer::timeout, this, &Recorder::armDeadline);
    connect(m_recordingRetryTimer, &QTimer::timeout, this, [this] {
        m_recordingBroken = false;
        resumeScanning();
    });
    m_dataDirectoryRetryTimer->setSingleShot(true);
    connect(m_dataDirectoryRetryTimer, &QTimer::timeout, this, [this] {
        // start() has returned by now, so a refusal can no longer be its result and is reported
        // through finished instead.
        if (const std::optional<int> refused = takeDataDirectory()) {
            m_finished = true;
            emit finished(*refused);
        }
    });
    connectLog();
}

Recorder::~Recorder() = default;

// The profile is applied first and the arguments after it, so that what was given on the command
// line wins. Settings not given keep the profile's value or the default of Options.
void Recorder::applySettings(const RecorderArguments &arguments)
{
    if (arguments.profilePath) {
        SettingsCatalogue catalogue(m_profile, m_options, m_engine->link());
        catalogue.loadSettings(QString());
        m_options.setSpeedChoice(storedSpeedChoice(m_profile));
        if (const std::optional<int> stored = storedPort(m_profile); stored && *stored <= SerialPortCount)
            m_port = *stored;
    }
    if (arguments.devicePath) {
        m_devicePath = arguments.devicePath;
        m_engine->setDeviceNamedIn(DeviceNamedIn::CommandLine);
        // A device given by path has no port number. Any value but 0 will do, since setupProblem
        // takes 0 for no device and devicePath() does not look at the port when a path is set.
        m_port = 1;
    } else if (arguments.port) {
        m_port = *arguments.port;
    }
    m_engine->choosePort(m_port);

    if (arguments.speedChoice)
        m_options.setSpeedChoice(*arguments.speedChoice);
    if (arguments.lowerFrequencyChoice)
        m_options.setLowerFrequencyChoice(*arguments.lowerFrequencyChoice);
    if (arguments.upperFrequencyChoice)
        m_options.setUpperFrequencyChoice(*arguments.upperFrequencyChoice);
    if (arguments.attenuation)
        m_options.setAttenuation(*arguments.attenuation);
    // The array holds the low bands first and the channel groups behind them, hence the offset of
    // LowBandCount in the second loop.
    if (arguments.groups) {
        for (int band = 0; band < Options::LowBandCount; ++band)
            m_options.setLowBandSelected(band, (*arguments.groups)[size_t(band)]);
        for (int group = 0; group < Options::GroupCount; ++group)
            m_options.setGroupSelected(group, (*arguments.groups)[size_t(Options::LowBandCount + group)]);
    }
    // Set after the profile is loaded, so that its own choice cannot stand. When to stop is
    // decided in this class, by the pass limit, the duration or a signal.
    m_options.setRunForever(true);
}

QString Recorder::devicePath() const
{
    return m_devicePath ? *m_devicePath : serialDevicePath(m_profile, m_port);
}

// An empty string means that recording can start. The checks stop at the first problem, and a
// single measurable channel group is enough to pass the last one.
QString Recorder::setupProblem() const
{
    if (m_port == 0)
        return QStringLiteral(
            "no device to record from: give --device PATH, or a profile whose Port names one");
    if (QString problem = m_engine->passwordProblem(); !problem.isEmpty())
        return problem;
    for (const Band::ChannelGroup &group : Band::ChannelGroups)
        if (m_options.measures(group))
            return {};
    return QStringLiteral(
               "no channel group of --groups lies between %1 and %2 MHz: nothing would be measured")
        .arg(mhzText(m_options.freqLowTenths()), mhzText(m_options.freqHighTenths()));
}

QString Recorder::settingsSummary() const
{
    QStringList groups;
    for (const Band::ChannelGroup &group : Band::ChannelGroups)
        if (m_options.measures(group))
            groups.append(QString::fromLatin1(group.name).remove(QLatin1Char(' ')));
    return QStringLiteral("%1 at %2 bit/s, %3-%4 MHz, groups %5, attenuation %6 dB")
        .arg(devicePath(), speedText(m_options.speedChoice()), mhzText(m_options.freqLowTenths()),
             mhzText(m_options.freqHighTenths()), groups.join(QLatin1Char(',')))
        .arg(m_options.attenuation());
}

void Recorder::connectLog()
{
    const ScanEngine *engine = m_engine;

    // A radio that stays off is said once, not at every attempt.
    connect(engine, &ScanEngine::attemptStarted, this, [this] {
        // m_loginsUnanswered is set by the first unanswered login and cleared by a login or a port
        // failure. While it is set, both this line and the error below are held back.
        if (!m_loginsUnanswered)
            m_log.info(QStringLiteral("connected to %1 at %2 bit/s; waking the radio")
                           .arg(devicePath(), speedText(m_options.speedChoice())));
    });
    connect(engine, &ScanEngine::loginUnanswered, this, [this] {
        if (!m_loginsUnanswered)
            m_log.error(QStringLiteral("no radio answered on %1: is it on, is its cable in, and is its line "
                                       "speed %2 bit/s? Trying again every %3 s")
                            .arg(devicePath(), speedText(m_options.speedChoice()))
                            .arg(LinkWaits::ForeverRetryMs / 1000));
        m_loginsUnanswered = true;
    });
    // Said before the scan that the login starts.
    connect(engine, &ScanEngine::loggedIn, this, [this] {
        m_loginsUnanswered = false;
        m_log.info(QStringLiteral("logged in"));
    });
    // Only the first failure of an outage is reported.
    connect(engine, &ScanEngine::portFailed, this, [this](const QString &reason, bool reported) {
        m_loginsUnanswered = false;
        if (reported)
            m_log.error(QStringLiteral("%1 Trying again every %2 s.")
                            .arg(reason)
                            .arg(LinkWaits::ConnectionWatchdogMs / 1000));
    });
    // A profile mended while the recorder runs is read at the next attempt.
    connect(engine, &ScanEngine::passwordRefused, this, [this](const QString &reason, bool reported) {
        if (reported)
            m_log.error(QStringLiteral("%1 Trying again every %2 s.")
                            .arg(reason)
                            .arg(LinkWaits::ConnectionWatchdogMs / 1000));
    });
    connect(engine, &ScanEngine::firstReadingUnanswered, this, [this](const QString &text, bool newOutage) {
        // Remembered until the scan ends, when onScanEnded adds the hint about the password to its
        // line.
        m_firstReadingUnanswered = true;
        if (newOutage)
            m_log.error(text);
    });
    // The device going is said unless the scan had already lost its link.
    connect(engine, &ScanEngine::linkLost, this, [this](LinkLoss cause) {
        // Notes the cause for onScanEnded to log. A device that goes after another fault does not
        // replace that fault, which is the more telling of the two.
        switch (cause) {
        case LinkLoss::NoReply:
        case LinkLoss::LoginRefused:
            m_faultEnd = QStringLiteral("no reply within %1 s").arg(LinkWaits::ReplyTimeoutMs / 1000);
            break;
        case LinkLoss::Closed: m_faultEnd = QStringLiteral("the radio left its setup mode (CLOSED)"); break;
        case LinkLoss::DeviceGone:
            if (m_faultEnd.isEmpty())
                m_faultEnd = DeviceGone;
            break;
        }
    });
    connect(engine, &ScanEngine::readingTaken, this, [this](int step) { m_lastStep = step; });

    connect(engine, &ScanEngine::scanStarted, this, &Recorder::onScanStarted);
    connect(engine, &ScanEngine::passCompleted, this, &Recorder::onPassCompleted);
    connect(engine, &ScanEngine::scanEnded, this, &Recorder::onScanEnded);
    connect(engine, &ScanEngine::recordingSaved, this, [this](const QString &path, qint64 passes) {
        // m_passesSaved covers the whole run. The count for this scan is what settleScan subtracts
        // to find out how many passes were lost.
        m_passesSavedInScan = passes;
        m_passesSaved += passes;
        m_log.info(QStringLiteral("saved %1, %2").arg(QFileInfo(path).fileName(), passesText(passes)));
    });
    connect(engine, &ScanEngine::fileProblem, this, &Recorder::onFileProblem);
    // The recording and the scan go on without what could not be written beside them.
    connect(engine, &ScanEngine::sidecarProblem, this,
            [this](const QString &detail) { m_log.error(detail); });
    connect(engine, &ScanEngine::nothingMeasurable, this, [this] {
        m_log.error(QStringLiteral("no step of the band can be measured"));
        // Shutting down waits for the event loop, so that the engine is not shut down from inside
        // its own signal.
        QTimer::singleShot(0, this, [this] { shutDownAndFinish(RecorderExit::Failed); });
    });
}

// Returns an exit code when the directory is refused at once. Nothing means either that recording
// has begun or that the lock is still being tried for, in which case a later refusal arrives
// through finished.
std::optional<int> Recorder::start()
{
    m_dataDirectoryDeadline = QDeadlineTimer(m_time.scaled(DataDirectoryWaitMs));
    return takeDataDirectory();
}

// Another program's lock is tried again until the wait is over: a window
// holds it only for a moment as it starts.
std::optional<int> Recorder::takeDataDirectory()
{
    const ScanRecording &recording = m_engine->recording();
    QString reason;
    switch (m_engine->holdDataDirectory(&reason)) {
    case DataDirectoryLock::Status::Held: break;
    case DataDirectoryLock::Status::HeldElsewhere:
        // The timer calls this method again. Since the deadline is set once in start(), repeated
        // tries do not prolong the wait.
        if (!m_dataDirectoryDeadline.hasExpired()) {
            m_dataDirectoryRetryTimer->start();
            return std::nullopt;
        }
        m_log.error(reason
                    + QStringLiteral(" (still after %1 s): nothing of it is touched, and this recorder ends")
                          .arg(DataDirectoryWaitMs / 1000));
        return RecorderExit::DataDirectoryHeld;
    case DataDirectoryLock::Status::Unsupported:
    case DataDirectoryLock::Status::Unavailable:
        m_log.error(QStringLiteral("cannot record into %1: %2")
                        .arg(QDir::toNativeSeparators(recording.dataDirectory()), reason));
        return RecorderExit::BadArguments;
    }
    // Done while the directory is held and before the engine starts, so passes left by an earlier
    // run are put away before a new scan can record.
    if (const QString kept = m_engine->keepLeftoverAtStartUp(); !kept.isEmpty())
        m_log.info(QStringLiteral("kept the passes left in lastScan.dat as %1").arg(kept));
    m_log.info(QStringLiteral("recording into %1 from %2")
                   .arg(QDir::toNativeSeparators(recording.dataDirectory()), settingsSummary()));

    m_passCountTimer->start();
    if (m_log.showsProgress())
        m_progressTimer->start();
    armDeadline();
    // armDeadline may already have finished the recorder, if the duration ran out while waiting
    // for the directory. The engine must not start then.
    if (!m_finished)
        m_engine->start();
    return std::nullopt;
}

// The deadline is waited for an hour at a time, then once more for the rest.
void Recorder::armDeadline()
{
    if (!m_deadline)
        return;
    // The timer comes back here each time it fires. With 9000 s left it waits 3600 s, 3600 s and
    // 1800 s, then finds nothing remaining and ends the recording.
    const qint64 remaining = m_deadline->remainingTime();
    if (remaining > 0) {
        m_deadlineTimer->start(int(std::min(remaining, LongestWaitMs)));
        return;
    }
    finishAtPassEnd(QStringLiteral("the duration is over"));
}

void Recorder::onScanStarted(const ScanStart &start)
{
    // The reasons belong to the scan before. If they stayed, onScanEnded would give them for this
    // scan as well.
    m_faultEnd.clear();
    m_stopReason.clear();
    // The passes a failed save left in the working file are kept under
    // their dated name before a new scan may start.
    m_passesSaved += std::exchange(m_passesWaiting, 0);
    // From here on the working file's passes count as this scan's own, and settleScan may run once
    // more.
    m_scanSettled = false;
    m_passesInScan = 0;
    m_passesSavedInScan = 0;
    m_lastStep = 0;
    m_log.info(QStringLiteral("scan started at %1, recording into %2")
                   .arg(localTimeWithOffset(start.startedAt),
                        QFileInfo(m_engine->recording().workingPath()).fileName()));
    // A scan that records nothing ends after its first pass, and a new
    // one tries the disk again.
    m_recordingBroken = start.workingPath.isEmpty();
    // A broken recording comes first, as its scan has to stop whatever the limit says. With a
    // limit of 1 the first pass is already the last (0 + 1 >= 1), so the stop is asked for before
    // any pass completes.
    if (m_recordingBroken)
        stopAfterThisPass(QStringLiteral("the recording cannot be written"));
    else if (m_passLimit && m_passesCompleted + 1 >= *m_passLimit)
        stopAfterThisPass(QStringLiteral("the last of %1").arg(passesText(*m_passLimit)));
}

void Recorder::onPassCompleted()
{
    ++m_passesCompleted;
    ++m_passesInScan;
    keepDataDirectoryLockFile();
    // A scan that is no longer active has nothing left to stop; afterScanEnded checks the limit
    // again once it is settled.
    if (!m_engine->scan().active())
        return;
    // Asked one pass ahead: with a limit of 10, completing the ninth makes the tenth the last. If
    // the link is lost during the tenth, onScanStarted asks again for the next scan.
    if (m_passLimit && m_passesCompleted + 1 == *m_passLimit)
        stopAfterThisPass(QStringLiteral("the last of %1").arg(passesText(*m_passLimit)));
}

// A lock file deleted by hand would let another program in: it is made
// again at once, and said, as is a new one that another program holds.
void Recorder::keepDataDirectoryLockFile()
{
    const ScanRecording &recording = m_engine->recording();
    QString reason;
    const DataDirectoryLock::LockFile kept = m_engine->keepDataDirectoryLockFile(&reason);
    // Forgetting the old problem lets the same one be logged again should it return later.
    if (kept == DataDirectoryLock::LockFile::Intact) {
        m_lockFileProblem.clear();
        return;
    }
    const QString lockFile =
        QDir::toNativeSeparators(QDir(recording.dataDirectory()).filePath(DataDirectoryLock::FileName));
    // Stays empty when the file was made again, which clears the remembered problem at the end of
    // this method.
    QString problem;
    if (kept == DataDirectoryLock::LockFile::Remade) {
        m_log.error(
            QStringLiteral("the data directory's lock file %1 was deleted while this recorder held the "
                           "directory; made it again")
                .arg(lockFile));
    } else {
        problem =
            QStringLiteral("the data directory's lock file %1 was deleted or replaced while this recorder "
                           "held the directory, and cannot be held again: %2")
                .arg(lockFile, reason);
        // This method runs after each pass and on a timer, so a problem that lasts is logged only
        // when its text changes.
        if (problem != m_lockFileProblem)
            m_log.error(problem);
    }
    m_lockFileProblem = problem;
}

// The first reason to stop stands: once a stop has been requested, later calls change neither the
// scan nor m_stopReason.
void Recorder::stopAfterThisPass(const QString &why)
{
    if (!m_engine->scan().active() || m_engine->scan().stopRequested())
        return;
    m_stopReason = why;
    m_engine->stopAfterPass();
}

void Recorder::onScanEnded()
{
    // Only the device going ends a scan before anyone here hears why.
    if (m_faultEnd.isEmpty() && m_stopReason.isEmpty())
        m_faultEnd = DeviceGone;
    // A fault outranks a stop that was asked for, since it is what really cut the scan short.
    const QString why = !m_faultEnd.isEmpty() ? m_faultEnd : m_stopReason;
    QString line = QStringLiteral("scan ended: %1, %2").arg(why, passesText(m_passesInScan));
    if (std::exchange(m_firstReadingUnanswered, false))
        line += QStringLiteral(
            " (a radio that did not take the password answers no reading: see --password-file)");
    // Reconnecting is announced after a fault only, and not when the recorder is about to end.
    const bool reconnecting = !m_faultEnd.isEmpty() && !m_finishing && !m_finished;
    if (reconnecting)
        line += m_faultEnd == DeviceGone
                    ? QStringLiteral("; reconnecting once it is back")
                    : QStringLiteral("; reconnecting in %1 s").arg(LinkWaits::ReconnectMs / 1000);
    m_log.info(line);
    // A problem with the disk is said again once a scan has recorded
    // without one.
    if (!std::exchange(m_fileProblemInScan, false) && m_passesInScan > 0)
        m_lastFileProblem.clear();
    // The scan is saved once the handler that ended it is done; only then
    // may anything else happen.
    QTimer::singleShot(0, this, &Recorder::afterScanEnded);
}

void Recorder::afterScanEnded()
{
    // This call was queued, so by now the recorder may have finished or a new scan may be running,
    // whose counters must not be settled here.
    if (m_finished || m_engine->scan().active())
        return;
    settleScan();
    const bool ownStop = m_faultEnd.isEmpty();
    // m_finishing is tested beside the limit because a duration that ran out waits for the scan to
    // end here.
    if (m_finishing || (m_passLimit && m_passesCompleted >= *m_passLimit)) {
        shutDownAndFinish(RecorderExit::Done);
        return;
    }
    // A scan the engine ended reconnects by itself, and one ended for a
    // new recording goes on with it.
    if (ownStop && m_recordingBroken) {
        m_log.info(QStringLiteral("trying the recording again in %1 s").arg(RecordingRetryMs / 1000));
        m_recordingRetryTimer->start();
    }
}

void Recorder::resumeScanning()
{
    // The engine is asked last, and only if no scan runs and the recorder goes on. If it cannot
    // scan on the open link now, another wait begins.
    if (!m_finished && !m_engine->scan().active() && !m_engine->scanOnOpenLink())
        m_recordingRetryTimer->start();
}

void Recorder::onFileProblem(const QString &detail)
{
    // The first problem of a scan is kept as the likely cause, and settleScan takes it as the
    // reason if passes were lost.
    if (m_scanProblem.isEmpty())
        m_scanProblem = detail;
    // The same problem again and again is said once.
    if (detail != m_lastFileProblem)
        m_log.error(detail);
    m_lastFileProblem = detail;
    m_fileProblemInScan = true;
    // Problems that come up after the recorder has finished are still logged above, but there is
    // no scan left to stop.
    if (m_finished)
        return;
    // A scan whose passes no longer reach the disk is ended, and a new one
    // tries again.
    if (m_engine->scan().active()) {
        m_recordingBroken = true;
        stopAfterThisPass(QStringLiteral("the recording cannot be written"));
    }
}

void Recorder::startNewRecording()
{
    if (m_finished || m_finishing)
        return;
    if (!m_engine->scan().active()) {
        m_log.info(QStringLiteral("SIGHUP: no scan runs now; the next one starts a new recording anyway"));
        return;
    }
    m_log.info(QStringLiteral("SIGHUP: saving at the end of this pass, then a new recording"));
    // If the scan was already stopping for another reason, that reason stays in the log line.
    if (!m_engine->scan().stopRequested())
        m_stopReason = QStringLiteral("a new recording was asked for");
    m_engine->newRecording();
}

void Recorder::finishAtPassEnd(const QString &why)
{
    if (m_finished || m_finishing)
        return;
    // With this set, afterScanEnded shuts down once the running scan has ended, and neither the
    // duration nor a new recording can step in.
    m_finishing = true;
    if (!m_engine->scan().active()) {
        m_log.info(why);
        shutDownAndFinish(RecorderExit::Done);
        return;
    }
    m_log.info(why + QStringLiteral(": ending at the end of this pass"));
    // Replaces an earlier stop reason, unlike stopAfterThisPass, as the recorder ending matters
    // more than why this scan would have stopped.
    m_stopReason = why;
    m_engine->stopAfterPass();
}

void Recorder::terminate(const QString &why)
{
    // Only m_finished is tested, not m_finishing, so a recorder waiting for the end of its pass
    // can still be ended at once.
    if (m_finished)
        return;
    m_log.info(
        why
        + (m_engine->scan().active() ? QStringLiteral(": ending the scan now") : QStringLiteral(": ending")));
    // Set before the scan is ended, so that onScanEnded does not promise to reconnect if it runs
    // on the way.
    m_finishing = true;
    m_stopReason = why;
    m_engine->endScanNow();
    shutDownAndFinish(RecorderExit::Done);
}

qint64 Recorder::passesInWorkingFile() const
{
    const ScanRecording &recording = m_engine->recording();
    return recording.isWorking() && recording.isOpenAs(recording.workingPath()) ? recording.recordCount() : 0;
}

// On disk: those of the running scan only while the data directory still has
// its working file.
qint64 Recorder::passesRecorded() const
{
    // Once the scan is settled, its passes in the working file are part of m_passesWaiting.
    // Counting the file as well would count them twice.
    return m_passesSaved + m_passesWaiting + (m_scanSettled ? 0 : passesInWorkingFile());
}

// Once the scan's save is done: its passes are saved, waiting in the working
// file, or lost.
void Recorder::settleScan()
{
    // Both afterScanEnded and shutDownAndFinish call this, and the flag keeps a scan from being
    // added to the totals twice.
    if (std::exchange(m_scanSettled, true))
        return;
    // Taken even if nothing turns out to be lost, so that the next scan does not inherit this
    // problem.
    const QString problem = std::exchange(m_scanProblem, QString());
    const qint64 waiting = passesInWorkingFile();
    m_passesWaiting += waiting;
    // With 12 passes completed, 10 saved and none waiting in the working file, 2 are lost.
    const qint64 lost = m_passesInScan - m_passesSavedInScan - waiting;
    if (lost <= 0)
        return;
    m_passesLost += lost;
    // The first loss names the cause; later ones mostly follow from it.
    if (m_lossReason.isEmpty())
        m_lossReason = problem;
}

void Recorder::shutDownAndFinish(int exitCode)
{
    if (m_finished)
        return;
    // Set before anything else, so that handlers reached during the shutdown start nothing new and
    // a second call returns at once.
    m_finished = true;
    m_passCountTimer->stop();
    m_progressTimer->stop();
    m_deadlineTimer->stop();
    m_recordingRetryTimer->stop();
    m_dataDirectoryRetryTimer->stop();
    // Settled before the engine shuts down, because the count of waiting passes is read from the
    // engine's open recording.
    settleScan();
    m_engine->shutdown();
    const QString stopped = QStringLiteral("stopped after %1").arg(passesText(m_passesCompleted));
    if (m_passesWaiting == 0 && m_passesLost == 0) {
        m_log.info(stopped);
        emit finished(exitCode);
        return;
    }
    QStringList unsaved;
    if (m_passesWaiting > 0)
        unsaved.append(QStringLiteral("%1 in %2, which the next start keeps under its dated name")
                           .arg(passesText(m_passesWaiting),
                                QDir::toNativeSeparators(m_engine->recording().workingPath())));
    if (m_passesLost > 0)
        unsaved.append(m_lossReason.isEmpty()
                           ? QStringLiteral("%1 lost").arg(passesText(m_passesLost))
                           : QStringLiteral("%1 lost: %2").arg(passesText(m_passesLost), m_lossReason));
    m_log.error(QStringLiteral("%1, %2 of them not saved: %3")
                    .arg(stopped)
                    .arg(m_passesWaiting + m_passesLost)
                    .arg(unsaved.join(QStringLiteral("; "))));
    // A normal end turns into a failure when passes were not saved, so that the exit code tells it
    // too. An exit code that already names a failure is kept.
    emit finished(exitCode == RecorderExit::Done ? RecorderExit::Failed : exitCode);
}

void Recorder::logPassCount()
{
    // No line is written while the count stands still, for instance while the radio is off.
    if (m_passesCompleted == m_passesLogged)
        return;
    m_passesLogged = m_passesCompleted;
    const qint64 inScan = m_scanSettled ? 0 : passesInWorkingFile();
    // For a scan still running, passes that were completed but are not in the working file count
    // as lost. Once it is settled, m_passesLost already includes them.
    const qint64 lost = m_passesLost + (m_scanSettled ? 0 : m_passesInScan - inScan);
    QString line =
        QStringLiteral("%1 recorded, %2 in this scan").arg(passesText(passesRecorded())).arg(inScan);
    if (lost > 0)
        line += QStringLiteral(", %1 lost").arg(lost);
    m_log.info(line);
}

void Recorder::showProgress()
{
    const ScanStatus &scan = m_engine->scan();
    // While it connects, the banner says how far it has come.
    QString text = m_engine->link().state() == LinkState::Connecting
                       ? m_engine->banner().text()
                       : QStringLiteral("waiting to connect again");
    if (scan.active()) {
        // The bar spans the steps between the limits, which a pass measures.
        const int first = channelIndexOf(m_options.freqLowTenths());
        const int last = channelIndexOf(m_options.freqHighTenths());
        // The product is formed before the division, which would otherwise round down to 0 until
        // the last step. With 192 steps and the 96th just read, 96 * 32 / 192 fills 16 of the 32
        // places. The clamp covers the start of a scan, when m_lastStep is 0 and may lie below the
        // first step.
        const int done =
            std::clamp(m_lastStep - first + 1, 0, last - first + 1) * ProgressBarWidth / (last - first + 1);
        text = QStringLiteral("pass %1 [%2%3] %4 MHz, %5 recorded")
                   .arg(scan.passCount())
                   .arg(QString(done, QLatin1Char('#')), QString(ProgressBarWidth - done, QLatin1Char('.')),
                        mhzText(tenthsOf(m_lastStep)), passesText(passesRecorded()));
    }
    // An unchanged text is not sent to the log again.
    if (text != std::exchange(m_progressShown, text))
        m_log.progress(text);
}
