/*
 * Connects the scan buttons, the clock and the two recording dialogs to the rest of the program
 * through signals, and starts or saves no scan itself. Clicks go out as requests, and the buttons
 * change when the scan status, the link, the options or a call from outside reports the new state.
 * A dialog that exists counts as an open question, so its pointer alone holds "Scan" off and makes
 * the hold announced to the scans. One timer drives both the clock caption and the blinking
 * attenuation box.
 */
#include "ScanControls.h"

#include "RestoreScanDialog.h"
#include "SaveScanDialog.h"
#include "ScanRecording.h"
#include "model/LinkStatus.h"
#include "model/Options.h"
#include "model/ScanStatus.h"
#include "model/StatusCaptions.h"
#include "platform/Formats.h"
#include "platform/MessageService.h"
#include "platform/ProgramTime.h"

#include <QDateTime>
#include <QPushButton>
#include <QTimer>

namespace {

const QString PauseCaption = QStringLiteral("Pause");
const QString ResumeCaption = QStringLiteral("Resume");
const QString NothingMeasurableText =
    QStringLiteral("No step of the band can be measured: every channel group within\r\n"
                   "the frequency limits is switched off.\r\n"
                   "\r\n"
                   "The scan has ended. Check a group box and start again.");
constexpr int ClockMs = 500;
// Counted in clock ticks: 10 ticks of 500 ms make the reminder last about five seconds.
constexpr int ReminderTicks = 10;

}  // namespace

ScanControls::ScanControls(const ScanStatus &scan, const LinkStatus &link, const Options &options,
                           StatusCaptions &captions, const ScanRecording &recording,
                           SettingsCatalogue &settings, const TwipsLayout &twips, const ProgramTime &time,
                           MessageService &messages, QWidget *mainWindow, const ScanButtons &buttons,
                           QObject *parent)
    : QObject(parent), m_scan(scan), m_link(link), m_options(options), m_captions(captions),
      m_recording(recording), m_settings(settings), m_twips(twips), m_messages(messages),
      m_mainWindow(mainWindow), m_buttons(buttons),
      m_clockTimer(time.createTimer(this, QStringLiteral("timeTimer"), ClockMs))
{
    connect(m_clockTimer, &QTimer::timeout, this, &ScanControls::onClockTick);
    connect(m_buttons.scan, &QPushButton::clicked, this, &ScanControls::scanRequested);
    connect(m_buttons.stop, &QPushButton::clicked, this, &ScanControls::stopRequested);
    // The click asks for the opposite of the current state; the caption follows only once the
    // options report the change, so a pause set elsewhere shows as well.
    connect(m_buttons.pause, &QPushButton::clicked, this,
            [this] { emit pauseRequested(!m_options.paused()); });
    connect(m_buttons.exitMode, &QPushButton::clicked, this, &ScanControls::onExitMode);
    connect(&m_options, &Options::pausedChanged, this,
            [this](bool paused) { m_buttons.pause->setText(paused ? ResumeCaption : PauseCaption); });

    // Only the change to true matters here, as onScanStarted enables both buttons again for the
    // next scan.
    connect(&m_scan, &ScanStatus::stopRequestedChanged, this, [this](bool stopping) {
        if (stopping) {
            m_buttons.stop->setEnabled(false);
            m_buttons.pause->setEnabled(false);
        }
    });
    connect(&m_link, &LinkStatus::setupModeOpenChanged, this, &ScanControls::updateScanButton);
    // Running ends the effect of "Exit Mode"; the flag has to be cleared before the button is
    // worked out again.
    connect(&m_link, &LinkStatus::stateChanged, this, [this](LinkState state) {
        if (state == LinkState::Running)
            m_modeExited = false;
        updateScanButton();
    });
}

// Defined here because the header only declares the dialog classes, and unique_ptr needs them
// complete to delete them.
ScanControls::~ScanControls() = default;

// "Scan" goes on on the open link, with the radio still in its setup mode
// after a stop; in any other state there is nothing it could scan.
void ScanControls::updateScanButton()
{
    // Worked out afresh from every condition, so whoever changes one of them must call this. The
    // scan status has to be inactive already when onScanEnded runs, or the button stays off.
    m_buttons.scan->setEnabled(!m_scan.active() && m_link.isIdle() && m_link.setupModeOpen() && !m_modeExited
                               && !decisionPending());
}

// The scans hear of it before the buttons show it.
void ScanControls::setDecisionPending()
{
    emit decisionPendingChanged(decisionPending());
    updateScanButton();
}

void ScanControls::onScanStarted()
{
    // Ends a blink still running at once, so the box isn't left disabled until the next tick.
    m_attenuationBoxEnabled = true;
    emit attenuationReminder(true);
    m_buttons.pause->setEnabled(true);
    m_buttons.stop->setEnabled(true);
    updateScanButton();
}

void ScanControls::onScanEnded()
{
    m_buttons.stop->setEnabled(false);
    m_buttons.pause->setEnabled(false);
    updateScanButton();
}

void ScanControls::onConnectionStarted()
{
    m_buttons.stop->setEnabled(false);
    m_buttons.pause->setEnabled(false);
}

void ScanControls::onExitMode()
{
    // Also reached from shutdown, so connectionAllowed goes out then too.
    emit connectionAllowed();
    // Keeps later link changes from enabling "Scan" again through updateScanButton.
    m_modeExited = true;
    m_buttons.scan->setEnabled(false);
    m_buttons.pause->setEnabled(false);
    m_buttons.stop->setEnabled(false);
}

void ScanControls::reportNothingMeasurable()
{
    m_messages.show(m_mainWindow, {applicationTitle(), NothingMeasurableText});
}

void ScanControls::reportFileProblem(const QString &detail)
{
    // The fixed text first; what failed and why below it, for whoever has
    // to free the disk or mend the directory.
    m_messages.show(m_mainWindow, {QStringLiteral("Filesystem Error"),
                                   QStringLiteral("Unspecified File I/O Error"), detail});
}

void ScanControls::reportSidecarProblem(const QString &detail)
{
    m_messages.show(m_mainWindow,
                    {QStringLiteral("Filesystem Error"),
                     QStringLiteral("Not everything beside the recording could be written. The recording "
                                    "itself is whole, and the scan goes on."),
                     detail});
}

void ScanControls::offerScanSave(const QString &proposedName)
{
    m_saveDialog = std::make_unique<SaveScanDialog>(proposedName, m_recording.dataDirectory(), m_settings,
                                                    m_messages, m_mainWindow);
    // Acted on once the dialog's own handler is done.
    connect(m_saveDialog.get(), &SaveScanDialog::decided, this, &ScanControls::onSaveDecided,
            Qt::QueuedConnection);
    // The dialog must exist by now, since the pending state is read from its pointer.
    setDecisionPending();
    m_saveDialog->showModeless();
}

void ScanControls::onSaveDecided()
{
    // A queued answer can still arrive after shutdown has deleted the dialog.
    if (!m_saveDialog)
        return;
    // Both answers are copied out before the reset destroys the dialog that holds them.
    const QString name = m_saveDialog->scanSaveName();
    const bool replace = m_saveDialog->replacesExisting();
    m_saveDialog.reset();
    // An empty name means the save was declined. Either answer goes out before the hold is lifted,
    // so it is delivered while the scans still count the question as open.
    if (name.isEmpty())
        emit saveDeclined();
    else
        emit saveChosen(name, replace);
    setDecisionPending();
}

void ScanControls::openSavedScan()
{
    if (m_scan.active() || decisionPending() || !m_recording.hasDataDirectory())
        return;
    // The open path is asked for through a callback, whenever the dialog needs it, while whether
    // the working file is held elsewhere is determined once, now.
    m_restoreDialog = std::make_unique<RestoreScanDialog>(
        m_recording.dataDirectory(), m_messages, m_twips, m_mainWindow,
        [this] { return m_recording.openPath(); }, m_recording.workingFileHeldElsewhere());
    connect(m_restoreDialog.get(), &RestoreScanDialog::decided, this, &ScanControls::onRestoreDecided,
            Qt::QueuedConnection);
    setDecisionPending();
    m_restoreDialog->showModeless();
}

void ScanControls::onRestoreDecided()
{
    if (!m_restoreDialog)
        return;
    const QString name = m_restoreDialog->pendingRestoreName();
    m_restoreDialog.reset();
    // Unlike after the save question, the hold is lifted before the choice goes out. An empty name
    // means nothing was picked, and no signal follows.
    setDecisionPending();
    if (!name.isEmpty())
        emit restoreChosen(name);
}

void ScanControls::startClock()
{
    m_clockTimer->start();
}

void ScanControls::shutdown()
{
    onExitMode();
    m_clockTimer->stop();
    // Closed unanswered, the save question keeps the scan in the working
    // file, which the next start-up keeps under its dated name.
    m_saveDialog.reset();
    m_restoreDialog.reset();
}

void ScanControls::onClockTick()
{
    m_captions.setText(StatusCaptions::Clock, formatCaptionTime(QDateTime::currentDateTime()));
    // With an attenuator set and no scan active, ticks 1 to 9 toggle the box, starting from
    // enabled: off at 1, on at 2, off at 9. From tick 10 on it stays enabled. An active scan or an
    // attenuation of zero resets the count, so the next blink starts from the beginning.
    if (!m_scan.active() && m_options.attenuation() > 0) {
        ++m_attenBlinkCount;
        m_attenuationBoxEnabled = m_attenBlinkCount < ReminderTicks ? !m_attenuationBoxEnabled : true;
    } else {
        m_attenBlinkCount = 0;
        m_attenuationBoxEnabled = true;
    }
    emit attenuationReminder(m_attenuationBoxEnabled);
}
