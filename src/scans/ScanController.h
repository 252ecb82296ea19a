#pragma once

#include "ScanEvents.h"
#include "model/LinkWaits.h"
#include "recordings/ScanRecord.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

class Options;
class PassAccumulator;
class ProgramTime;
class QTimer;
class ScanRecording;
class ScanStatus;
class StatusCaptions;

// Starts, stops and ends scans and records every pass as it completes. The
// readings reach it from the reading cycle and go into the pass accumulator;
// what the user is to see or decide (a box, the save question) it
// announces, and the answers come back through its slots, so it runs the
// same with a window or without one.
class ScanController : public QObject {
    Q_OBJECT
public:
    static constexpr int EndWaitMs = LinkWaits::ScanEndMs;
    static constexpr int ReconnectWaitMs = LinkWaits::ReconnectMs;

    ScanController(ScanStatus &scan, const Options &options, StatusCaptions &captions,
                   PassAccumulator &readings, ScanRecording &recording, const ProgramTime &time,
                   QObject *parent = nullptr);

    // "Scan", also after a successful login.
    void startScan();
    // "Stop": the scan ends when the running pass is complete.
    void stopAfterPass();
    // The program is told to end: the scan ends now, the pass under way is
    // dropped, and every completed pass is kept and saved as usual. No end
    // or reconnection waits any more.
    void endAtOnce();
    // A connection attempt has begun; no scan runs until it has logged in.
    void onConnectionStarted();

    // What the reading cycle reports.
    void onReadingArrived(int step, int levelDbm);
    void onReadingUnusable(int step);
    void onStepSkipped(int step, uint8_t code, bool insideLimits);
    void completePass();
    void onReplyMissing();
    void onRadioClosed();
    void onNothingMeasurable();
    // The device went away; the link has said so already.
    void onLinkLost();

    // The user's answer to saveOffered: a name, with leave to replace a
    // recording of that name; or nothing, and the scan stays in the working
    // file.
    void saveScanAs(const QString &name, bool replaceExisting);
    void declineSave();
    // A saved recording picked from the list, for replay; false when it
    // could not be opened, and the one open stays open.
    bool openSavedRecording(const QString &name);
    // While a question about the recordings is open, no scan and no
    // connection may start.
    void setDecisionPending(bool pending);
    bool decisionPending() const { return m_decisionPending; }

    // The program is going away: no pending end or reconnection, every pass
    // on disk, the recording closed.
    void shutdown();

signals:
    void cycleStartRequested();
    void cycleStopRequested();
    // The scan has ended; the link is idle again with its port open.
    void linkReleased();
    // "Start" is usable again.
    void connectionAllowed();
    void reconnectRequested();
    // While a question about the recordings is open no connection may start.
    void connectionHeld(bool held);
    void scanStarted();
    // "Stop", or a fault that ends the scan as a stop does.
    void stoppingAfterPass();
    void scanEnded(ScanEnding how);
    // A live reading was kept (its magnitude), or a step passed over.
    void readingTaken(int step, int magnitude);
    void stepNotMeasured(int step, uint8_t marker, bool insideLimits);
    // A pass is complete and written, as far as the disk took it.
    void passCompleted(const CompletedPass &pass);
    // Before a scan began its working file: the passes a working file held
    // from before were kept under a dated name at the path, or a working
    // file whose passes were declined was deleted.
    void leftoverKept(const QString &path);
    void workingFileDiscarded(const QString &path);
    // The scan ended with passes to keep and nobody said how: ask.
    void saveOffered(const QString &proposedName);
    // The scan was saved at the path; its recording is open, to be shown at
    // its last pass.
    void recordingSaved(const QString &path);
    // A saved recording was opened from the list, to be shown at its first.
    void recordingOpened(const QString &path);
    // A recording could not be started, written, saved or opened: what
    // failed and why.
    void fileProblem(const QString &detail);
    // A file beside a recording (its account, its events) could not follow
    // it; the recording itself is whole.
    void sidecarProblem(const QString &detail);
    // A whole pass went by without a step that could be measured.
    void nothingMeasurable();

private:
    enum class Saving { AsUsual, Never };

    void endScan(ScanEnding how, Saving saving = Saving::AsUsual);
    void endAfterLinkFault(bool reconnect);
    void finishLinkFaultEnd();
    void saveLastScanAs(bool replaceExisting);
    void onReconnectDue();
    void writePendingPass();
    void showElapsed();
    void reportSidecarProblem();

    ScanStatus &m_scan;
    const Options &m_options;
    StatusCaptions &m_captions;
    PassAccumulator &m_readings;
    ScanRecording &m_recording;
    QTimer *m_endTimer;
    QTimer *m_reconnectTimer;
    // A completed pass waits here until the next request is out.
    std::optional<CompletedPass> m_pendingPass;
    // The scan's own clock: the elapsed time needs no time of day.
    QElapsedTimer m_sinceStart;
    QString m_scanSaveName;
    bool m_writeFailureReported = false;
    bool m_reconnectAfterEnd = false;
    bool m_reconnectWaiting = false;
    bool m_decisionPending = false;
};
