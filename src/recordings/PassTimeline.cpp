/*
 * Turns the wall clocks of passes into seconds and derives from them the typical pass length, the
 * gaps and the covered time. PassClock applies the zone offsets; PassTimeline::add() collects
 * intervals between successive dated passes, which must arrive in recording order. Since the gap
 * limit depends on the median interval, finish() settles the gaps and durations, and their
 * accessors hold just defaults before it.
 */
#include "recordings/PassTimeline.h"

namespace {

constexpr qint64 SecondsPerDay = 86400;

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
qint64 daysFromCivil(int year, int month, int day)
{
    // Years are counted from March, which puts the leap day last. 1970-01-01 becomes year 1969,
    // day 306, and 4 * 146097 + 135080 - 719468 = 0.
    const qint64 y = year - (month <= 2 ? 1 : 0);
    // Division truncates towards zero, so negative years are shifted to round down.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yearOfEra = y - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

qint64 civilSeconds(const WallClock &clock)
{
    return daysFromCivil(clock.year, clock.month, clock.day) * SecondsPerDay + qint64{clock.hour} * 3600
           + qint64{clock.minute} * 60 + clock.second;
}

PassClock::PassClock(std::vector<ZoneSpan> zones) : m_zones(std::move(zones)) {}

std::optional<int> PassClock::offsetAt(qint64 pass) const
{
    if (m_zones.empty())
        return std::nullopt;
    int offset = m_zones.front().offsetSeconds;
    for (const ZoneSpan &span : m_zones) {
        // Stopping here needs spans sorted by fromPass. A pass before the first span takes that
        // span's offset.
        if (span.fromPass > pass)
            break;
        offset = span.offsetSeconds;
    }
    return offset;
}

std::optional<qint64> PassClock::seconds(const PassContext &pass) const
{
    if (!pass.clock)
        return std::nullopt;
    // Local time less its offset is UTC: 12:00 at 3600 s becomes 11:00.
    return civilSeconds(*pass.clock) - offsetAt(pass.position).value_or(0);
}

PassTimeline::PassTimeline(PassClock clock) : m_clock(std::move(clock)) {}

bool PassTimeline::add(const ScanRecord &, const PassContext &pass)
{
    const std::optional<qint64> seconds = m_clock.seconds(pass);
    if (!seconds)
        return true;
    ++m_dated;
    if (!m_firstSeconds) {
        m_firstSeconds = seconds;
        m_firstClock = pass.clock;
    }
    m_lastClock = pass.clock;
    if (m_lastSeconds) {
        const qint64 interval = *seconds - *m_lastSeconds;
        if (interval < 0) {
            ++m_backward;
        } else {
            // Longer intervals share the last bucket, while the sum below keeps their full length.
            ++m_intervals[size_t(std::min(interval, HistogramSeconds))];
            m_forwardSeconds += interval;
            // The final limit is never below the floor, so shorter intervals need not be kept.
            if (interval >= GapFloorSeconds && m_candidates.size() < GapCandidatesKept)
                m_candidates.push_back({m_lastPosition, pass.position, *m_lastSeconds, *seconds});
        }
    }
    m_lastSeconds = seconds;
    m_lastPosition = pass.position;
    return true;
}

bool PassTimeline::finish()
{
    qint64 count = 0;
    for (const qint64 n : m_intervals)
        count += n;
    qint64 median = 0;
    for (qint64 seconds = 0, seen = 0; seconds <= HistogramSeconds; ++seconds) {
        seen += m_intervals[size_t(seconds)];
        // Takes the lower median. Intervals 5, 5, 6 and 40 give 5, so the limit is 16 and 40 is a
        // gap.
        if (count > 0 && seen * 2 >= count) {
            median = seconds;
            break;
        }
    }
    m_gapLimit = std::max(GapFloorSeconds, GapFactor * median + 1);
    m_gaps.clear();
    qint64 gapSeconds = 0;
    for (const Gap &gap : m_candidates) {
        if (gap.seconds() >= m_gapLimit) {
            m_gaps.push_back(gap);
            gapSeconds += gap.seconds();
        }
    }
    const qint64 passIntervals = count - qint64(m_gaps.size());
    const qint64 inPasses = m_forwardSeconds - gapSeconds;
    // Rounded mean of the rest: (16 + 1) / 3 = 5.
    m_passSeconds =
        passIntervals > 0 ? std::max<qint64>(1, (inPasses + passIntervals / 2) / passIntervals) : 1;
    // The last pass has no interval after it, so one pass length is added: 16 + 5 = 21.
    m_coveredSeconds = m_dated > 0 ? inPasses + m_passSeconds : 0;
    return true;
}

qint64 PassTimeline::spanSeconds() const
{
    if (!m_firstSeconds || !m_lastSeconds)
        return 0;
    // A clock set back can put the last pass before the first, hence the floor of 0.
    return std::max<qint64>(0, *m_lastSeconds - *m_firstSeconds) + m_passSeconds;
}
