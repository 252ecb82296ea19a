#pragma once

#include "analyzer/Traces.h"

#include <QString>

#include <vector>

// How the analyzer makes its peak and average traces from the passes' last levels. Each is fed
// once per pass (the max hold also once per frame with the pass so far), never per reading,
// and costs one walk over the 192 steps. They change what the analyzer draws and measures,
// never what is recorded. Their state is kept in fractions of a dB; the traces they hand out
// hold whole dB, as the recordings do (rounded to the nearest, halves to even).

// Max hold: the strongest reading per step since the reset, falling by a decay while no
// stronger reading comes.
struct MaxHoldMode {
    double decayDbPerSecond = 0;  // 0: no decay
    bool operator==(const MaxHoldMode &) const = default;
};

class MaxHold {
public:
    explicit MaxHold(MaxHoldMode mode = {}) : m_mode(mode) {}
    void setMode(MaxHoldMode mode) { m_mode = mode; }
    MaxHoldMode mode() const { return m_mode; }
    void reset() { m_held.fill(0); }

    // The last levels of a pass, `seconds` after those of the call before. A step not measured
    // keeps its hold, decaying.
    void add(const StepLevels &levels, double seconds);
    // No reading where none came since the reset.
    StepLevels levels() const;

private:
    MaxHoldMode m_mode;
    std::array<double, Band::StepCount> m_held{};  // magnitudes; 0 none yet
};

// Averaging of the last levels in dB, per step over the passes that measured it: since the
// reset (as the program's own average trace), over the last N passes, or exponential with N
// (a running mean for a step's first N readings, then each new reading weighed 1/N).
struct AverageMode {
    enum class Kind { SinceReset, LastPasses, Exponential };
    static constexpr int MaxPasses = 10000;  // of the last N passes kept: 1.9 MB

    Kind kind = Kind::SinceReset;
    int passes = 10;  // N, 1 to MaxPasses
    bool operator==(const AverageMode &) const = default;
};

class AverageTrace {
public:
    explicit AverageTrace(AverageMode mode = {});
    // A new mode starts the average afresh.
    void setMode(AverageMode mode);
    AverageMode mode() const { return m_mode; }
    void reset();

    void addPass(const StepLevels &levels);
    // No reading where no pass measured the step.
    StepLevels levels() const;

private:
    int passesKept() const;

    AverageMode m_mode;
    std::array<qint64, Band::StepCount> m_sum{}, m_count{};  // since the reset, or over the kept passes
    std::array<double, Band::StepCount> m_exponential{};
    std::vector<StepLevels> m_kept;  // the last N passes, a ring
    size_t m_oldest = 0;
};

// The modes as the legend and the trace export name them: "max hold", "max hold decaying 2 dB/s",
// "average since reset", "average of the last 10 passes", "exponential average over 10 passes".
QString maxHoldModeText(const MaxHoldMode &mode);
QString averageModeText(const AverageMode &mode);
