#pragma once

#include "alarms/LimitMask.h"
#include "recordings/RecordingEvents.h"
#include "recordings/ScanRecord.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// Watches the passes of a scan, or of a recording read afterwards, against a mask by its rule,
// group by group, and says when an alarm begins and ends. Readings are level magnitudes as the
// recording holds them (85 is -85 dBm); a byte that is no reading (group off, outside the
// limits, no reply) is never above the mask, and a pass in which a group had no reading counts
// as quiet for it.
class AlarmWatcher {
public:
    explicit AlarmWatcher(LimitMask mask);

    const LimitMask &mask() const { return m_mask; }

    // A reading of the running pass; cheap enough for every reading of the scan.
    void addReading(int step, uint8_t magnitude)
    {
        if (!isStepIndex(step) || stepState(magnitude) != StepState::Measured)
            return;
        const auto index = static_cast<size_t>(step);
        RunningPass &pass = m_running[static_cast<size_t>(Band::groupOfStep(step))];
        if (magnitude < m_aboveBelowMagnitude[index]) {
            if (!pass.above || magnitude < pass.strongestMagnitude) {
                pass.above = true;
                pass.strongestMagnitude = magnitude;
                pass.strongestStep = step;
            }
        }
        if (magnitude < m_quietFromMagnitude[index])
            pass.quiet = false;
    }

    // Ends the running pass, with its number and its pass time, and hands back the events it
    // decided, in the order of the groups.
    std::vector<AlarmEvent> completePass(qint64 passNumber, const std::optional<QDateTime> &passTime);

    // A whole pass at once: its last levels as the recording holds them.
    std::vector<AlarmEvent> addPass(const std::array<uint8_t, Band::StepCount> &lastLevels, qint64 passNumber,
                                    const std::optional<QDateTime> &passTime);

    bool inAlarm(int group) const { return m_groups[static_cast<size_t>(group)].inAlarm; }

private:
    struct RunningPass {
        bool above = false;
        bool quiet = true;
        uint8_t strongestMagnitude = 0;
        int strongestStep = 0;
    };
    struct PastPass {
        qint64 number = 0;
        std::optional<QDateTime> time;
        std::optional<MaskReading> above;  // the strongest reading above the mask
    };
    struct GroupState {
        std::deque<PastPass> window;  // the last M passes while not in alarm
        int passesAbove = 0;          // of them
        bool inAlarm = false;
        qint64 firstPass = 0;
        std::optional<QDateTime> firstPassTime;
        qint64 lastUnquietPass = 0;
        MaskReading strongest;
        int quietPasses = 0;  // in a row
        std::optional<QDateTime> quietSince;
    };

    MaskReading readingAt(int step, uint8_t magnitude) const;
    std::optional<AlarmEvent> completeGroupPass(int group, const RunningPass &pass, qint64 passNumber,
                                                const std::optional<QDateTime> &passTime);

    LimitMask m_mask;
    // A reading is above the mask where its magnitude is below the first, quiet where it is at
    // least the second; both 0 where the step is not watched.
    std::array<int, Band::StepCount> m_aboveBelowMagnitude{};
    std::array<int, Band::StepCount> m_quietFromMagnitude{};
    std::array<RunningPass, Band::ChannelGroups.size()> m_running{};
    std::array<GroupState, Band::ChannelGroups.size()> m_groups{};
};
