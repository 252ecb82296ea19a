/*
 * Decides, pass by pass and for each channel group, when readings begin or end an alarm. The
 * constructor turns the mask into whole-number bounds per step, against which addReading() sorts
 * readings into m_running; completePass() then feeds each group's result to its lasting state and
 * clears it. Outside an alarm a group counts the passes above the mask in a sliding window, inside
 * one the quiet passes in a row.
 */
#include "alarms/AlarmWatcher.h"

#include <algorithm>
#include <cmath>

AlarmWatcher::AlarmWatcher(LimitMask mask) : m_mask(std::move(mask))
{
    const double margin = m_mask.rule().endMarginDb;
    for (int step = 0; step < Band::StepCount; ++step) {
        const std::optional<double> level = m_mask.stepLevel(step);
        // Both bounds stay 0 and no magnitude is below 0, so such a step neither begins an alarm
        // nor holds one.
        if (!level)
            continue;
        // Above: -magnitude > level; quiet: -magnitude <= level - margin.
        m_aboveBelowMagnitude[static_cast<size_t>(step)] = static_cast<int>(std::ceil(-*level));
        // With a level of -90 and a margin of 3, magnitudes up to 89 are above, 93 and more are
        // quiet, and 90 to 92 are neither. A level of -90.5 rounds up to 91, so that 90 still
        // counts as above.
        m_quietFromMagnitude[static_cast<size_t>(step)] = static_cast<int>(std::ceil(margin - *level));
    }
}

MaskReading AlarmWatcher::readingAt(int step, uint8_t magnitude) const
{
    return {step, -magnitude, m_mask.stepLevel(step).value_or(0.0)};
}

std::vector<AlarmEvent> AlarmWatcher::completePass(qint64 passNumber,
                                                   const std::optional<QDateTime> &passTime)
{
    std::vector<AlarmEvent> events;
    for (int group = 0; group < static_cast<int>(m_groups.size()); ++group) {
        RunningPass &pass = m_running[static_cast<size_t>(group)];
        if (std::optional<AlarmEvent> event = completeGroupPass(group, pass, passNumber, passTime))
            events.push_back(std::move(*event));
        // Without this the readings would carry over into the next pass.
        pass = {};
    }
    return events;
}

std::vector<AlarmEvent> AlarmWatcher::addPass(const std::array<uint8_t, Band::StepCount> &lastLevels,
                                              qint64 passNumber, const std::optional<QDateTime> &passTime)
{
    for (int step = 0; step < Band::StepCount; ++step)
        addReading(step, lastLevels[static_cast<size_t>(step)]);
    return completePass(passNumber, passTime);
}

std::optional<AlarmEvent> AlarmWatcher::completeGroupPass(int group, const RunningPass &pass,
                                                          qint64 passNumber,
                                                          const std::optional<QDateTime> &passTime)
{
    const AlarmRule &rule = m_mask.rule();
    GroupState &state = m_groups[static_cast<size_t>(group)];
    const std::optional<MaskReading> above =
        pass.above ? std::optional(readingAt(pass.strongestStep, pass.strongestMagnitude)) : std::nullopt;

    if (!state.inAlarm) {
        state.window.push_back({passNumber, passTime, above});
        state.passesAbove += above ? 1 : 0;
        // With 2 of 3 passes needed, above, quiet, above begins an alarm; above, quiet, quiet,
        // above does not, as the first has left the window.
        if (state.window.size() > static_cast<size_t>(rule.beginWindow)) {
            state.passesAbove -= state.window.front().above ? 1 : 0;
            state.window.pop_front();
        }
        if (state.passesAbove < rule.beginPasses)
            return std::nullopt;
        // At least K of the window's passes were above the mask.
        const auto first = std::find_if(state.window.begin(), state.window.end(),
                                        [](const PastPass &past) { return past.above.has_value(); });
        MaskReading strongest = *first->above;
        // Only a stronger reading replaces the one held, so the earliest of equals stays.
        for (auto past = first; past != state.window.end(); ++past)
            if (past->above && past->above->dbm > strongest.dbm)
                strongest = *past->above;
        state.inAlarm = true;
        state.firstPass = first->number;
        state.firstPassTime = first->time;
        state.lastUnquietPass = passNumber;
        state.strongest = strongest;
        state.quietPasses = 0;
        // The passes that began this alarm must not count towards the next.
        state.window.clear();
        state.passesAbove = 0;
        return AlarmEvent{
            AlarmEvent::Kind::Begin, group, state.strongest, state.firstPass, passNumber, passTime, {}};
    }

    if (above && above->dbm > state.strongest.dbm)
        state.strongest = *above;
    // A reading within the margin is enough to start the quiet count again.
    if (!pass.quiet) {
        state.quietPasses = 0;
        state.lastUnquietPass = passNumber;
        return std::nullopt;
    }
    if (++state.quietPasses == 1)
        state.quietSince = passTime;
    if (state.quietPasses < rule.endPasses)
        return std::nullopt;
    // With 3 quiet passes needed and pass 6 the last unquiet one, the end comes at pass 9 with its
    // time, names 6 as the last pass, and lasts until the start of 7.
    AlarmEvent end{
        AlarmEvent::Kind::End, group, state.strongest, state.firstPass, state.lastUnquietPass, passTime, {}};
    // A clock set back during the alarm would give a negative duration.
    if (state.firstPassTime && state.quietSince)
        end.durationSeconds = std::max<qint64>(0, state.firstPassTime->secsTo(*state.quietSince));
    state = {};
    return end;
}
