#pragma once

#include "recordings/RecordingMeta.h"
#include "recordings/RecordingRun.h"

#include <array>
#include <optional>
#include <vector>

// Seconds of a wall clock counted as if it were UTC, from 1970; exact for any calendar date.
qint64 civilSeconds(const WallClock &clock);

// A pass's time as seconds from 1970 in UTC, through the zones of the recording's account: the
// pass times are local wall clocks, and only the account says which offset each one had. Without
// zones the wall clock is taken as it is, in a zone unknown.
class PassClock {
public:
    explicit PassClock(std::vector<ZoneSpan> zones = {});
    bool knowsZone() const { return !m_zones.empty(); }
    std::optional<qint64> seconds(const PassContext &pass) const;
    // The UTC offset of a pass, nullopt without zones.
    std::optional<int> offsetAt(qint64 pass) const;

private:
    std::vector<ZoneSpan> m_zones;
};

// The time line of a recording's passes: its first and last pass, how long a pass takes, the
// gaps where no pass was made, and how much of the span the passes cover. An interval counts as
// a gap when it is at least GapFloorSeconds and more than GapFactor typical intervals long.
class PassTimeline : public RecordSink {
public:
    static constexpr qint64 GapFloorSeconds = 10, GapFactor = 3;
    static constexpr size_t GapCandidatesKept = 100'000;

    struct Gap {
        qint64 lastPass = 0, nextPass = 0;  // positions either side
        qint64 fromSeconds = 0, toSeconds = 0;
        qint64 seconds() const { return toSeconds - fromSeconds; }
    };

    explicit PassTimeline(PassClock clock);
    bool add(const ScanRecord &record, const PassContext &pass) override;
    bool finish() override;
    QString errorString() const override { return {}; }

    const PassClock &clock() const { return m_clock; }
    qint64 datedPasses() const { return m_dated; }
    // The first and last dated pass: their wall clocks as recorded, and their seconds.
    const std::optional<WallClock> &firstClock() const { return m_firstClock; }
    const std::optional<WallClock> &lastClock() const { return m_lastClock; }
    std::optional<qint64> firstSeconds() const { return m_firstSeconds; }
    std::optional<qint64> lastSeconds() const { return m_lastSeconds; }
    // How long a pass takes: the mean of the intervals that are no gaps, at least 1 s.
    qint64 passSeconds() const { return m_passSeconds; }
    qint64 gapLimitSeconds() const { return m_gapLimit; }
    const std::vector<Gap> &gaps() const { return m_gaps; }  // in their order
    // From the first pass's start to the last pass's end, and the part of it in passes.
    qint64 spanSeconds() const;
    qint64 coveredSeconds() const { return m_coveredSeconds; }
    // Times that went back from one pass to the next: a clock set back, or a zone unknown.
    qint64 backwardSteps() const { return m_backward; }
    bool gapsCounted() const { return m_candidates.size() < GapCandidatesKept; }  // all of them

private:
    static constexpr qint64 HistogramSeconds = 3600;

    PassClock m_clock;
    qint64 m_dated = 0, m_backward = 0;
    std::optional<WallClock> m_firstClock, m_lastClock;
    std::optional<qint64> m_firstSeconds, m_lastSeconds;
    qint64 m_lastPosition = 0;
    std::array<qint64, HistogramSeconds + 1> m_intervals{};  // by whole seconds; the last for longer
    qint64 m_forwardSeconds = 0;
    std::vector<Gap> m_candidates, m_gaps;
    qint64 m_passSeconds = 1, m_gapLimit = GapFloorSeconds, m_coveredSeconds = 0;
};
