#include "ScanEngine.h"

#include "radio/LoginCheck.h"
#include "radio/RadioConnection.h"
#include "radio/ReadingCycle.h"
#include "radio/SerialComm.h"
#include "scans/ScanController.h"

ScanEngine::ScanEngine(const Profile &profile, const Options &options, const QString &dataDirectory,
                       ProgramTime &time, DeviceLookup devices, QObject *parent)
    : QObject(parent), m_recording(dataDirectory), m_transport(new SerialComm(std::move(devices), this)),
      m_connection(new RadioConnection(*m_transport, profile, m_link, options, m_banner, time, this)),
      m_readingCycle(new ReadingCycle(*m_transport, m_link, options, time, this)),
      m_loginCheck(new LoginCheck(m_captions, this)),
      m_scans(new ScanController(m_scan, options, m_banner, m_captions, m_readings, m_recording, time, this))
{
    m_transport->setObjectName(QStringLiteral("msComm"));
    RadioConnection *connection = m_connection;
    ReadingCycle *cycle = m_readingCycle;
    ScanController *scans = m_scans;

    connect(connection, &RadioConnection::attemptStarted, scans, &ScanController::onConnectionStarted);
    connect(connection, &RadioConnection::loggedIn, scans, &ScanController::startScan);
    connect(connection, &RadioConnection::linkLost, scans, &ScanController::onLinkLost);

    // The reading cycle's steps go to the scans, which keep them.
    connect(cycle, &ReadingCycle::readingArrived, scans, &ScanController::onReadingArrived);
    connect(cycle, &ReadingCycle::readingUnusable, scans, &ScanController::onReadingUnusable);
    connect(cycle, &ReadingCycle::stepSkipped, scans, &ScanController::onStepSkipped);
    connect(cycle, &ReadingCycle::passWrapped, scans, &ScanController::completePass);
    connect(cycle, &ReadingCycle::replyMissing, scans, &ScanController::onReplyMissing);
    connect(cycle, &ReadingCycle::radioClosed, scans, &ScanController::onRadioClosed);
    connect(cycle, &ReadingCycle::nothingMeasurable, scans, &ScanController::onNothingMeasurable);
    connect(cycle, &ReadingCycle::linkAnswered, connection, &RadioConnection::stopWatchdog);

    // What follows a login tells whether the radio took the password.
    LoginCheck *loginCheck = m_loginCheck;
    connect(connection, &RadioConnection::loggedIn, loginCheck, &LoginCheck::onLoggedIn);
    connect(cycle, &ReadingCycle::firstRequest, loginCheck, &LoginCheck::onFirstRequest);
    connect(cycle, &ReadingCycle::linkAnswered, loginCheck, &LoginCheck::onLinkAnswered);
    connect(cycle, &ReadingCycle::replyHandled, loginCheck, &LoginCheck::onReplyHandled);
    connect(cycle, &ReadingCycle::replyMissing, loginCheck, &LoginCheck::onReplyMissing);

    connect(scans, &ScanController::cycleStartRequested, cycle, &ReadingCycle::start);
    connect(scans, &ScanController::cycleStopRequested, cycle, &ReadingCycle::stop);
    connect(scans, &ScanController::linkReleased, connection, &RadioConnection::releaseLink);
    connect(scans, &ScanController::connectionAllowed, connection, &RadioConnection::allowStart);
    connect(scans, &ScanController::reconnectRequested, connection, &RadioConnection::startConnection);
    connect(scans, &ScanController::connectionHeld, connection, &RadioConnection::setHeld);
}

ScanEngine::~ScanEngine() = default;

void ScanEngine::shutdown()
{
    m_connection->shutdown();
    m_scans->shutdown();
    m_readingCycle->stop();
    m_banner.setFlashing(false);
    if (m_transport->portOpen())
        m_transport->close();
}
