/*
 * Keeps a sliding record of the survey for the web view. A new pass updates the weakest levels of
 * its scan, enters the occupancy histograms and the list of kept passes, and then pushes out what
 * has become too old, measured from its own end and not from the clock. Events are listed and also
 * switch the groups' alarms. There is no locking.
 */
#include "SurveyHistory.h"

#include <algorithm>

QByteArray groupLabel(size_t group)
{
    return QByteArray(Band::ChannelGroups[group].name).replace(' ', QByteArray());
}

void SurveyHistory::setStatus(std::shared_ptr<const SurveyStatus> status)
{
    // A null status is ignored, so m_status keeps pointing at something and status() can
    // dereference it.
    if (!status)
        return;
    // A new recording is watched afresh: an alarm of the last one ended with it.
    if (status->recordingStartedAt != m_status->recordingStartedAt)
        for (GroupAlarms &alarms : m_alarms)
            alarms.active = false;
    m_status = std::move(status);
}

void SurveyHistory::addPass(std::shared_ptr<const SurveyPass> pass)
{
    if (!pass)
        return;
    // Must run before m_latest is replaced below, as it compares the new pass's scan with the
    // previous one.
    if (!m_latest || m_latest->scan != pass->scan)
        m_weakest.fill(0);
    for (size_t step = 0; step < m_weakest.size(); ++step) {
        const uint8_t level = pass->record.LastLevels[step];
        // Levels are magnitudes, so the larger number is the weaker signal: 95 replaces 80,
        // meaning -95 dBm instead of -80.
        if (stepState(level) == StepState::Measured && level > m_weakest[step])
            m_weakest[step] = level;
    }

    // The same levels are kept beside the histograms, so trimming can later remove exactly what
    // was added.
    Counted counted{pass->endedAt, groupLevels(pass->record.LastLevels)};
    for (size_t group = 0; group < counted.levels.size(); ++group)
        m_groupLevels[group].add(counted.levels[group]);
    m_occupancyWindow.push_back(counted);

    m_latest = pass;
    m_passes.push_back(std::move(pass));
    // Taken from m_latest because pass has been moved from. The newest pass is not older than this
    // limit, so the loop stops before the deque is empty.
    const QDateTime keptFrom = m_latest->endedAt.addSecs(-KeptPassSeconds);
    while (m_passes.size() > MostKeptPasses || m_passes.front()->endedAt < keptFrom)
        m_passes.pop_front();
    trimOccupancyWindow();
}

void SurveyHistory::trimOccupancyWindow()
{
    const QDateTime countedFrom = m_latest->endedAt.addSecs(-OccupancySeconds);
    while (!m_occupancyWindow.empty() && m_occupancyWindow.front().endedAt <= countedFrom) {
        const Counted &oldest = m_occupancyWindow.front();
        for (size_t group = 0; group < oldest.levels.size(); ++group)
            m_groupLevels[group].remove(oldest.levels[group]);
        m_occupancyWindow.pop_front();
    }
}

void SurveyHistory::addEvent(const QJsonObject &event)
{
    m_events.push_back(event);
    if (m_events.size() > MostKeptEvents)
        m_events.pop_front();
    const QString kind = event.value(QStringLiteral("kind")).toString();
    const bool begins = kind == QStringLiteral("alarm-begin");
    if (!begins && kind != QStringLiteral("alarm-end"))
        return;
    const int group = Band::groupNamed(event.value(QStringLiteral("group")).toString());
    if (group < 0)
        return;
    GroupAlarms &alarms = m_alarms[size_t(group)];
    // A repeated begin is not counted again: begin, begin, end gives a total of 1.
    if (begins && !alarms.active)
        ++alarms.total;
    alarms.active = begins;
}

std::vector<std::shared_ptr<const SurveyPass>> SurveyHistory::passesAfter(qint64 id, size_t most) const
{
    // The binary search relies on ids rising through m_passes.
    const auto first = std::upper_bound(m_passes.begin(), m_passes.end(), id,
                                        [](qint64 after, const auto &pass) { return after < pass->id; });
    const auto count = std::min<size_t>(most, size_t(std::distance(first, m_passes.end())));
    return {first, first + qsizetype(count)};
}

bool SurveyHistory::passesLostAfter(qint64 id) const
{
    const qint64 oldestKept = m_passes.empty() ? latestPassId() + 1 : m_passes.front()->id;
    // With 10 as the oldest kept id, a reader at 9 has lost nothing, while one at 8 has missed 9.
    return id + 1 < oldestKept && id < latestPassId();
}

SurveyHistory::GroupArray SurveyHistory::occupancy() const
{
    GroupArray figures;
    for (size_t group = 0; group < figures.size(); ++group)
        figures[group] = occupancyFigures(m_groupLevels[group], DefaultOccupancyThresholdDbm);
    return figures;
}
