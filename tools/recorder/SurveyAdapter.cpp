#include "SurveyAdapter.h"

#include "Recorder.h"
#include "RecorderLog.h"
#include "engine/ScanEngine.h"
#include "radio/RadioConnection.h"
#include "radio/ReadingCycle.h"
#include "scans/ScanController.h"

#include <QFileInfo>
#include <QTimer>
#include <sys/statvfs.h>

SurveyAdapter::SurveyAdapter(Recorder &recorder, RecorderLog &log, QObject *parent)
    : QObject(parent), m_recorder(recorder), m_log(log), m_freeSpaceTimer(new QTimer(this))
{
    ScanEngine &engine = recorder.engine();
    const Options &options = recorder.options();
    m_status.device = recorder.devicePath();
    m_status.startedAt = QDateTime::currentDateTime();
    m_status.lastPassAt = m_status.startedAt;
    m_status.lowTenths = options.freqLowTenths();
    m_status.highTenths = options.freqHighTenths();
    m_status.topDbm = options.upperLevelLimit();
    m_status.bottomDbm = options.lowerLevelLimit();
    for (size_t group = 0; group < Band::ChannelGroups.size(); ++group)
        m_status.groupsMeasured[group] = recorder.measures(Band::ChannelGroups[group]);

    connect(&engine.connection(), &RadioConnection::attemptStarted, this, [this] {
        if (std::exchange(m_connectedBefore, true))
            ++m_status.reconnects;
        announce();
    });
    connect(&engine.link(), &LinkStatus::stateChanged, this, [this](LinkState state) {
        m_status.link = state == LinkState::Running      ? LinkCondition::Up
                        : state == LinkState::Connecting ? LinkCondition::Connecting
                                                         : LinkCondition::Down;
        announce();
    });
    connect(&engine.readingCycle(), &ReadingCycle::replyMissing, this, [this] {
        ++m_status.missingReplies;
        announce();
    });
    connect(&engine.scans(), &ScanController::readingTaken, this, [this] { ++m_status.readings; });
    connect(&engine.scans(), &ScanController::scanStarted, this, [this] {
        ++m_scans;
        m_status.scan = ScanCondition::Scanning;
        m_status.recordingName = QFileInfo(m_recorder.engine().recording().workingPath()).fileName();
        m_status.recordingStartedAt = m_recorder.engine().scan().startedAt();
        m_status.recordingPasses = 0;
        m_status.recordingBytes = 0;
        announce();
    });
    connect(&engine.scan(), &ScanStatus::stopRequestedChanged, this, [this](bool stopping) {
        if (stopping && m_status.scan == ScanCondition::Scanning) {
            m_status.scan = ScanCondition::Stopping;
            announce();
        }
    });
    connect(&engine.scans(), &ScanController::scanEnded, this, [this] {
        m_status.scan = ScanCondition::Stopped;
        announce();
    });
    connect(&engine.scans(), &ScanController::passCompleted, this,
            [this](int32_t, int32_t records) { onPassCompleted(records); });
    connect(&engine.scans(), &ScanController::recordingSaved, this, [this] {
        m_status.recordingName = QFileInfo(m_recorder.engine().recording().openPath()).fileName();
        announce();
    });

    m_freeSpaceTimer->setInterval(FreeSpaceEveryMs);
    connect(m_freeSpaceTimer, &QTimer::timeout, this, &SurveyAdapter::checkFreeSpace);
    m_freeSpaceTimer->start();
    m_sinceFreeSpaceCheck.start();
    checkFreeSpace();
}

void SurveyAdapter::onPassCompleted(qint64 records)
{
    ScanRecording &recording = m_recorder.engine().recording();
    ++m_status.passes;
    m_status.lastPassAt = QDateTime::currentDateTime();
    m_status.recordingPasses = records;
    m_status.recordingBytes = records * ScanRecord::Size;
    // The pass as the recording holds it; a pass the disk did not take is not shown as one.
    if (const std::optional<ScanRecord> record =
            recording.isWorking() && records > 0 ? recording.readRecord(records) : std::nullopt) {
        emit passRecorded(SurveyPass{m_status.passes, m_scans, m_status.recordingName,
                                     m_status.lastPassAt.toUTC(), *record});
    }
    announce();
}

void SurveyAdapter::checkFreeSpace()
{
    struct statvfs filesystem {};
    const QByteArray directory = QFile::encodeName(m_recorder.engine().recording().dataDirectory());
    if (::statvfs(directory.constData(), &filesystem) != 0)
        return;
    const qint64 freeBytes = qint64(filesystem.f_bavail) * qint64(filesystem.f_frsize);
    m_status.dataFreeBytes = freeBytes;
    const double seconds = double(m_sinceFreeSpaceCheck.restart()) / 1000.0;
    const qint64 passes = m_status.passes - std::exchange(m_passesAtFreeSpaceCheck, m_status.passes);
    if (seconds > 0)
        if (const std::optional<QString> warning = m_runway.check(freeBytes, double(passes) / seconds))
            m_log.warning(*warning);
    announce();
}

void SurveyAdapter::announce()
{
    emit statusChanged(m_status);
}
