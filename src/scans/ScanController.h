#pragma once

#include "ScanRecording.h"

#include <QObject>
#include <QString>
#include <memory>

class MessageService;
class Options;
class Profile;
class ProgramTime;
class QPushButton;
class QTimer;
class QWidget;
class ReplayBar;
class RestoreScanDialog;
class SaveScanDialog;
class ScanStatus;
class StatusBanner;
class StatusCaptions;
class TwipsLayout;
struct PassLevels;

// The scan controller's own buttons.
struct ScanButtons {
    QPushButton *scan = nullptr;
    QPushButton *pause = nullptr;
    QPushButton *stop = nullptr;
    QPushButton *exitMode = nullptr;
};

// Starts, pauses, stops and ends scans, records every pass as it completes,
// keeps the scan buttons and the status captions in step, and runs the
// clock. It announces what the reading cycle, the link and the plot are to
// do; the main window connects those.
class ScanController : public QObject {
    Q_OBJECT
public:
    static constexpr int EndWaitMs = 1000;
    static constexpr int ReconnectWaitMs = 5000;

    ScanController(ScanStatus &scan, Options &options, StatusBanner &banner, StatusCaptions &captions,
                   PassLevels &pass, ReplayBar &replayBar, ScanRecording &recording, const Profile &profile,
                   const TwipsLayout &twips, const ProgramTime &time, MessageService &messages,
                   QWidget *mainWindow, const ScanButtons &buttons, QObject *parent = nullptr);
    ~ScanController() override;

    // "Scan", also after a successful login.
    void startScan();
    // "Stop": the scan ends when the running pass is complete.
    void stopAfterPass();
    // "Exit Mode": back to the buttons of an idle link.
    void resetScanButtons();
    // A connection attempt has begun; no scan runs until it has logged in.
    void onConnectionStarted();

    // What the reading cycle reports.
    void completePass();
    void onReplyMissing();
    void onRadioClosed();
    void onNothingMeasurable();
    // The device went away; the link has said so already.
    void onLinkLost();
    // A live column asks for the elapsed time anew.
    void showElapsed();

    // "Open Saved Scan".
    void openSavedScan();
    // A save or restore question is open: the recording is not to be
    // touched, so no scan or connection may start.
    bool decisionPending() const;

    // The clock ticks from start-up on.
    void startClock();
    // The program is going away: no pending end or reconnection, the
    // recording closed.
    void shutdown();

    bool stopRequested() const { return m_stopAfterPass; }

signals:
    void cycleStartRequested();
    void cycleStopRequested();
    // The scan has ended; the link is idle again with its port open.
    void linkReleased();
    // "Start" is usable again.
    void connectionAllowed();
    void reconnectRequested();
    void resetForScanRequested();
    // A pass ended and the scan goes on.
    void passBoundary();
    void plotClearRequested();
    // After a scan run with an attenuator the attenuation box blinks for a
    // few seconds, so the user does not forget it.
    void attenuationReminder(bool boxEnabled);
    // The scan was saved; its recording is open, to be shown at its last pass.
    void recordingSaved();
    // A saved recording was opened from the list, to be shown at its first.
    void recordingOpened();
    // While a save or restore question is open no connection may start.
    void connectionHeld(bool held);
    void scanStarted();
    void scanEnded();

private:
    enum class Saving { AsUsual, Never };

    void endScan(bool reconnecting, Saving saving = Saving::AsUsual);
    void endAfterLinkFault(bool reconnecting, bool reconnect);
    void finishLinkFaultEnd();
    void saveLastScanAs(bool replaceExisting = false);
    void offerScanSave();
    void onSaveDialogPoll();
    void onRestoreDialogPoll();
    void onReconnectDue();
    void appendScanRecord();
    void togglePause();
    void onClockTick();
    void reportFileError(const QString &problem);
    QString now() const;

    ScanStatus &m_scan;
    Options &m_options;
    StatusBanner &m_banner;
    StatusCaptions &m_captions;
    PassLevels &m_pass;
    ReplayBar &m_replayBar;
    MessageService &m_messages;
    QWidget *m_messageParent;
    ScanButtons m_buttons;
    ScanRecording &m_recording;
    const Profile &m_profile;
    const TwipsLayout &m_twips;
    QTimer *m_clockTimer;
    QTimer *m_endTimer;
    QTimer *m_reconnectTimer;
    QTimer *m_saveDialogPoll;
    QTimer *m_restoreDialogPoll;
    std::unique_ptr<SaveScanDialog> m_saveDialog;
    std::unique_ptr<RestoreScanDialog> m_restoreDialog;
    QString m_passTimeText;
    QString m_scanSaveName;
    bool m_stopAfterPass = false;
    bool m_writeFailureReported = false;
    bool m_endReconnecting = false;
    bool m_reconnectAfterEnd = false;
    bool m_reconnectWaiting = false;
    int m_attenBlinkCount = 0;
    bool m_attenuationBoxEnabled = true;
};
