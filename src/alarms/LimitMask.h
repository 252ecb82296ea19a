#pragma once

#include "model/Bands.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

// When a channel group's alarm begins and ends: it begins when at least `beginPasses` (K) of
// the last `beginWindow` (M) passes had a measured step of the group above the mask, and ends
// when `endPasses` (C) passes in a row kept every measured step of the group at least
// `endMarginDb` (H) below it.
struct AlarmRule {
    // The keys of the mask file and the letters the manual uses.
    enum class Key { K, M, C, H };
    static constexpr int LongestWindow = 1000;
    static constexpr int LongestEnd = 1'000'000;
    static constexpr double WidestEndMarginDb = 200.0;

    int beginPasses = 2;
    int beginWindow = 3;
    int endPasses = 3;
    double endMarginDb = 3.0;

    bool operator==(const AlarmRule &) const = default;
};

// What is wrong with one key's value, in the words of the mask file; empty when it is sound.
QString ruleValueProblem(AlarmRule::Key key, double value);
// The same of a whole rule, which also needs K to be at most M.
QString ruleProblem(const AlarmRule &rule);
// Sets a key's value, which ruleValueProblem() has found sound.
void setRuleValue(AlarmRule &rule, AlarmRule::Key key, double value);
char ruleKeyLetter(AlarmRule::Key key);
// The rule in words: "an alarm begins when 2 of the last 3 passes are above the mask, and ends
// after 3 passes at least 3 dB below it".
QString alarmRuleText(const AlarmRule &rule);

// A point of the mask's line, in MHz and recorded dBm.
struct MaskPoint {
    double mhz = 0.0;
    double dbm = 0.0;
    bool operator==(const MaskPoint &) const = default;
};

using GroupMaskLevels = std::array<std::optional<double>, Band::ChannelGroups.size()>;

// The level each step of the band is watched against, in recorded dBm (before the analyzer's
// level offset, which only moves how the mask is drawn). The line through the points runs
// straight between two points and flat before the first and after the last; a group given a
// level of its own takes that level in place of the line. A step with neither is not watched.
// The steps' levels are worked out once, when the mask is made.
class LimitMask {
public:
    // Lowest and highest level a mask takes.
    static constexpr double WeakestDbm = -200.0;
    static constexpr double StrongestDbm = 0.0;

    LimitMask() = default;
    // The points in rising frequency, all inside the band.
    LimitMask(std::vector<MaskPoint> points, const GroupMaskLevels &groupLevels, const AlarmRule &rule);

    const std::vector<MaskPoint> &points() const { return m_points; }
    const GroupMaskLevels &groupLevels() const { return m_groupLevels; }
    const AlarmRule &rule() const { return m_rule; }
    void setRule(const AlarmRule &rule) { m_rule = rule; }

    // The mask's level at a step; nullopt where the step is not watched.
    std::optional<double> stepLevel(int step) const;
    bool watchesNothing() const { return m_points.empty() && !hasGroupLevels(); }

    bool operator==(const LimitMask &other) const
    {
        return m_points == other.m_points && m_groupLevels == other.m_groupLevels && m_rule == other.m_rule;
    }

private:
    bool hasGroupLevels() const;

    std::vector<MaskPoint> m_points;
    GroupMaskLevels m_groupLevels{};
    AlarmRule m_rule;
    std::array<std::optional<double>, Band::StepCount> m_stepLevels{};
};
