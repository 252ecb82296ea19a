#include "ScanController.h"

#include "RecordingFiles.h"
#include "ReplayBar.h"
#include "RestoreScanDialog.h"
#include "SaveScanDialog.h"
#include "ScanCaptions.h"
#include "model/Options.h"
#include "model/PassLevels.h"
#include "model/ScanStatus.h"
#include "model/StatusBanner.h"
#include "model/StatusCaptions.h"
#include "platform/Formats.h"
#include "platform/MessageService.h"
#include "platform/ProgramTime.h"
#include "settings/Profile.h"

#include <QDateTime>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace {

const QString PauseCaption = QStringLiteral("Pause");
const QString ResumeCaption = QStringLiteral("Resume");
const QString FileErrorTitle = QStringLiteral("Filesystem Error");
const QString NothingMeasurableText =
    QStringLiteral("No step of the band can be measured: every channel group within\r\n"
                   "the frequency limits is switched off.\r\n"
                   "\r\n"
                   "The scan has ended. Check a group box and start again.");
constexpr int ClockMs = 500;
constexpr int SaveDialogPollMs = 250;
constexpr int RestoreDialogPollMs = 200;
constexpr int ReminderTicks = 10;

}  // namespace

ScanController::ScanController(ScanStatus &scan, Options &options, StatusBanner &banner,
                               StatusCaptions &captions, PassLevels &pass, ReplayBar &replayBar,
                               ScanRecording &recording, const Profile &profile, const TwipsLayout &twips,
                               const ProgramTime &time, MessageService &messages, QWidget *mainWindow,
                               const ScanButtons &buttons, QObject *parent)
    : QObject(parent), m_scan(scan), m_options(options), m_banner(banner), m_captions(captions), m_pass(pass),
      m_replayBar(replayBar), m_messages(messages), m_messageParent(mainWindow), m_buttons(buttons),
      m_recording(recording), m_profile(profile), m_twips(twips),
      m_clockTimer(time.createTimer(this, QStringLiteral("timeTimer"), ClockMs)),
      m_endTimer(time.createTimer(this, QStringLiteral("scanEndWait"), EndWaitMs)),
      m_reconnectTimer(time.createTimer(this, QStringLiteral("reconnectWait"), ReconnectWaitMs)),
      m_saveDialogPoll(time.createTimer(this, QStringLiteral("tmrFileSave"), SaveDialogPollMs)),
      m_restoreDialogPoll(time.createTimer(this, QStringLiteral("tmrRestoreFileCheck"), RestoreDialogPollMs))
{
    m_endTimer->setSingleShot(true);
    m_reconnectTimer->setSingleShot(true);
    connect(m_clockTimer, &QTimer::timeout, this, &ScanController::onClockTick);
    connect(m_endTimer, &QTimer::timeout, this, &ScanController::finishLinkFaultEnd);
    connect(m_reconnectTimer, &QTimer::timeout, this, &ScanController::onReconnectDue);
    connect(m_saveDialogPoll, &QTimer::timeout, this, &ScanController::onSaveDialogPoll);
    connect(m_restoreDialogPoll, &QTimer::timeout, this, &ScanController::onRestoreDialogPoll);
    connect(m_buttons.scan, &QPushButton::clicked, this, &ScanController::startScan);
    connect(m_buttons.stop, &QPushButton::clicked, this, &ScanController::stopAfterPass);
    connect(m_buttons.pause, &QPushButton::clicked, this, &ScanController::togglePause);
    connect(m_buttons.exitMode, &QPushButton::clicked, this, &ScanController::resetScanButtons);
}

ScanController::~ScanController() = default;

QString ScanController::now() const
{
    return formatCaptionTime(QDateTime::currentDateTime());
}

void ScanController::reportFileError(const QString &problem)
{
    // The fixed text first; what failed and why after it, for whoever has to
    // free the disk or mend the directory.
    m_messages.show(m_messageParent, {FileErrorTitle, QStringLiteral("Unspecified File I/O Error"), problem});
}

bool ScanController::decisionPending() const
{
    return m_saveDialog || m_restoreDialog;
}

void ScanController::startScan()
{
    // No two things own the recording at once.
    if (m_scan.active() || decisionPending())
        return;
    m_endTimer->stop();
    m_reconnectTimer->stop();
    m_scanSaveName = RecordingFiles::proposedSaveName(QDateTime::currentDateTime(), m_options.attenuation());
    QString problem;
    const ScanRecording::StartResult started = m_recording.startWorking(&problem);
    m_scan.setRecordingOpen(m_recording.isOpen());
    if (started != ScanRecording::StartResult::Recording)
        reportFileError(problem);
    if (started == ScanRecording::StartResult::Refused) {
        // The link is given back, so "Run Forever" tries again later.
        emit linkReleased();
        emit connectionAllowed();
        return;
    }

    m_scan.setPassCount(1);
    m_pass.clear();
    m_writeFailureReported = false;
    emit resetForScanRequested();
    m_attenuationBoxEnabled = true;
    emit attenuationReminder(true);

    const QString startedAt = now();
    m_captions.setColor(StatusCaptions::PassCount, Qt::blue);
    m_captions.setText(StatusCaptions::PassCount, QStringLiteral("Count: 0"));
    m_captions.setColor(StatusCaptions::Status, Qt::blue);
    m_captions.setText(StatusCaptions::Status, StartedPrefix + startedAt);
    m_captions.setColor(StatusCaptions::ShownPassTime, Qt::blue);
    m_captions.setText(StatusCaptions::ShownPassTime, startedAt);
    m_captions.setColor(StatusCaptions::Elapsed, Qt::blue);
    m_passTimeText = startedAt;

    m_stopAfterPass = false;
    emit plotClearRequested();
    m_buttons.scan->setEnabled(false);
    m_buttons.pause->setEnabled(true);
    m_buttons.stop->setEnabled(true);
    m_options.setScanLimitsEditable(false);
    m_replayBar.setMaximum(1);
    m_replayBar.setValue(1);
    m_banner.setText(QStringLiteral("Active Scan"));
    m_banner.setFlashing(false);
    m_scan.setActive(true);
    emit scanStarted();
    emit cycleStartRequested();
}

void ScanController::stopAfterPass()
{
    m_stopAfterPass = true;
    m_options.setSpeedChoiceEditable(false);
    m_buttons.stop->setEnabled(false);
    m_buttons.pause->setEnabled(false);
    m_banner.setText(QStringLiteral("Quitting After Loop"));
    m_banner.setFlashing(true);
}

void ScanController::togglePause()
{
    const bool pausing = m_buttons.pause->text() == PauseCaption;
    m_buttons.pause->setText(pausing ? ResumeCaption : PauseCaption);
    m_options.setPaused(pausing);
}

void ScanController::resetScanButtons()
{
    emit connectionAllowed();
    m_buttons.scan->setEnabled(false);
    m_buttons.pause->setEnabled(false);
    m_buttons.stop->setEnabled(false);
}

void ScanController::onConnectionStarted()
{
    m_scan.setPassCount(0);
    m_buttons.stop->setEnabled(false);
    m_buttons.pause->setEnabled(false);
}

void ScanController::appendScanRecord()
{
    if (!m_recording.isWorking() || m_scan.passCount() < 1)
        return;
    ScanRecord record;
    record.Attenuation = m_options.attenuation();
    record.PassTime = m_passTimeText.toLatin1();
    record.LastLevels = m_pass.last;
    record.AverageLevels = m_pass.average;
    record.PeakLevels = m_pass.peak;
    m_pass.clear();
    QString problem;
    // One report per scan is enough; a box still up from the last scan is
    // not stacked again.
    if (!m_recording.append(record, &problem) && !m_writeFailureReported) {
        m_writeFailureReported = true;
        reportFileError(problem);
    }
}

void ScanController::completePass()
{
    appendScanRecord();
    if (m_stopAfterPass) {
        m_scan.setActive(false);
        emit cycleStopRequested();
        endScan(false);
        return;
    }

    emit passBoundary();
    const bool followingLive = m_replayBar.atNewest();
    if (m_scan.passCount() > 1) {
        // The bar counts only the passes on disk.
        const auto recorded =
            static_cast<int32_t>(std::clamp<qint64>(m_recording.recordCount(), 1, INT32_MAX));
        m_replayBar.setMaximum(recorded);
        if (followingLive) {
            m_replayBar.setValue(recorded);
            m_captions.setText(StatusCaptions::PassCount,
                               QStringLiteral("Count: %1").arg(m_scan.passCount()));
        } else {
            m_captions.setText(
                StatusCaptions::PassCount,
                QStringLiteral("Count: %1 (%2)").arg(m_replayBar.value()).arg(m_replayBar.maximum()));
        }
    }
    m_scan.setPassCount(m_scan.passCount() + 1);
    m_passTimeText = now();
    // An older pass on show keeps its own time.
    if (followingLive)
        m_captions.setText(StatusCaptions::ShownPassTime, m_passTimeText);
}

void ScanController::endScan(bool reconnecting, Saving saving)
{
    m_buttons.scan->setEnabled(!reconnecting);
    emit connectionAllowed();
    emit cycleStopRequested();
    m_buttons.stop->setEnabled(false);
    m_buttons.pause->setEnabled(false);
    emit scanEnded();
    m_options.setSpeedChoiceEditable(true);
    m_banner.setFlashing(false);
    m_banner.show();
    m_options.setScanLimitsEditable(true);
    m_captions.setText(StatusCaptions::PassCount, QStringLiteral("Count: %1").arg(m_scan.passCount()));
    emit linkReleased();

    // A scan that recorded no pass has nothing to save or offer.
    if (saving == Saving::Never || !m_recording.isWorking() || m_recording.recordCount() < 1)
        return;
    if (m_options.runForever() || m_options.autoSaveScans())
        saveLastScanAs();
    else
        offerScanSave();
}

void ScanController::offerScanSave()
{
    m_saveDialog = std::make_unique<SaveScanDialog>(m_scanSaveName, m_recording.dataDirectory(), m_profile,
                                                    m_options, m_messages, m_messageParent);
    emit connectionHeld(true);
    m_saveDialog->showModeless();
    m_saveDialogPoll->start();
}

void ScanController::onSaveDialogPoll()
{
    if (!m_saveDialog || !m_saveDialog->hasDecided())
        return;
    m_saveDialogPoll->stop();
    const QString name = m_saveDialog->scanSaveName();
    if (name.isEmpty()) {
        m_recording.declineWorking();
    } else {
        m_scanSaveName = name;
        saveLastScanAs(m_saveDialog->replacesExisting());
    }
    m_saveDialog.reset();
    if (!decisionPending())
        emit connectionHeld(false);
    if (m_reconnectWaiting) {
        m_reconnectWaiting = false;
        emit reconnectRequested();
    }
}

void ScanController::openSavedScan()
{
    if (m_scan.active() || decisionPending() || !m_recording.hasDataDirectory())
        return;
    m_restoreDialog =
        std::make_unique<RestoreScanDialog>(m_recording.dataDirectory(), m_messages, m_twips, m_messageParent,
                                            [this] { return m_recording.openPath(); });
    emit connectionHeld(true);
    m_restoreDialog->showModeless();
    m_restoreDialogPoll->start();
}

void ScanController::onRestoreDialogPoll()
{
    if (!m_restoreDialog || !m_restoreDialog->hasDecided())
        return;
    m_restoreDialogPoll->stop();
    const QString name = m_restoreDialog->pendingRestoreName();
    m_restoreDialog.reset();
    if (!decisionPending())
        emit connectionHeld(false);
    if (name.isEmpty())
        return;
    QString problem;
    // A recording that cannot be opened leaves the one on show open, and
    // the banner naming it.
    if (!m_recording.openForReplay(QDir(m_recording.dataDirectory()).filePath(name), &problem)) {
        reportFileError(problem);
        return;
    }
    m_scan.setRecordingOpen(true);
    m_banner.setText(name);
    m_banner.show();
    emit recordingOpened();
}

// A reconnection waits until the question about the last scan is answered.
void ScanController::onReconnectDue()
{
    if (decisionPending()) {
        m_reconnectWaiting = true;
        return;
    }
    emit reconnectRequested();
}

void ScanController::saveLastScanAs(bool replaceExisting)
{
    QString saved;
    QString problem;
    if (!m_recording.saveWorkingAs(m_scanSaveName, replaceExisting, &saved, &problem)) {
        reportFileError(problem);
        m_scan.setRecordingOpen(m_recording.isOpen());
        return;
    }
    m_scan.setRecordingOpen(m_recording.isOpen());
    emit recordingSaved();
    m_banner.setText(saved);
    m_banner.show();
}

// The link dropped the scan: it ends a second later as a stopped scan does,
// and a new connection follows five seconds after that.
void ScanController::endAfterLinkFault(bool reconnecting, bool reconnect)
{
    if (!m_scan.active())
        return;
    m_endReconnecting = reconnecting;
    m_reconnectAfterEnd = reconnect;
    m_endTimer->start();
}

void ScanController::finishLinkFaultEnd()
{
    stopAfterPass();
    m_scan.setActive(false);
    endScan(m_endReconnecting);
    if (m_reconnectAfterEnd)
        m_reconnectTimer->start();
}

void ScanController::onReplyMissing()
{
    endAfterLinkFault(false, m_options.runForever());
}

void ScanController::onRadioClosed()
{
    endAfterLinkFault(true, true);
}

void ScanController::onNothingMeasurable()
{
    if (!m_scan.active())
        return;
    m_scan.setActive(false);
    endScan(false, Saving::Never);
    m_messages.show(m_messageParent, {applicationTitle(), NothingMeasurableText});
}

void ScanController::onLinkLost()
{
    if (!m_scan.active())
        return;
    m_scan.setActive(false);
    endScan(false);
}

void ScanController::showElapsed()
{
    showElapsedUpTo(m_captions, StatusCaptions::Clock);
}

void ScanController::startClock()
{
    m_clockTimer->start();
}

void ScanController::shutdown()
{
    m_clockTimer->stop();
    m_endTimer->stop();
    m_reconnectTimer->stop();
    m_saveDialogPoll->stop();
    m_restoreDialogPoll->stop();
    // Closed unanswered, the save question keeps the scan in the working
    // file, which the next start-up keeps under its dated name.
    m_saveDialog.reset();
    m_restoreDialog.reset();
    m_recording.close();
    m_scan.setRecordingOpen(false);
}

void ScanController::onClockTick()
{
    m_captions.setText(StatusCaptions::Clock, now());
    if (!m_scan.active() && m_options.attenuation() > 0) {
        ++m_attenBlinkCount;
        m_attenuationBoxEnabled = m_attenBlinkCount < ReminderTicks ? !m_attenuationBoxEnabled : true;
    } else {
        m_attenBlinkCount = 0;
        m_attenuationBoxEnabled = true;
    }
    emit attenuationReminder(m_attenuationBoxEnabled);
}
