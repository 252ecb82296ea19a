/*
 * Runs a scan from start to end: it opens the working recording, passes readings to the
 * accumulator, turns each finished pass into a record and, at the end, saves the recording or
 * offers to. Requests to the link and the radio cycle go out as signals; the state others see
 * lives in ScanStatus. A finished pass waits in m_pendingPass until writePendingPass() stores and
 * announces it, and the paths that end a scan flush it first. Two single-shot timers delay the end
 * after a link fault and the reconnection that follows, and setDecisionPending() holds both new
 * scans and reconnections back.
 */
#include "ScanController.h"

#include "RecordingFiles.h"
#include "ScanRecording.h"
#include "model/Options.h"
#include "model/PassAccumulator.h"
#include "model/ScanStatus.h"
#include "model/StatusCaptions.h"
#include "platform/Formats.h"
#include "platform/ProgramTime.h"

#include <QDir>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace {

const QString StartedPrefix = QStringLiteral("Started: ");
constexpr int ElapsedEverySteps = 10;

}  // namespace

ScanController::ScanController(ScanStatus &scan, const Options &options, StatusCaptions &captions,
                               PassAccumulator &readings, ScanRecording &recording, const ProgramTime &time,
                               QObject *parent)
    : QObject(parent), m_scan(scan), m_options(options), m_captions(captions), m_readings(readings),
      m_recording(recording), m_endTimer(time.createTimer(this, QStringLiteral("scanEndWait"), EndWaitMs)),
      m_reconnectTimer(time.createTimer(this, QStringLiteral("reconnectWait"), ReconnectWaitMs))
{
    m_endTimer->setSingleShot(true);
    m_reconnectTimer->setSingleShot(true);
    connect(m_endTimer, &QTimer::timeout, this, &ScanController::finishLinkFaultEnd);
    connect(m_reconnectTimer, &QTimer::timeout, this, &ScanController::onReconnectDue);
}

void ScanController::startScan()
{
    // No two things own the recording at once.
    if (m_scan.active() || m_decisionPending)
        return;
    // A wait left from the last scan must not run out during this one: the end timer would end the
    // new scan.
    m_endTimer->stop();
    m_reconnectTimer->stop();
    const QDateTime startedAt = QDateTime::currentDateTime();
    m_scanSaveName = RecordingFiles::proposedSaveName(startedAt, m_options.attenuation());
    QString problem;
    ScanRecording::Leftover leftover;
    const ScanRecording::StartResult started = m_recording.startWorking(&problem, &leftover);
    m_scan.setRecordingOpen(m_recording.isOpen());
    reportSidecarProblem();
    if (!leftover.keptAs.isEmpty())
        emit leftoverKept(leftover.keptAs);
    if (leftover.deleted)
        emit workingFileDiscarded(m_recording.workingPath());
    // Only Refused prevents the scan. Any other result that is not Recording is reported and the
    // scan goes on; writePendingPass() then stores passes only if a working recording is open.
    if (started != ScanRecording::StartResult::Recording)
        emit fileProblem(problem);
    if (started == ScanRecording::StartResult::Refused) {
        // The link is given back, so "Run Forever" tries again later.
        emit linkReleased();
        emit connectionAllowed();
        return;
    }

    m_scan.setPassCount(1);
    m_scan.setStartedAt(startedAt);
    m_sinceStart.start();
    m_readings.resetForScan(m_options.lowerLevelLimit());
    m_writeFailureReported = false;

    const QString startedText = formatCaptionTime(startedAt);
    m_captions.setTone(StatusCaptions::PassCount, StatusCaptions::Tone::Live);
    m_captions.setText(StatusCaptions::PassCount, QStringLiteral("Count: 0"));
    m_captions.setTone(StatusCaptions::Status, StatusCaptions::Tone::Live);
    m_captions.setText(StatusCaptions::Status, StartedPrefix + startedText);
    m_captions.setTone(StatusCaptions::ShownPassTime, StatusCaptions::Tone::Live);
    m_captions.setText(StatusCaptions::ShownPassTime, startedText);
    m_captions.setTone(StatusCaptions::Elapsed, StatusCaptions::Tone::Live);

    // Cleared before the scan becomes active, since a request left standing would end it at its
    // first completed pass.
    m_scan.setStopRequested(false);
    m_scan.setActive(true);
    emit scanStarted();
    emit cycleStartRequested();
}

void ScanController::stopAfterPass()
{
    // Nothing stops here: completePass() reads the flag once the pass under way is finished.
    m_scan.setStopRequested(true);
    emit stoppingAfterPass();
}

void ScanController::endAtOnce()
{
    // The timers and the held reconnection are dropped even when no scan is active, because a
    // reconnection may be waiting after a scan that has already ended.
    m_endTimer->stop();
    m_reconnectTimer->stop();
    m_reconnectWaiting = false;
    if (!m_scan.active())
        return;
    m_scan.setActive(false);
    endScan(ScanEnding::EndedAtOnce);
}

void ScanController::onConnectionStarted()
{
    // Counting restarts at 0, and writePendingPass() stores only passes numbered 1 and up: a pass
    // completed under number 0 is announced but not recorded, and the one after it is number 1.
    m_scan.setPassCount(0);
}

void ScanController::onReadingArrived(int step, int levelDbm)
{
    const std::optional<int> magnitude = m_readings.takeReading(step, levelDbm, m_options.attenuation());
    if (!magnitude)
        return;
    emit readingTaken(step, *magnitude);
    // The elapsed time moves on with the live plot, every tenth step.
    if (m_scan.active() && step > 0 && step % ElapsedEverySteps == 0 && m_scan.showingNewestPass()
        && !m_options.paused())
        showElapsed();
}

void ScanController::onReadingUnusable(int step)
{
    m_readings.markNotMeasured(step, PassLevels::NoReading);
}

void ScanController::onStepSkipped(int step, uint8_t code, bool insideLimits)
{
    m_readings.markNotMeasured(step, code);
    emit stepNotMeasured(step, code, insideLimits);
}

void ScanController::showElapsed()
{
    // Whole seconds, rounded down: 1999 ms shows as 1 second.
    const qint64 seconds = m_sinceStart.elapsed() / 1000;
    m_captions.setText(StatusCaptions::Elapsed,
                       QStringLiteral("Elapsed: ") + formatElapsed(static_cast<double>(seconds)));
}

void ScanController::completePass()
{
    const PassLevels levels = m_readings.takePass();
    CompletedPass pass;
    pass.number = m_scan.passCount();
    pass.startedAt = m_scan.passStartedAt();
    pass.record.PassNumber = pass.number;
    pass.record.Attenuation = m_options.attenuation();
    pass.record.PassTime = formatCaptionTime(pass.startedAt).toLatin1();
    pass.record.LastLevels = levels.last;
    pass.record.AverageLevels = levels.average;
    pass.record.PeakLevels = levels.peak;
    // There is room for one waiting pass. If the timer has not yet written the previous one, it
    // goes out now, so it is neither overwritten nor stored out of order.
    writePendingPass();
    m_pendingPass = pass;
    if (m_scan.stopRequested()) {
        // The last pass is written before the scan is marked inactive; the flush in endScan() then
        // finds nothing left.
        writePendingPass();
        m_scan.setActive(false);
        emit cycleStopRequested();
        endScan(ScanEnding::Stopped);
        return;
    }
    // Written once the next request is out: the radio need not wait for
    // the disk.
    QTimer::singleShot(0, this, &ScanController::writePendingPass);
    // Done only after takePass() has copied the levels out and the record is filled, as this
    // readies the accumulator for the next pass.
    m_readings.completePass(m_options.lowerLevelLimit());
    m_scan.setPassCount(m_scan.passCount() + 1);
    m_scan.setPassStartedAt(QDateTime::currentDateTime());
}

void ScanController::writePendingPass()
{
    if (!m_pendingPass)
        return;
    // The slot is emptied before any signal goes out, so a slot that leads back here, or the timer
    // firing later, cannot store the same pass twice.
    CompletedPass pass = *std::exchange(m_pendingPass, std::nullopt);
    QString problem;
    if (m_recording.isWorking() && pass.number >= 1) {
        pass.recorded = m_recording.append(pass.record, &problem);
        // One report per scan is enough; a box still up from the last scan
        // is not stacked again.
        if (!pass.recorded && !std::exchange(m_writeFailureReported, true))
            emit fileProblem(problem);
    }
    pass.records = static_cast<int32_t>(std::min<qint64>(m_recording.recordCount(), INT32_MAX));
    // The announced record carries its position in the file, which can fall behind the pass
    // number. If pass 3 could not be written and pass 4 could, recordCount() is 3: PassNumber
    // becomes 3 while pass.number stays 4.
    if (pass.recorded)
        pass.record.PassNumber = pass.records;
    emit passCompleted(pass);
}

void ScanController::endScan(ScanEnding how, Saving saving)
{
    // Flushed first, so that the record count tested below and the recording to be saved include
    // the last pass.
    writePendingPass();
    emit connectionAllowed();
    emit cycleStopRequested();
    m_scan.setStopRequested(false);
    emit scanEnded(how);
    m_captions.setText(StatusCaptions::PassCount, QStringLiteral("Count: %1").arg(m_scan.passCount()));
    emit linkReleased();

    // A scan that recorded no pass has nothing to save or offer.
    if (saving == Saving::Never || !m_recording.isWorking() || m_recording.recordCount() < 1)
        return;
    // Saving without a question never replaces a recording: false is passed on as replaceExisting.
    if (m_options.runForever() || m_options.autoSaveScans())
        saveLastScanAs(false);
    else
        emit saveOffered(m_scanSaveName);
}

void ScanController::setDecisionPending(bool pending)
{
    m_decisionPending = pending;
    emit connectionHeld(pending);
    // A reconnection that came due during the question is sent now. The flag is cleared before the
    // signal, so it goes out once.
    if (!pending && m_reconnectWaiting) {
        m_reconnectWaiting = false;
        emit reconnectRequested();
    }
}

void ScanController::saveScanAs(const QString &name, bool replaceExisting)
{
    m_scanSaveName = name;
    saveLastScanAs(replaceExisting);
}

void ScanController::declineSave()
{
    m_recording.declineWorking();
}

bool ScanController::openSavedRecording(const QString &name)
{
    // A live scan owns the recording, so nothing is opened for replay until it has ended.
    if (m_scan.active() || !m_recording.hasDataDirectory())
        return false;
    QString problem;
    // A recording that cannot be opened leaves the one on show open, and
    // the banner naming it.
    if (!m_recording.openForReplay(QDir(m_recording.dataDirectory()).filePath(name), &problem)) {
        emit fileProblem(problem);
        return false;
    }
    m_scan.setRecordingOpen(true);
    emit recordingOpened(m_recording.openPath());
    return true;
}

// A reconnection waits until the question about the last scan is answered.
void ScanController::onReconnectDue()
{
    if (m_decisionPending) {
        m_reconnectWaiting = true;
        return;
    }
    emit reconnectRequested();
}

void ScanController::saveLastScanAs(bool replaceExisting)
{
    QString saved;
    QString problem;
    const bool savedAs = m_recording.saveWorkingAs(m_scanSaveName, replaceExisting, &saved, &problem);
    // Taken whether or not the save succeeded, since files beside the recording can fail on their
    // own.
    reportSidecarProblem();
    if (!savedAs) {
        emit fileProblem(problem);
        m_scan.setRecordingOpen(m_recording.isOpen());
        return;
    }
    m_scan.setRecordingOpen(m_recording.isOpen());
    emit recordingSaved(m_recording.openPath());
}

void ScanController::reportSidecarProblem()
{
    if (const QString problem = m_recording.takeSidecarProblem(); !problem.isEmpty())
        emit sidecarProblem(problem);
}

// The link dropped the scan: it ends a second later as a stopped scan does,
// and a new connection follows five seconds after that.
void ScanController::endAfterLinkFault(bool reconnect)
{
    if (!m_scan.active())
        return;
    // A second fault during the wait overwrites this choice and starts the wait again. A missing
    // reply without "Run Forever" followed by a closed radio thus gives one end, with a
    // reconnection.
    m_reconnectAfterEnd = reconnect;
    m_endTimer->start();
}

void ScanController::finishLinkFaultEnd()
{
    // Announces the stop as a user's stop would; no further pass is awaited, and endScan() clears
    // the request again.
    stopAfterPass();
    m_scan.setActive(false);
    endScan(ScanEnding::LinkLost);
    if (m_reconnectAfterEnd)
        m_reconnectTimer->start();
}

void ScanController::onReplyMissing()
{
    endAfterLinkFault(m_options.runForever());
}

void ScanController::onRadioClosed()
{
    endAfterLinkFault(true);
}

void ScanController::onNothingMeasurable()
{
    if (!m_scan.active())
        return;
    m_scan.setActive(false);
    // Never saved or offered, even if passes were recorded.
    endScan(ScanEnding::NothingMeasurable, Saving::Never);
    emit nothingMeasurable();
}

void ScanController::onLinkLost()
{
    if (!m_scan.active())
        return;
    m_scan.setActive(false);
    // Ends without the wait of endAfterLinkFault() and starts no reconnection of its own.
    endScan(ScanEnding::LinkLost);
}

void ScanController::shutdown()
{
    // Must come before close(): the waiting pass can only be stored while the recording is open.
    writePendingPass();
    m_endTimer->stop();
    m_reconnectTimer->stop();
    m_recording.close();
    m_scan.setRecordingOpen(false);
}
