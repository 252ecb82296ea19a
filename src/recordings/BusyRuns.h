#pragma once

#include "model/Bands.h"
#include "recordings/PassTimeline.h"
#include "recordings/RecordingRun.h"

#include <QByteArray>

#include <array>
#include <optional>

using GroupThresholds = std::array<double, Band::ChannelGroups.size()>;  // dBm

// The longest run of passes in which each channel group was busy (its level at or above its
// threshold). A run ends at a pass where the group was not busy or not measured, and at a gap of
// the time line, so passes either side of an outage never make one run. Only passes up to
// `lastPass` count, so a second reading of a recording that grew meanwhile matches the first.
class BusyRuns : public RecordSink {
public:
    // One pass of a run.
    struct Moment {
        qint64 pass = 0;
        std::optional<WallClock> clock;
        QByteArray stored;  // the record's own time
        std::optional<qint64> seconds;
        QByteArray text() const;  // as the reports print pass times
    };
    struct Run {
        qint64 passes = 0;
        Moment first, last;
    };

    BusyRuns(const GroupThresholds &thresholdsDbm, PassClock clock, qint64 gapLimitSeconds, qint64 lastPass);
    bool add(const ScanRecord &record, const PassContext &pass) override;
    bool finish() override;
    QString errorString() const override { return {}; }

    const Run &longest(int group) const { return m_longest[size_t(group)]; }

private:
    void end(size_t group);

    std::array<int, Band::ChannelGroups.size()> m_weakestBusy{};
    PassClock m_clock;
    qint64 m_gapLimit, m_lastPass;
    std::optional<qint64> m_previousSeconds;
    std::array<Run, Band::ChannelGroups.size()> m_current, m_longest;
};
