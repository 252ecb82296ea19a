#pragma once

#include "analyzer/ChannelAdvice.h"
#include "recordings/RecordingEvents.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

// When each channel group was in alarm, from the alarm events of a recording in their order: an
// alarm runs from its first pass above the mask to the last pass that was not quiet, or on to
// every later pass while it has not ended.
struct AlarmSpan {
    int group = 0;
    qint64 firstPass = 0;
    std::optional<qint64> lastPass;  // nullopt: still on
    bool operator==(const AlarmSpan &) const = default;
};

// Cheap enough for the waterfall's every row over the alarms of a long survey.
class AlarmSpans {
public:
    void clear();
    void add(const AlarmEvent &event);
    // The alarms still on stop at the pass: the watch began afresh and they will get no end.
    void stopOpenAt(qint64 pass);

    const std::vector<AlarmSpan> &spans() const { return m_spans; }
    // The groups in alarm at the pass (from 1).
    GroupFlags groupsInAlarmAt(qint64 pass) const;
    // Whether any group was in alarm at a pass among first...last.
    bool anyInAlarm(qint64 firstPass, qint64 lastPass) const;

private:
    std::vector<AlarmSpan> m_spans;
    std::array<std::optional<size_t>, Band::ChannelGroups.size()> m_open{};  // each group's span still on
    // The passes in alarm of any group, merged and in order, made again when asked after a change.
    mutable std::vector<std::pair<qint64, qint64>> m_union;
    mutable bool m_unionStale = false;
};
