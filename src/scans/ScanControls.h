#pragma once

#include <QObject>
#include <memory>

class LinkStatus;
class MessageService;
class Options;
class SettingsCatalogue;
class QPushButton;
class QTimer;
class QWidget;
class ProgramTime;
class RestoreScanDialog;
class SaveScanDialog;
class ScanRecording;
class ScanStatus;
class StatusCaptions;
class TwipsLayout;

// The scan controller's own buttons.
struct ScanButtons {
    QPushButton *scan = nullptr;
    QPushButton *pause = nullptr;
    QPushButton *stop = nullptr;
    QPushButton *exitMode = nullptr;
};

// What the user sees of the scans: the scan buttons, the clock and the
// attenuation reminder, the save question and the list of saved
// recordings, and the boxes about recordings. It shows what the scans and
// the link say and hands the user's clicks and answers on.
class ScanControls : public QObject {
    Q_OBJECT
public:
    ScanControls(const ScanStatus &scan, const LinkStatus &link, const Options &options,
                 StatusCaptions &captions, const ScanRecording &recording, SettingsCatalogue &settings,
                 const TwipsLayout &twips, const ProgramTime &time, MessageService &messages,
                 QWidget *mainWindow, const ScanButtons &buttons, QObject *parent = nullptr);
    ~ScanControls() override;

    // "Open Saved Scan".
    void openSavedScan();
    // A connection attempt has begun: nothing of a scan may be stopped.
    void onConnectionStarted();
    void onScanStarted();
    void onScanEnded();
    // The scan ended with passes to keep and nobody said how: the question.
    void offerScanSave(const QString &proposedName);
    void reportFileProblem(const QString &detail);
    // What could not be written beside the recording, which is whole.
    void reportSidecarProblem(const QString &detail);
    void reportNothingMeasurable();
    // The clock ticks from start-up on.
    void startClock();
    // The program is going away: no dialog left, no timer running.
    void shutdown();

signals:
    // "Scan": a scan on the link that is still open.
    void scanRequested();
    // "Stop", and "Pause" or "Resume".
    void stopRequested();
    void pauseRequested(bool paused);
    // "Exit Mode": "Start" may be used again.
    void connectionAllowed();
    // The answers of the save question and of the list of saved
    // recordings; while either is open, the scans must wait.
    void saveChosen(const QString &name, bool replaceExisting);
    void saveDeclined();
    void restoreChosen(const QString &name);
    void decisionPendingChanged(bool pending);
    // After a scan run with an attenuator the attenuation box blinks for a
    // few seconds, so the user does not forget it.
    void attenuationReminder(bool boxEnabled);

private:
    bool decisionPending() const { return m_saveDialog || m_restoreDialog; }
    void setDecisionPending();
    void updateScanButton();
    void onExitMode();
    void onSaveDecided();
    void onRestoreDecided();
    void onClockTick();

    const ScanStatus &m_scan;
    const LinkStatus &m_link;
    const Options &m_options;
    StatusCaptions &m_captions;
    const ScanRecording &m_recording;
    SettingsCatalogue &m_settings;
    const TwipsLayout &m_twips;
    MessageService &m_messages;
    QWidget *m_mainWindow;
    ScanButtons m_buttons;
    QTimer *m_clockTimer;
    std::unique_ptr<SaveScanDialog> m_saveDialog;
    std::unique_ptr<RestoreScanDialog> m_restoreDialog;
    // "Exit Mode" leaves "Scan" off until the next login.
    bool m_modeExited = false;
    int m_attenBlinkCount = 0;
    bool m_attenuationBoxEnabled = true;
};
