/*
 * Finds the longest busy run per channel group in one sweep over the passes. add() extends or ends
 * each group's current run, end() moves a finished run to the longest ones, and finish() must
 * follow the last add() before longest() is read.
 */
#include "recordings/BusyRuns.h"

#include "recordings/LevelStatistics.h"
#include "recordings/ReportText.h"

QByteArray BusyRuns::Moment::text() const
{
    return clock ? isoWallClock(*clock) : readablePassTime(stored);
}

BusyRuns::BusyRuns(const GroupThresholds &thresholdsDbm, PassClock clock, qint64 gapLimitSeconds,
                   qint64 lastPass)
    : m_clock(std::move(clock)), m_gapLimit(gapLimitSeconds), m_lastPass(lastPass)
{
    for (size_t group = 0; group < thresholdsDbm.size(); ++group)
        m_weakestBusy[group] = weakestMagnitudeAtOrAbove(thresholdsDbm[group]);
}

void BusyRuns::end(size_t group)
{
    // Of two equally long runs the earlier one stays.
    if (m_current[group].passes > m_longest[group].passes)
        m_longest[group] = m_current[group];
    m_current[group] = {};
}

bool BusyRuns::add(const ScanRecord &record, const PassContext &pass)
{
    if (pass.position > m_lastPass)
        return true;
    const std::optional<qint64> seconds = m_clock.seconds(pass);
    const bool afterGap = seconds && m_previousSeconds && *seconds - *m_previousSeconds >= m_gapLimit;
    if (seconds)
        m_previousSeconds = seconds;
    const auto levels = groupLevels(record.LastLevels);
    for (size_t group = 0; group < levels.size(); ++group) {
        const uint8_t level = levels[group];
        if (afterGap)
            end(group);
        // Levels are magnitudes, so larger is weaker: with a weakest busy level of 90, 85 counts
        // and 95 ends the run. Zero is not measured.
        if (level == 0 || level > m_weakestBusy[group]) {
            end(group);
            continue;
        }
        Run &run = m_current[group];
        run.last = {pass.position, pass.clock, record.PassTime, seconds};
        if (run.passes == 0)
            run.first = run.last;
        ++run.passes;
    }
    return true;
}

bool BusyRuns::finish()
{
    for (size_t group = 0; group < m_current.size(); ++group)
        end(group);
    return true;
}
