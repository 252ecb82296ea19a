#include "alarms/AlarmMonitor.h"

#include "alarms/AlarmWatcher.h"
#include "engine/ScanEngine.h"
#include "recordings/SidecarFiles.h"

AlarmMonitor::AlarmMonitor(const ScanEngine &engine, QObject *parent) : QObject(parent), m_engine(engine)
{
    connect(&engine, &ScanEngine::scanStarted, this, &AlarmMonitor::onScanStarted);
    connect(&engine, &ScanEngine::passCompleted, this, &AlarmMonitor::onPassCompleted);
    // Nothing more is written beside the working file once it is saved; the path follows it for
    // what asks.
    connect(&engine, &ScanEngine::recordingSaved, this, [this](const QString &path) {
        if (m_appender)
            m_recordingPath = path;
        m_appender.reset();
    });
}

AlarmMonitor::~AlarmMonitor() = default;

void AlarmMonitor::setMask(std::optional<LimitMask> mask)
{
    m_mask = std::move(mask);
    // The pass under way began before the mask: the watch starts with the next.
    m_maskChangedInPass = m_engine.scan().active();
    m_watcher = m_mask && !m_maskChangedInPass ? std::make_unique<AlarmWatcher>(*m_mask) : nullptr;
    emit watchRestarted();
}

bool AlarmMonitor::inAlarm(int group) const
{
    return m_watcher && group >= 0 && group < static_cast<int>(Band::ChannelGroups.size())
           && m_watcher->inAlarm(group);
}

void AlarmMonitor::onScanStarted(const ScanStart &start)
{
    m_recordingPath = start.workingPath;
    m_appender.reset();
    if (!m_recordingPath.isEmpty())
        m_appender.emplace(sidecarPaths(m_recordingPath).events);
    m_maskChangedInPass = false;
    m_watcher = m_mask ? std::make_unique<AlarmWatcher>(*m_mask) : nullptr;
    emit watchRestarted();
}

void AlarmMonitor::onPassCompleted(const CompletedPass &pass)
{
    if (std::exchange(m_maskChangedInPass, false)) {
        m_watcher = m_mask ? std::make_unique<AlarmWatcher>(*m_mask) : nullptr;
        return;
    }
    // The scan's first, partial sweep is no pass of the recording.
    if (!m_watcher || pass.number < 1)
        return;
    // Its place in the recording, as the report tool numbers the passes it reads.
    const qint64 passNumber = pass.recorded ? pass.records : pass.number;
    for (const AlarmEvent &event :
         m_watcher->addPass(pass.record.LastLevels, passNumber, parsePassTime(pass.record.PassTime)))
        keep(event);
}

void AlarmMonitor::keep(const AlarmEvent &event)
{
    if (m_appender) {
        const EventLineAppender::Outcome outcome = m_appender->append(alarmEventLine(event));
        if (outcome.written) {
            m_lastProblem.clear();
        } else if (!outcome.problemToReport.isEmpty() && outcome.problemToReport != m_lastProblem) {
            // The same file refused again in the next scan is not said again.
            m_lastProblem = outcome.problemToReport;
            emit eventsFileProblem(m_lastProblem);
        }
    }
    emit alarmEvent(event, m_recordingPath);
}
