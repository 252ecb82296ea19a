#pragma once

#include "analyzer/ChannelAdvice.h"
#include "recordings/RecordingEvents.h"

#include <optional>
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

class AlarmSpans {
public:
    void clear() { m_spans.clear(); }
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
};
