/*
 * Turns the scan engine's signals into one running SurveyStatus, which statusChanged sends out
 * whole. The constructor reads the settings and connects the signals; onPassCompleted counts
 * passes and passes on the recorded ones, and a timer has checkFreeSpace measure the disk. The
 * pass count ties these together, since its growth between two checks gives the rate behind the
 * free space warning. The recorder and the log are held by reference and must outlive this object.
 */
#include "SurveyAdapter.h"

#include "Recorder.h"
#include "RecorderLog.h"
#include "engine/ScanEngine.h"

#include <QFileInfo>
#include <QTimer>
#include <sys/statvfs.h>

SurveyAdapter::SurveyAdapter(Recorder &recorder, RecorderLog &log, QObject *parent)
    : QObject(parent), m_recorder(recorder), m_log(log), m_freeSpaceTimer(new QTimer(this))
{
    const ScanEngine *engine = &recorder.engine();
    const Options &options = recorder.options();
    m_status.device = recorder.devicePath();
    m_status.startedAt = QDateTime::currentDateTime();
    // Starts at the start time, so it holds a valid time before the first pass.
    m_status.lastPassAt = m_status.startedAt;
    m_status.lowTenths = options.freqLowTenths();
    m_status.highTenths = options.freqHighTenths();
    m_status.topDbm = options.upperLevelLimit();
    m_status.bottomDbm = options.lowerLevelLimit();
    for (size_t group = 0; group < Band::ChannelGroups.size(); ++group)
        m_status.groupsMeasured[group] = options.measures(Band::ChannelGroups[group]);

    connect(engine, &ScanEngine::attemptStarted, this, [this] {
        // The exchange returns the old flag, so the first attempt leaves the count at 0 and the
        // third brings it to 2.
        if (std::exchange(m_connectedBefore, true))
            ++m_status.reconnects;
        announce();
    });
    connect(engine, &ScanEngine::linkStateChanged, this, [this](LinkState state) {
        m_status.link = state == LinkState::Running      ? LinkCondition::Up
                        : state == LinkState::Connecting ? LinkCondition::Connecting
                                                         : LinkCondition::Down;
        announce();
    });
    connect(engine, &ScanEngine::linkLost, this, [this](LinkLoss cause) {
        if (cause != LinkLoss::NoReply && cause != LinkLoss::LoginRefused)
            return;
        ++m_status.missingReplies;
        announce();
    });
    // Not announced by itself; the new count goes out with the next announcement, which spares a
    // signal for each reading.
    connect(engine, &ScanEngine::readingTaken, this, [this] { ++m_status.readings; });
    connect(engine, &ScanEngine::scanStarted, this, [this](const ScanStart &start) {
        ++m_scans;
        m_status.scan = ScanCondition::Scanning;
        // The name of the working file, until recordingSaved puts the saved file's name in its
        // place.
        m_status.recordingName = QFileInfo(m_recorder.engine().recording().workingPath()).fileName();
        m_status.recordingStartedAt = start.startedAt;
        m_status.recordingPasses = 0;
        m_status.recordingBytes = 0;
        announce();
    });
    connect(engine, &ScanEngine::scanStateChanged, this, [this](ScanState state) {
        // Only a running scan can become Stopping, so a state change that comes after scanEnded
        // does not undo Stopped.
        if (state == ScanState::Stopping && m_status.scan == ScanCondition::Scanning) {
            m_status.scan = ScanCondition::Stopping;
            announce();
        }
    });
    connect(engine, &ScanEngine::scanEnded, this, [this] {
        m_status.scan = ScanCondition::Stopped;
        announce();
    });
    connect(engine, &ScanEngine::passCompleted, this, &SurveyAdapter::onPassCompleted);
    connect(engine, &ScanEngine::recordingSaved, this, [this](const QString &path) {
        m_status.recordingName = QFileInfo(path).fileName();
        announce();
    });

    m_freeSpaceTimer->setInterval(FreeSpaceEveryMs);
    connect(m_freeSpaceTimer, &QTimer::timeout, this, &SurveyAdapter::checkFreeSpace);
    m_freeSpaceTimer->start();
    // Must run before the first check, which restarts it to get the time passed.
    m_sinceFreeSpaceCheck.start();
    checkFreeSpace();
}

void SurveyAdapter::onPassCompleted(const CompletedPass &pass)
{
    // Counted before passRecorded is emitted, so the first pass carries number 1. A pass that was
    // not recorded counts too, which can leave gaps in the numbers sent.
    ++m_status.passes;
    m_status.lastPassAt = QDateTime::currentDateTime();
    m_status.recordingPasses = pass.records;
    // Worked out from the record count without asking the file system, and widened first so the
    // product is computed in 64 bits.
    m_status.recordingBytes = qint64(pass.records) * ScanRecord::Size;
    // The pass as the recording holds it; a pass the disk did not take is not shown as one.
    if (pass.recorded)
        emit passRecorded(SurveyPass{m_status.passes, m_scans, m_status.recordingName,
                                     m_status.lastPassAt.toUTC(), pass.record});
    announce();
}

void SurveyAdapter::checkFreeSpace()
{
    struct statvfs filesystem {};
    const QByteArray directory = QFile::encodeName(m_recorder.engine().recording().dataDirectory());
    // On failure the last free space figure stays, and so do the clock and the pass mark, so the
    // next rate covers the whole time since the last check that worked.
    if (::statvfs(directory.constData(), &filesystem) != 0)
        return;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize.
    const qint64 freeBytes = qint64(filesystem.f_bavail) * qint64(filesystem.f_frsize);
    m_status.dataFreeBytes = freeBytes;
    const double seconds = double(m_sinceFreeSpaceCheck.restart()) / 1000.0;
    // Moves the mark to the present count: 120 passes now and 90 at the last check give 30, which
    // over 60 seconds is 0.5 passes a second.
    const qint64 passes = m_status.passes - std::exchange(m_passesAtFreeSpaceCheck, m_status.passes);
    // The first check can come within the same millisecond as the clock's start; it then skips the
    // rate, which would divide by zero, and still announces the free space.
    if (seconds > 0)
        if (const std::optional<QString> warning = m_runway.check(freeBytes, double(passes) / seconds))
            m_log.warning(*warning);
    announce();
}

void SurveyAdapter::announce()
{
    emit statusChanged(m_status);
}
