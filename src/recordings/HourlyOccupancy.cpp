/*
 * Sorts the levels of dated passes into one histogram per hour of the day and channel group, and
 * reads occupancy shares out of them for a threshold given at query time. add() fills the tallies
 * pass by pass; cell() turns one histogram into a pair of counts, which busiestHour() and
 * sameEveryHour() compare across the day. occupancyShade() keeps no state and maps a percentage to
 * a colour.
 */
#include "recordings/HourlyOccupancy.h"

#include "recordings/PassTimeline.h"

#include <cmath>

double HourlyOccupancy::Cell::percent() const
{
    return passesMeasured > 0 ? 100.0 * double(passesAtOrAbove) / double(passesMeasured) : 0.0;
}

bool HourlyOccupancy::add(const ScanRecord &record, const PassContext &pass)
{
    if (!pass.clock)
        return true;
    const auto hour = size_t(pass.clock->hour);
    ++m_hourPasses[hour];
    // Midnight's seconds over 86400 give a day number, so passes of one date share a single set
    // entry.
    m_days.insert(civilSeconds(WallClock{pass.clock->year, pass.clock->month, pass.clock->day}) / 86400);
    const auto groups = groupLevels(record.LastLevels);
    for (size_t group = 0; group < groups.size(); ++group)
        m_cells[hour][group].add(groups[group]);
    return true;
}

const LevelHistogram &HourlyOccupancy::levels(int hour, int group) const
{
    return m_cells[size_t(hour)][size_t(group)];
}

HourlyOccupancy::Cell HourlyOccupancy::cell(int hour, int group, double thresholdDbm) const
{
    const LevelHistogram &histogram = levels(hour, group);
    return {histogram.samples(), histogram.countAtOrStronger(weakestMagnitudeAtOrAbove(thresholdDbm))};
}

std::optional<int> HourlyOccupancy::busiestHour(int group, double thresholdDbm) const
{
    std::optional<int> busiest;
    Cell best;
    for (int hour = 0; hour < Hours; ++hour) {
        const Cell c = cell(hour, group, thresholdDbm);
        // percent() gives 0 for an unmeasured hour too, so the count has to tell it from a quiet
        // one.
        if (c.passesMeasured == 0)
            continue;
        if (!busiest || c.percent() > best.percent()
            || (c.percent() == best.percent() && c.passesMeasured > best.passesMeasured)) {
            busiest = hour;
            best = c;
        }
    }
    return busiest;
}

bool HourlyOccupancy::sameEveryHour(int group, double thresholdDbm) const
{
    std::optional<double> share;
    for (int hour = 0; hour < Hours; ++hour) {
        const Cell c = cell(hour, group, thresholdDbm);
        if (c.passesMeasured == 0)
            continue;
        // Exact comparison works here: equal ratios such as 1 of 3 and 2 of 6 round to the same
        // double.
        if (share && *share != c.percent())
            return false;
        share = c.percent();
    }
    return true;
}

quint32 occupancyShade(double percent)
{
    struct Stop {
        double red, green, blue;
    };
    constexpr Stop Pale{255, 250, 220}, Orange{245, 150, 40}, DarkRed{140, 10, 10};
    // The scale runs 0 to 2 with orange at 1: 75 % gives t = 1.5, halfway from orange to dark red,
    // so 0xffc15019.
    const double t = std::clamp(percent, 0.0, 100.0) / 50.0;
    const Stop &from = t <= 1 ? Pale : Orange;
    const Stop &to = t <= 1 ? Orange : DarkRed;
    const double f = t <= 1 ? t : t - 1;
    const auto mix = [f](double a, double b) { return quint32(std::lround(a + (b - a) * f)); };
    return 0xff000000u | mix(from.red, to.red) << 16 | mix(from.green, to.green) << 8
           | mix(from.blue, to.blue);
}
