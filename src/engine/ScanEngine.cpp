/*
 * Joins the transport, the connection, the reading cycle, the scans, the banner and the
 * recording's evidence into one engine, and hands their signals on to the front ends. Incoming
 * bytes go to the connection while it logs in and to the reading cycle otherwise; readings pass
 * from the cycle to the scans, and their outcome leaves as signals of this class. A login starts
 * the scan, and a lost link is remembered until the next login. Qt calls directly connected slots
 * in the order they were connected, so the order of the connect calls, and of construction,
 * decides who hears first.
 */
#include "ScanEngine.h"

#include "BannerComposer.h"
#include "RecordingEvidence.h"
#include "model/Options.h"
#include "radio/LoginCheck.h"
#include "radio/PortProbe.h"
#include "radio/RadioConnection.h"
#include "radio/ReadingCycle.h"
#include "radio/SerialComm.h"
#include "scans/RecordingGrowth.h"
#include "scans/ScanController.h"

#include <QDir>
#include <QTimer>

// Builds the serial transport and leaves the rest to the other constructor, which takes any
// RadioTransport.
ScanEngine::ScanEngine(const Profile &profile, Options &options, const QString &dataDirectory,
                       ProgramTime &time, DeviceLookup devices, QObject *parent)
    : ScanEngine(profile, options, dataDirectory, time, std::make_unique<SerialComm>(std::move(devices)),
                 parent)
{}

// Members are built in the order the class declares them, so each one handed to another here must
// be declared before it. The banner composer makes its connections while it is built, ahead of
// connectLink. At a login it therefore writes "Test Running....." before onLoggedIn starts the
// scan; the other way round, that text would replace "Active Scan".
ScanEngine::ScanEngine(const Profile &profile, Options &options, const QString &dataDirectory,
                       ProgramTime &time, std::unique_ptr<RadioTransport> transport, QObject *parent)
    : QObject(parent), m_profile(profile), m_options(options), m_recording(dataDirectory),
      m_transport(transport.release()),
      m_connection(new RadioConnection(*m_transport, profile, m_link, options, time, this)),
      m_readingCycle(new ReadingCycle(*m_transport, options, time, this)),
      m_loginCheck(new LoginCheck(m_captions, this)),
      m_scans(new ScanController(m_scan, options, m_captions, m_readings, m_recording, time, this)),
      m_recordingGrowth(new RecordingGrowth(m_recording, time, this)),
      m_bannerComposer(new BannerComposer(m_banner, *m_connection, *m_scans, this)),
      m_evidence(new RecordingEvidence(QStringLiteral(SPECTRUMSCOPE_VERSION), this))
{
    // The unique_ptr has let go of the transport; from here on this object, as its parent, deletes
    // it.
    m_transport->setParent(this);
    m_transport->setObjectName(QStringLiteral("msComm"));
    connect(m_transport, &RadioTransport::dataReceived, this, &ScanEngine::routeIncomingBytes);
    connectLink();
    connectScans();
}

ScanEngine::~ScanEngine() = default;

void ScanEngine::connectLink()
{
    RadioConnection *connection = m_connection;
    ReadingCycle *cycle = m_readingCycle;
    connect(&m_link, &LinkStatus::stateChanged, this, &ScanEngine::linkStateChanged);
    connect(&m_link, &LinkStatus::setupModeOpenChanged, this, &ScanEngine::setupModeOpenChanged);
    connect(connection, &RadioConnection::startAllowedChanged, this, &ScanEngine::startAllowedChanged);
    // The scans hear of an attempt before the front ends do.
    connect(connection, &RadioConnection::attemptStarted, m_scans, &ScanController::onConnectionStarted);
    connect(connection, &RadioConnection::attemptStarted, this, &ScanEngine::attemptStarted);
    connect(connection, &RadioConnection::probeAwaitingAnswer, this, &ScanEngine::loginProbeAwaitingAnswer);
    connect(connection, &RadioConnection::probeUnanswered, this, &ScanEngine::loginProbeUnanswered);
    connect(connection, &RadioConnection::loggedIn, this, &ScanEngine::onLoggedIn);
    connect(connection, &RadioConnection::loginUnanswered, this, &ScanEngine::loginUnanswered);
    connect(connection, &RadioConnection::waitingToRetry, this, &ScanEngine::waitingToRetry);
    connect(connection, &RadioConnection::retryQuestionAsked, this, &ScanEngine::retryQuestionAsked);
    connect(connection, &RadioConnection::retryQuestionAnswered, this, &ScanEngine::retryQuestionAnswered);
    connect(connection, &RadioConnection::returnedToIdle, this, &ScanEngine::returnedToIdle);
    connect(connection, &RadioConnection::portFailed, this, &ScanEngine::portFailed);
    connect(connection, &RadioConnection::passwordRefused, this, &ScanEngine::passwordRefused);
    connect(connection, &RadioConnection::linkLost, this, &ScanEngine::onDeviceLostUnderScan);

    // These two losses come through the engine instead of going straight to the connection and the
    // scans, so that the cause is noted between the two. A close with no scan running goes to the
    // connection alone and counts as no loss.
    connect(cycle, &ReadingCycle::replyMissing, this, &ScanEngine::onReplyMissing);
    connect(cycle, &ReadingCycle::radioClosed, this, &ScanEngine::onRadioClosed);
    connect(cycle, &ReadingCycle::closedWhileIdle, connection, &RadioConnection::onRadioClosed);
    // A reply while the link runs: the watchdog may rest, and the radio
    // took the password.
    connect(cycle, &ReadingCycle::linkAnswered, connection, &RadioConnection::stopWatchdog);
    connect(cycle, &ReadingCycle::linkAnswered, m_loginCheck, &LoginCheck::onLinkAnswered);
    // connectLink runs before connectScans, so the login check has taken in a first request or a
    // handled reply before the front ends hear of it.
    connect(cycle, &ReadingCycle::firstRequest, m_loginCheck, &LoginCheck::onFirstRequest);
    connect(cycle, &ReadingCycle::replyHandled, m_loginCheck, &LoginCheck::onReplyHandled);
    connect(m_loginCheck, &LoginCheck::firstReadingUnanswered, this, [this](bool newOutage) {
        emit firstReadingUnanswered(LoginCheck::FirstReadingUnanswered, newOutage);
    });
}

void ScanEngine::connectScans()
{
    ReadingCycle *cycle = m_readingCycle;
    ScanController *scans = m_scans;
    // The reading cycle's steps go to the scans, which keep them.
    connect(cycle, &ReadingCycle::readingArrived, scans, &ScanController::onReadingArrived);
    connect(cycle, &ReadingCycle::readingUnusable, scans, &ScanController::onReadingUnusable);
    connect(cycle, &ReadingCycle::stepSkipped, scans, &ScanController::onStepSkipped);
    connect(cycle, &ReadingCycle::passWrapped, scans, &ScanController::completePass);
    connect(cycle, &ReadingCycle::nothingMeasurable, scans, &ScanController::onNothingMeasurable);
    connect(cycle, &ReadingCycle::firstRequest, this, &ScanEngine::firstRequest);
    connect(cycle, &ReadingCycle::replyHandled, this, &ScanEngine::replyHandled);

    // The way back: the scans ask for the cycle and the link by signal and hold neither of them.
    connect(scans, &ScanController::cycleStartRequested, cycle, &ReadingCycle::start);
    connect(scans, &ScanController::cycleStopRequested, cycle, &ReadingCycle::stop);
    connect(scans, &ScanController::linkReleased, m_connection, &RadioConnection::releaseLink);
    connect(scans, &ScanController::connectionAllowed, m_connection, &RadioConnection::allowStart);
    connect(scans, &ScanController::reconnectRequested, m_connection, &RadioConnection::startConnection);
    connect(scans, &ScanController::connectionHeld, m_connection, &RadioConnection::setHeld);
    // Connected after setHeld, so the connection is already held or freed when a front end hears
    // of the decision.
    connect(scans, &ScanController::connectionHeld, this, &ScanEngine::decisionPendingChanged);

    connect(&m_scan, &ScanStatus::stateChanged, this, &ScanEngine::scanStateChanged);
    connect(scans, &ScanController::scanStarted, this, &ScanEngine::onScanStarted);
    connect(scans, &ScanController::readingTaken, this, &ScanEngine::readingTaken);
    connect(scans, &ScanController::stepNotMeasured, this, &ScanEngine::stepNotMeasured);
    // The account and the events hear of a pass before anyone else does.
    connect(scans, &ScanController::passCompleted, m_evidence, &RecordingEvidence::onPassCompleted);
    connect(scans, &ScanController::passCompleted, this, &ScanEngine::passCompleted);
    connect(scans, &ScanController::scanEnded, this, &ScanEngine::onScanEnded);
    connect(scans, &ScanController::nothingMeasurable, this, &ScanEngine::nothingMeasurable);
    connect(scans, &ScanController::saveOffered, this, &ScanEngine::saveOffered);
    // The evidence finishes the account under the saved name first, so a front end that looks
    // beside the recording on this signal finds it dealt with.
    connect(scans, &ScanController::recordingSaved, this, [this](const QString &path) {
        m_evidence->onRecordingSaved(path);
        emit recordingSaved(path, m_recording.recordCount());
    });
    connect(scans, &ScanController::recordingOpened, this, &ScanEngine::recordingOpened);
    connect(scans, &ScanController::leftoverKept, this, &ScanEngine::leftoverKept);
    connect(scans, &ScanController::workingFileDiscarded, this, &ScanEngine::workingFileDiscarded);
    connect(scans, &ScanController::fileProblem, this, &ScanEngine::fileProblem);
    connect(scans, &ScanController::sidecarProblem, this, &ScanEngine::saySidecarProblem);
    connect(m_evidence, &RecordingEvidence::problem, this, &ScanEngine::saySidecarProblem);

    // A survey another program records here grows on the replay bar.
    connect(scans, &ScanController::recordingOpened, m_recordingGrowth, &RecordingGrowth::onRecordingOpened);
    connect(m_recordingGrowth, &RecordingGrowth::grew, this, &ScanEngine::recordingGrew);
    // The banner composer does not listen to the growth watcher, so it is told here. The banner
    // gets the bare name, the signal the full path.
    connect(m_recordingGrowth, &RecordingGrowth::renamed, this, [this](const QString &name) {
        m_bannerComposer->showNotice(name);
        emit recordingRenamed(QDir(m_recording.dataDirectory()).filePath(name));
    });
}

void ScanEngine::routeIncomingBytes(const QByteArray &bytes)
{
    // Idle counts as not connecting, so bytes on an idle link reach the reading cycle too, which
    // reports a close there as closedWhileIdle.
    if (m_link.state() == LinkState::Connecting)
        m_connection->receive(bytes);
    else
        m_readingCycle->receive(bytes);
}

// The scan starts first, then the settings are stored, as the login has it.
void ScanEngine::onLoggedIn()
{
    m_loginCheck->onLoggedIn();
    // Taken out as it is read, so linkRestored is sent once for a loss, and not at all at a login
    // with no loss before it. The evidence gets the time of return before startScan, ahead of the
    // passes that will write the outage.
    if (const std::optional<LinkLoss> lost = std::exchange(m_linkLoss, std::nullopt)) {
        m_evidence->onLinkRestored();
        emit linkRestored(*lost);
    }
    emit loggedIn();
    m_scans->startScan();
    emit settingsSaveDue();
}

void ScanEngine::noteLinkLost(LinkLoss cause)
{
    // A later loss replaces an earlier one here, while the evidence keeps the first. linkRestored
    // thus names the latest loss since the last login, the events file the one that began the
    // outage.
    m_linkLoss = cause;
    m_evidence->onLinkLost(cause);
    emit linkLost(cause);
}

void ScanEngine::onReplyMissing()
{
    m_connection->onReplyMissing();
    // The login check tells a silent radio from one that answered the login but not the first
    // reading; the second counts as LoginRefused. The scans are told last, so the cause is on
    // record before they act on the loss.
    noteLinkLost(m_loginCheck->onReplyMissing() ? LinkLoss::LoginRefused : LinkLoss::NoReply);
    m_scans->onReplyMissing();
}

void ScanEngine::onRadioClosed()
{
    m_connection->onRadioClosed();
    noteLinkLost(LinkLoss::Closed);
    m_scans->onRadioClosed();
}

// The scan ends before anything else hears of it.
void ScanEngine::onDeviceLostUnderScan()
{
    // Asked before the scans hear of the loss, as they may end the scan on it. A device lost with
    // no scan running interrupts no passes and is not noted.
    if (m_scan.active())
        noteLinkLost(LinkLoss::DeviceGone);
    m_scans->onLinkLost();
}

void ScanEngine::onScanStarted()
{
    ScanStart start;
    start.startedAt = m_scan.startedAt();
    // An empty path tells the evidence that this scan records nothing, and it then opens no files.
    start.workingPath = m_recording.isWorking() ? m_recording.workingPath() : QString();
    start.device = m_transport->devicePath();
    start.lineSpeed = lineSpeedForSpeed(m_options.speedChoice());
    start.lowTenths = m_options.freqLowTenths();
    start.highTenths = m_options.freqHighTenths();
    // The flags are kept by position, so entry n belongs to Band::ChannelGroups[n].
    for (size_t group = 0; group < Band::ChannelGroups.size(); ++group)
        start.groupsMeasured[group] = m_options.measures(Band::ChannelGroups[group]);
    start.attenuationDb = m_options.attenuation();
    // Read again at each scan's start, so a changed site counts from the next scan on.
    const SiteSettings site = readSiteSettings(m_profile, m_siteOverrides);
    for (const QString &problem : site.problems)
        saySidecarProblem(problem);
    // The sidecar files are begun before the front ends hear of the start.
    m_evidence->onScanStarted(start, site.site);
    emit scanStarted(start);
}

// A new recording asked for starts once every front end has heard of the
// end of the last one, and saved it.
void ScanEngine::onScanEnded(ScanEnding how)
{
    m_sidecarProblemsBefore = std::exchange(m_sidecarProblemsSince, {});
    // Sent before the pending request is looked at, so a front end that calls endScanNow or
    // shutdown in answer still cancels the new recording.
    emit scanEnded(how);
    // The exchange stands first in the condition, so the request is used up by whatever ending
    // comes; only a scan that ended as Stopped is followed by a new one.
    if (!std::exchange(m_newRecordingPending, false) || how != ScanEnding::Stopped)
        return;
    // The zero timer waits until control is back in the event loop, when the slots called for this
    // ending have returned. By then a shutdown or another scan may have come between, hence the
    // second look.
    QTimer::singleShot(0, this, [this] {
        if (!m_shutDown && !m_scan.active())
            scanOnOpenLink();
    });
}

// A problem every scan meets, such as a directory where the account goes, is said once.
void ScanEngine::saySidecarProblem(const QString &detail)
{
    if (m_sidecarProblemsBefore.contains(detail) || m_sidecarProblemsSince.contains(detail))
        return;
    m_sidecarProblemsSince.insert(detail);
    emit sidecarProblem(detail);
}

void ScanEngine::start()
{
    m_connection->startConnectionByUser();
}

void ScanEngine::armConnectionWatchdog()
{
    m_connection->armWatchdog();
}

void ScanEngine::answerRetryQuestion(bool tryAgain)
{
    m_connection->answerRetryQuestion(tryAgain);
}

void ScanEngine::exitMode()
{
    m_connection->allowStart();
}

void ScanEngine::setRadioPassword(const QByteArray &password)
{
    m_connection->setRadioPassword(password);
}

void ScanEngine::setDeviceNamedIn(DeviceNamedIn namedIn)
{
    m_transport->setDeviceNamedIn(namedIn);
}

void ScanEngine::setSiteOverrides(const SiteOverrides &overrides)
{
    // Only stored; a scan already running keeps the site it started with.
    m_siteOverrides = overrides;
}

// True means that a scan runs or that an attempt to connect has begun, in which case onLoggedIn
// starts the scan later. False means that the engine is shut down, a scan is active, a decision is
// pending, or the scan did not become active.
bool ScanEngine::scanOnOpenLink()
{
    if (m_shutDown || m_scan.active() || m_scans->decisionPending())
        return false;
    if (!m_connection->resumeOnOpenLink()) {
        m_connection->startConnection();
        return true;
    }
    m_scans->startScan();
    return m_scan.active();
}

void ScanEngine::stopAfterPass()
{
    if (m_scan.active())
        m_scans->stopAfterPass();
}

void ScanEngine::setPaused(bool paused)
{
    m_options.setPaused(paused);
}

// Needs a running scan; the new one follows from onScanEnded.
bool ScanEngine::newRecording()
{
    if (!m_scan.active())
        return false;
    // Set before the stop is asked for, so it is in place however soon the scan ends. A scan
    // already stopping is not asked again, but its end now leads to a new recording.
    m_newRecordingPending = true;
    if (!m_scan.stopRequested())
        m_scans->stopAfterPass();
    return true;
}

void ScanEngine::endScanNow()
{
    // Cleared first, since the ending runs through onScanEnded, which would otherwise start the
    // next recording.
    m_newRecordingPending = false;
    m_scans->endAtOnce();
}

void ScanEngine::resetPeaks()
{
    m_readings.requestPeakReset();
}

void ScanEngine::resetAverages()
{
    m_readings.requestAverageReset();
}

void ScanEngine::saveScanAs(const QString &name, bool replaceExisting)
{
    // The outcome comes by signal, as recordingSaved or fileProblem, not as a return value.
    m_scans->saveScanAs(name, replaceExisting);
}

void ScanEngine::declineSave()
{
    m_scans->declineSave();
}

bool ScanEngine::openSavedRecording(const QString &name)
{
    return m_scans->openSavedRecording(name);
}

void ScanEngine::setDecisionPending(bool pending)
{
    m_scans->setDecisionPending(pending);
}

bool ScanEngine::decisionPending() const
{
    return m_scans->decisionPending();
}

DataDirectoryLock::Status ScanEngine::holdDataDirectory(QString *reason)
{
    return m_recording.holdDataDirectory(reason);
}

DataDirectoryLock::LockFile ScanEngine::keepDataDirectoryLockFile(QString *reason)
{
    return m_recording.keepDataDirectoryLockFile(reason);
}

// Goes straight to the recording, not through the scans, so leftoverKept is sent from here. The
// caller gets the bare name, empty when nothing was kept, and the signal carries the full path.
QString ScanEngine::keepLeftoverAtStartUp()
{
    QString kept = m_recording.keepLeftoverAtStartUp();
    // Fetched whether or not a leftover was kept, so a sidecar's trouble is told in both cases.
    if (const QString problem = m_recording.takeSidecarProblem(); !problem.isEmpty())
        saySidecarProblem(problem);
    if (!kept.isEmpty())
        emit leftoverKept(QDir(m_recording.dataDirectory()).filePath(kept));
    return kept;
}

bool ScanEngine::probePort(int port, QString *reason)
{
    return probeSerialPort(*m_transport, port, reason);
}

QString ScanEngine::devicePathOf(int port) const
{
    return m_transport->devicePathOf(port);
}

void ScanEngine::choosePort(int port)
{
    m_connection->choosePort(port);
}

void ScanEngine::sendByHand(const QByteArray &bytes)
{
    // With the port closed the bytes are dropped without a word. An answer comes in through
    // routeIncomingBytes like any other.
    if (m_transport->portOpen())
        m_transport->output(bytes);
}

void ScanEngine::showNotice(const QString &text)
{
    m_bannerComposer->showNotice(text);
}

void ScanEngine::updateNotice(const QString &text)
{
    m_bannerComposer->updateNotice(text);
}

void ScanEngine::hideNotice()
{
    m_bannerComposer->hideNotice();
}

PortState ScanEngine::portState() const
{
    // The values fill PortState by position, so they must follow the order of its fields.
    return {m_transport->portOpen(), m_transport->devicePath(), m_transport->settings(),
            m_transport->rThreshold()};
}

bool ScanEngine::startAllowed() const
{
    return m_connection->startAllowed();
}

QString ScanEngine::passwordProblem() const
{
    return m_connection->passwordProblem();
}

void ScanEngine::shutdown()
{
    // Set before anything is stopped, so that neither a signal sent on the way down nor a new
    // recording waiting on the timer can start a scan through scanOnOpenLink.
    m_shutDown = true;
    m_newRecordingPending = false;
    m_connection->shutdown();
    m_scans->shutdown();
    m_readingCycle->stop();
    // Follows the connection and the scans, whose signals can set the banner flashing again.
    m_bannerComposer->stopFlashing();
    // The port closes last, after the parts that talk through it have been told to stop.
    if (m_transport->portOpen())
        m_transport->close();
}
