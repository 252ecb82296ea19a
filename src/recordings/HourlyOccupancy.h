#pragma once

#include "model/Bands.h"
#include "recordings/LevelStatistics.h"
#include "recordings/RecordingRun.h"

#include <array>
#include <optional>
#include <set>

// When in the day each channel group is busy: for every hour of the day by the pass times' own
// clock, over all the days the recording covers, the levels of each group in the passes that
// began in that hour (a group's level in a pass is its strongest measured step, as the level
// statistics take it). Holding levels rather than counts, it answers for any threshold.
// Passes whose time is no date are left out.
class HourlyOccupancy : public RecordSink {
public:
    static constexpr int Hours = 24;

    struct Cell {
        qint64 passesMeasured = 0;
        qint64 passesAtOrAbove = 0;
        double percent() const;
    };

    bool add(const ScanRecord &record, const PassContext &pass) override;
    bool finish() override { return true; }
    QString errorString() const override { return {}; }

    qint64 passesInHour(int hour) const { return m_hourPasses[size_t(hour)]; }
    qint64 days() const { return qint64(m_days.size()); }  // calendar dates with passes
    const LevelHistogram &levels(int hour, int group) const;
    Cell cell(int hour, int group, double thresholdDbm) const;
    // The hour with the largest share at or above the threshold (the one with more passes, then
    // the earlier, among equals); nullopt when the group was never measured.
    std::optional<int> busiestHour(int group, double thresholdDbm) const;
    // Whether every hour with passes had the same share, so no hour is busier than another.
    bool sameEveryHour(int group, double thresholdDbm) const;

private:
    std::array<std::array<LevelHistogram, Band::ChannelGroups.size()>, Hours> m_cells;
    std::array<qint64, Hours> m_hourPasses{};
    std::set<qint64> m_days;
};

// The colour of an occupancy share in the hour-of-day chart, 0xAARRGGBB: from a pale yellow at
// 0 % through orange to a dark red at 100 %, so the busy hours stand out on screen and on paper alike.
quint32 occupancyShade(double percent);
