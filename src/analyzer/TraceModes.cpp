/*
 * Makes the peak and average traces out of the level bytes of successive passes. Both classes work
 * on magnitudes, where a larger number is a weaker level: the strongest reading is the smallest
 * number, and a decay adds to it. State builds up per step with each pass, and levels() only
 * rounds it to bytes, so asking for a trace changes nothing.
 */
#include "analyzer/TraceModes.h"

#include <algorithm>
#include <cmath>

namespace {

// A level kept in fractions of a dB as the byte a trace holds.
uint8_t wholeMagnitude(double magnitude)
{
    // Held to 1-199, since 0 and bytes above 199 would read as no reading. In the default rounding
    // mode 84.5 becomes 84 and 85.5 becomes 86.
    return uint8_t(std::clamp(std::nearbyint(magnitude), 1.0, 199.0));
}

QString decibelsText(double db)
{
    return QString::number(db, 'g', 6);
}

}  // namespace

void MaxHold::add(const StepLevels &levels, double seconds)
{
    const double decay = m_mode.decayDbPerSecond > 0 && seconds > 0 ? m_mode.decayDbPerSecond * seconds : 0;
    for (size_t step = 0; step < levels.size(); ++step) {
        double &held = m_held[step];
        // The decay comes before the comparison: a hold of 60 decaying 2 dB/s for 1.5 s stands at
        // 63, so a reading of 62 replaces it and is not itself decayed. The cap keeps a long decay
        // at the weakest level.
        if (held != 0)
            held = std::min(held + decay, 199.0);
        if (isMeasured(levels[step]) && (held == 0 || levels[step] < held))
            held = levels[step];
    }
}

StepLevels MaxHold::levels() const
{
    StepLevels levels{};
    for (size_t step = 0; step < levels.size(); ++step)
        levels[step] = m_held[step] != 0 ? wholeMagnitude(m_held[step]) : 0;
    return levels;
}

AverageTrace::AverageTrace(AverageMode mode) : m_mode(mode) {}

void AverageTrace::setMode(AverageMode mode)
{
    m_mode = mode;
    reset();
}

void AverageTrace::reset()
{
    m_sum.fill(0);
    m_count.fill(0);
    m_exponential.fill(0);
    m_kept.clear();
    m_oldest = 0;
}

int AverageTrace::passesKept() const
{
    return std::clamp(m_mode.passes, 1, AverageMode::MaxPasses);
}

void AverageTrace::addPass(const StepLevels &levels)
{
    if (m_mode.kind == AverageMode::Kind::LastPasses) {
        // Once the ring is full, the oldest pass is taken out of the sums before its slot is
        // reused. With N = 3 the fourth pass replaces slot 0 and slot 1 becomes the oldest. The
        // sums are integers, so adding and subtracting leaves no rounding error behind.
        if (m_kept.size() == size_t(passesKept())) {
            StepLevels &oldest = m_kept[m_oldest];
            for (size_t step = 0; step < oldest.size(); ++step) {
                if (isMeasured(oldest[step])) {
                    m_sum[step] -= oldest[step];
                    --m_count[step];
                }
            }
            oldest = levels;
            m_oldest = (m_oldest + 1) % m_kept.size();
        } else {
            m_kept.push_back(levels);
        }
    }
    const double weightLimit = double(passesKept());
    for (size_t step = 0; step < levels.size(); ++step) {
        if (!isMeasured(levels[step]))
            continue;
        m_sum[step] += levels[step];
        ++m_count[step];
        if (m_mode.kind == AverageMode::Kind::Exponential) {
            // With N = 10 a step's first reading weighs 1 and so replaces the initial 0, the third
            // weighs 1/3, and from the tenth on each weighs 1/10.
            const double weight = 1.0 / std::min(double(m_count[step]), weightLimit);
            m_exponential[step] += (levels[step] - m_exponential[step]) * weight;
        }
    }
}

StepLevels AverageTrace::levels() const
{
    StepLevels levels{};
    for (size_t step = 0; step < levels.size(); ++step) {
        // A step without readings keeps its 0, and the division below never meets a count of 0.
        if (m_count[step] == 0)
            continue;
        levels[step] = m_mode.kind == AverageMode::Kind::Exponential
                           ? wholeMagnitude(m_exponential[step])
                           : wholeMagnitude(double(m_sum[step]) / double(m_count[step]));
    }
    return levels;
}

QString maxHoldModeText(const MaxHoldMode &mode)
{
    return mode.decayDbPerSecond > 0
               ? QStringLiteral("max hold decaying %1 dB/s").arg(decibelsText(mode.decayDbPerSecond))
               : QStringLiteral("max hold");
}

QString averageModeText(const AverageMode &mode)
{
    // The same limits as passesKept(), so the text names the number of passes really used.
    const int passes = std::clamp(mode.passes, 1, AverageMode::MaxPasses);
    switch (mode.kind) {
    case AverageMode::Kind::LastPasses:
        return passes == 1 ? QStringLiteral("average of the last pass")
                           : QStringLiteral("average of the last %1 passes").arg(passes);
    case AverageMode::Kind::Exponential:
        return passes == 1 ? QStringLiteral("exponential average over 1 pass")
                           : QStringLiteral("exponential average over %1 passes").arg(passes);
    case AverageMode::Kind::SinceReset: break;
    }
    return QStringLiteral("average since reset");
}
