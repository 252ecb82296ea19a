/*
 * Holds the rule that begins and ends an alarm and the level each step of the band is compared
 * with. A rule is built key by key: ruleValueProblem() judges a value, setRuleValue() stores it,
 * and ruleProblem() judges the finished whole, since K and M can only be compared once both are
 * known. LimitMask turns points and group levels into one level a step when it is made, so later
 * lookups only read an array.
 */
#include "alarms/LimitMask.h"

#include "platform/Formats.h"

#include <cmath>
#include <utility>

char ruleKeyLetter(AlarmRule::Key key)
{
    switch (key) {
    case AlarmRule::Key::K: return 'K';
    case AlarmRule::Key::M: return 'M';
    case AlarmRule::Key::C: return 'C';
    case AlarmRule::Key::H: return 'H';
    }
    return '?';
}

QString alarmRuleText(const AlarmRule &rule)
{
    QString begins;
    // The order of the tests matters: K 1 with M 1 would also pass the next one and read "1 passes
    // in a row are". K 3 with M 3 gives "3 passes in a row are", K 1 with M 4 "1 of the last 4
    // passes is".
    if (rule.beginWindow == 1)
        begins = QStringLiteral("a pass is");
    else if (rule.beginPasses == rule.beginWindow)
        begins = QStringLiteral("%1 passes in a row are").arg(rule.beginPasses);
    else
        begins = QStringLiteral("%1 of the last %2 passes %3")
                     .arg(rule.beginPasses)
                     .arg(rule.beginWindow)
                     .arg(rule.beginPasses == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    const QString ends =
        rule.endPasses == 1 ? QStringLiteral("a pass") : QStringLiteral("%1 passes").arg(rule.endPasses);
    return QStringLiteral("an alarm begins when %1 above the mask, and ends after %2 at least %3 dB below it")
        .arg(begins, ends, QString::fromLatin1(shortestDecimal(rule.endMarginDb)));
}

QString ruleValueProblem(AlarmRule::Key key, double value)
{
    const auto wholeFrom1To = [&](int highest) {
        // NaN fails these comparisons and is refused, which ruleValueOf() relies on for text that
        // is no number. 2.5 is refused because its floor is 2.
        if (value >= 1 && value <= highest && value == std::floor(value))
            return QString();
        return QStringLiteral("%1 must be a whole number from 1 to %2")
            .arg(QLatin1Char(ruleKeyLetter(key)))
            .arg(highest);
    };
    switch (key) {
    case AlarmRule::Key::K:
    case AlarmRule::Key::M: return wholeFrom1To(AlarmRule::LongestWindow);
    case AlarmRule::Key::C: return wholeFrom1To(AlarmRule::LongestEnd);
    case AlarmRule::Key::H:
        if (value >= 0 && value <= AlarmRule::WidestEndMarginDb)
            return {};
        return QStringLiteral("H must be from 0 to %1 dB").arg(AlarmRule::WidestEndMarginDb);
    }
    return {};
}

void setRuleValue(AlarmRule &rule, AlarmRule::Key key, double value)
{
    switch (key) {
    // The cast drops any fraction and needs a value that fits an int, so the value must have
    // passed ruleValueProblem() first.
    case AlarmRule::Key::K: rule.beginPasses = static_cast<int>(value); break;
    case AlarmRule::Key::M: rule.beginWindow = static_cast<int>(value); break;
    case AlarmRule::Key::C: rule.endPasses = static_cast<int>(value); break;
    case AlarmRule::Key::H: rule.endMarginDb = value; break;
    }
}

QString ruleProblem(const AlarmRule &rule)
{
    using Key = AlarmRule::Key;
    for (const auto &[key, value] :
         {std::pair{Key::K, double(rule.beginPasses)}, std::pair{Key::M, double(rule.beginWindow)},
          std::pair{Key::C, double(rule.endPasses)}, std::pair{Key::H, rule.endMarginDb}}) {
        if (QString problem = ruleValueProblem(key, value); !problem.isEmpty())
            return problem;
    }
    if (rule.beginPasses > rule.beginWindow)
        return QStringLiteral("K (%1) is more than M (%2): no alarm could begin")
            .arg(rule.beginPasses)
            .arg(rule.beginWindow);
    return {};
}

namespace {

double lineLevelAt(const std::vector<MaskPoint> &points, double mhz)
{
    if (mhz <= points.front().mhz)
        return points.front().dbm;
    if (mhz >= points.back().mhz)
        return points.back().dbm;
    size_t after = 1;
    // The two returns above leave a frequency strictly between the first and last point, so the
    // search stops inside the list with left.mhz <= mhz < right.mhz and the divisor is above zero.
    // Between 900 MHz at -90 dBm and 910 MHz at -80 dBm, 905 MHz gives -90 + 10 * 5 / 10 = -85
    // dBm. The list must not be empty.
    while (points[after].mhz <= mhz)
        ++after;
    const MaskPoint &left = points[after - 1], &right = points[after];
    return left.dbm + (right.dbm - left.dbm) * (mhz - left.mhz) / (right.mhz - left.mhz);
}

// A step between two points of -88 dBm lies at -88 dBm, not a rounding error above or below it,
// which would decide whether a reading of -88 dBm is above the mask.
double withoutRoundingError(double dbm)
{
    constexpr double Resolution = 1e6;
    // Levels keep six decimals: -85.1234567 becomes -85.123457.
    return std::round(dbm * Resolution) / Resolution;
}

}  // namespace

LimitMask::LimitMask(std::vector<MaskPoint> points, const GroupMaskLevels &groupLevels, const AlarmRule &rule)
    : m_points(std::move(points)), m_groupLevels(groupLevels), m_rule(rule)
{
    for (int step = 0; step < Band::StepCount; ++step) {
        const std::optional<double> &groupLevel = m_groupLevels[static_cast<size_t>(Band::groupOfStep(step))];
        // A group's own level is taken exactly as given, without the rounding. The rule plays no
        // part in these levels, so setRule() can change it without working them out again.
        if (groupLevel)
            m_stepLevels[static_cast<size_t>(step)] = groupLevel;
        else if (!m_points.empty())
            m_stepLevels[static_cast<size_t>(step)] =
                withoutRoundingError(lineLevelAt(m_points, Band::stepMHz(step)));
    }
}

std::optional<double> LimitMask::stepLevel(int step) const
{
    // An index outside the band gives the same answer as a step that is not watched.
    if (!isStepIndex(step))
        return std::nullopt;
    return m_stepLevels[static_cast<size_t>(step)];
}

bool LimitMask::hasGroupLevels() const
{
    for (const std::optional<double> &level : m_groupLevels)
        if (level)
            return true;
    return false;
}
