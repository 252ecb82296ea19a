#pragma once

#include "EngineEvents.h"
#include "model/LinkStatus.h"
#include "model/PassAccumulator.h"
#include "model/ScanStatus.h"
#include "model/StatusBanner.h"
#include "model/StatusCaptions.h"
#include "radio/PortAccess.h"
#include "radio/PortProblem.h"
#include "scans/ScanEvents.h"
#include "scans/ScanRecording.h"
#include "settings/SiteSettings.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class BannerComposer;
class LoginCheck;
class Options;
class ProgramTime;
class Profile;
class RadioConnection;
class RadioTransport;
class ReadingCycle;
class RecordingEvidence;
class RecordingGrowth;
class ScanController;

// Everything that scans and records, without a screen: the line to the
// radio, the login and its retries, the reading cycle, the readings kept,
// the recording and the scans. Front ends (the window, the recorder, and
// what listens beside them) give it commands and listen to its signals;
// what it keeps (the link, the scan, the readings, the recording, the
// banner and the captions) they read. Its parts are its own.
class ScanEngine : public QObject, public PortAccess {
    Q_OBJECT
public:
    // Maps a port number to the device to open.
    using DeviceLookup = std::function<QString(int port)>;

    // On the serial port the lookup names.
    ScanEngine(const Profile &profile, Options &options, const QString &dataDirectory, ProgramTime &time,
               DeviceLookup devices, QObject *parent = nullptr);
    // On another line to the radio, which the engine owns from now on.
    ScanEngine(const Profile &profile, Options &options, const QString &dataDirectory, ProgramTime &time,
               std::unique_ptr<RadioTransport> transport, QObject *parent = nullptr);
    ~ScanEngine() override;

    // The link.
    // "Start": a connection attempt now, whose login starts a scan; an
    // outage is reported anew.
    void start();
    // "Connect", and "Run Forever" at start-up: the watchdog connects
    // within 10 s, and again whenever no scan runs.
    void armConnectionWatchdog();
    // The answer to retryQuestionAsked.
    void answerRetryQuestion(bool tryAgain);
    // "Exit Mode": "Start" may be used again.
    void exitMode();
    // The password to log in with from now on, instead of the profile's.
    void setRadioPassword(const QByteArray &password);
    // Where the device was named, for what is said when it is not there.
    void setDeviceNamedIn(DeviceNamedIn namedIn);
    // What the recordings' accounts say of the site over the profile's section "Site", which is
    // read again as each scan starts.
    void setSiteOverrides(const SiteOverrides &overrides);

    // The scan.
    // "Scan": a scan on the open link, the radio still in its setup mode;
    // without one, a new connection, whose login starts it. False when the
    // scan could not start on the open link (its recording was refused, a
    // question about the recordings is open).
    bool scanOnOpenLink();
    // "Stop": the scan ends when the running pass is complete.
    void stopAfterPass();
    // "Pause" and "Resume": the drawing stands, the readings go on.
    void setPaused(bool paused);
    // The running scan is saved at the end of its pass, and a new one
    // begins on the same login. False when no scan runs.
    bool newRecording();
    // The running scan ends now, its pass under way dropped, and is saved
    // as usual.
    void endScanNow();
    // Resets of the peaks and the averages, carried out between two passes.
    void resetPeaks();
    void resetAverages();

    // The recordings.
    // The answers to saveOffered: a name, with leave to replace a recording
    // of that name; or nothing, and the scan stays in the working file.
    void saveScanAs(const QString &name, bool replaceExisting);
    void declineSave();
    // A saved recording of the data directory, for replay; false when it
    // could not be opened, and the one open stays open.
    bool openSavedRecording(const QString &name);
    // While a question about the recordings is open, no scan and no
    // connection may start.
    void setDecisionPending(bool pending);
    bool decisionPending() const;
    // Takes the data directory's lock and keeps it until the program ends;
    // makes its lock file again when it was deleted. Why either failed goes
    // to reason.
    DataDirectoryLock::Status holdDataDirectory(QString *reason);
    DataDirectoryLock::LockFile keepDataDirectoryLockFile(QString *reason);
    // At start-up: the passes a working file was left with are kept under a
    // dated name (leftoverKept says it); empty when none were.
    QString keepLeftoverAtStartUp();

    // The port besides the link: the start-up probe, the port menu, the
    // diagnostic terminal.
    bool probePort(int port, QString *reason) override;
    QString devicePathOf(int port) const override;
    void choosePort(int port) override;
    void sendByHand(const QByteArray &bytes) override;

    // A notice of the front end's own in the banner (an export's progress):
    // shown, its text changed where it stands, hidden.
    void showNotice(const QString &text);
    void updateNotice(const QString &text);
    void hideNotice();

    // The program is going away: no attempt, no request, every completed
    // pass on disk, the recording and the port closed.
    void shutdown();

    // What the engine keeps, to read. The replay bar writes where it stands
    // into the scan's status, the playback a replayed pass into the
    // readings, the clock its caption.
    const LinkStatus &link() const { return m_link; }
    LinkStatus &link() { return m_link; }
    const ScanStatus &scan() const { return m_scan; }
    ScanStatus &scan() { return m_scan; }
    const StatusBanner &banner() const { return m_banner; }
    StatusCaptions &captions() { return m_captions; }
    const StatusCaptions &captions() const { return m_captions; }
    const PassAccumulator &readings() const { return m_readings; }
    PassAccumulator &readings() { return m_readings; }
    const ScanRecording &recording() const { return m_recording; }
    PortState portState() const;
    // "Start" may be pressed.
    bool startAllowed() const;
    // Why the profile's password cannot be sent, naming its key; empty when
    // it can.
    QString passwordProblem() const;

signals:
    // The link.
    void linkStateChanged(LinkState state);
    void setupModeOpenChanged(bool open);
    void startAllowedChanged(bool allowed);
    // An attempt has begun on a port that opened: nothing of a scan may be
    // stopped, "Setup" may be used.
    void attemptStarted();
    // The login's progress for the terminal box: a probe waits for its
    // answer ("Connecting"), and one went unanswered (dots more).
    void loginProbeAwaitingAnswer();
    void loginProbeUnanswered(int dots);
    // The radio is in its setup mode; the scan starts at once.
    void loggedIn();
    // After the scan that a login starts: the settings are to be saved.
    void settingsSaveDue();
    // No radio answered a whole login; "Run Forever" waits and tries again.
    void loginUnanswered();
    void waitingToRetry();
    // No radio answered and "Run Forever" is off: "Failed to connect", for
    // the port given. Nothing starts until answerRetryQuestion.
    void retryQuestionAsked(int port);
    void retryQuestionAnswered(bool tryAgain);
    // The user gave up trying: the port may be chosen again.
    void returnedToIdle();
    // The port did not open or gave out; reported is true for the first
    // failure of an outage, which the user is to be told of.
    void portFailed(const QString &reason, bool reported);
    // The profile's password cannot be sent; reported as for portFailed.
    void passwordRefused(const QString &reason, bool reported);
    // The first request after a login went unanswered: the radio may not
    // have taken the password, as the text says. newOutage the first time
    // since a reading.
    void firstReadingUnanswered(const QString &text, bool newOutage);
    // The link went down under a scan, and the next login after that.
    void linkLost(LinkLoss cause);
    void linkRestored(LinkLoss cause);

    // The scan.
    void scanStateChanged(ScanState state);
    void scanStarted(const ScanStart &start);
    // The first request of the scan is about to go out.
    void firstRequest();
    // A live reading kept, as the magnitude recorded; a step passed over
    // with its marker, drawn when inside the limits.
    void readingTaken(int step, int magnitude);
    void stepNotMeasured(int step, uint8_t marker, bool insideLimits);
    // A reply has been taken and the next request is out: time for what
    // the radio need not wait for.
    void replyHandled();
    void passCompleted(const CompletedPass &pass);
    void scanEnded(ScanEnding how);
    // A whole pass went by without a step that could be measured.
    void nothingMeasurable();
    // While a question about the recordings is open no scan or connection
    // starts.
    void decisionPendingChanged(bool pending);

    // The recordings.
    // The scan ended with passes to keep and nobody said how: ask.
    void saveOffered(const QString &proposedName);
    // The scan was saved: its recording is open at the path, with as many
    // passes.
    void recordingSaved(const QString &path, qint64 passes);
    // A saved recording was opened for replay.
    void recordingOpened(const QString &path);
    // The recording on show is another program's working file, which grew
    // or was saved under a name of its own.
    void recordingGrew(int32_t records);
    void recordingRenamed(const QString &path);
    // A working file from before: its passes kept under a dated name at the
    // path, or the file deleted (declined, or empty) as a scan started.
    void leftoverKept(const QString &path);
    void workingFileDiscarded(const QString &path);
    // A recording could not be started, written, saved or opened: what
    // failed and why.
    void fileProblem(const QString &detail);
    // A file beside the recording (its account, its events) could not be
    // written, moved or deleted, or the profile's site left a key out. A
    // problem every scan meets is said at the first; the recording and the
    // scan go on as ever.
    void sidecarProblem(const QString &detail);

private:
    // What the radio sends goes to one reader: the login while the link
    // connects, else the reading cycle.
    void routeIncomingBytes(const QByteArray &bytes);
    void connectLink();
    void connectScans();
    void onLoggedIn();
    void onReplyMissing();
    void onRadioClosed();
    void onDeviceLostUnderScan();
    void noteLinkLost(LinkLoss cause);
    void onScanStarted();
    void onScanEnded(ScanEnding how);
    void saySidecarProblem(const QString &detail);

    const Profile &m_profile;
    Options &m_options;
    LinkStatus m_link;
    ScanStatus m_scan;
    StatusBanner m_banner;
    StatusCaptions m_captions;
    PassAccumulator m_readings;
    ScanRecording m_recording;
    RadioTransport *m_transport;
    RadioConnection *m_connection;
    ReadingCycle *m_readingCycle;
    LoginCheck *m_loginCheck;
    ScanController *m_scans;
    RecordingGrowth *m_recordingGrowth;
    BannerComposer *m_bannerComposer;
    RecordingEvidence *m_evidence;
    SiteOverrides m_siteOverrides;
    // What was said beside the recordings during the last scan and since.
    QSet<QString> m_sidecarProblemsBefore, m_sidecarProblemsSince;
    std::optional<LinkLoss> m_linkLoss;
    bool m_newRecordingPending = false;
    bool m_shutDown = false;
};
