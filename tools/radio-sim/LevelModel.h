#pragma once

#include <optional>
#include <random>
#include <vector>

namespace radiosim {

// Levels stay inside what the radio's four-character level field can carry.
inline constexpr int StrongestLevelDbm = -1;
inline constexpr int WeakestLevelDbm = -199;

// The band the program scans, in the radio's 0.2 MHz steps.
inline constexpr double LowestStepMhz = 895.8;
inline constexpr double StepMhz = 0.2;
inline constexpr int StepCount = 192;

// When a carrier is on the air: from `from` up to `to` seconds after radio-sim started, or in
// the passes `from` to `to` (the scan's sweeps, counted from 1 at the first reading request; a
// request for a lower frequency than the one before begins the next).
struct CarrierTimes {
    enum class Unit { Seconds, Passes };
    Unit unit = Unit::Seconds;
    double from = 0.0;
    double to = 0.0;
};

// The moment a level is measured at.
struct Moment {
    int pass = 1;
    double seconds = 0.0;
};

struct Carrier {
    double centreMhz = 0.0;
    int levelDbm = 0;
    double widthMhz = 0.0;
    std::optional<CarrierTimes> times;  // nullopt: always on the air

    bool onAirAt(const Moment &moment) const;
};

struct LevelSettings {
    int noiseFloorDbm = -110;
    std::vector<Carrier> carriers;
    int jitterDb = 0;
    unsigned seed = 1;
};

// What the receiver measures at a frequency: the strongest carrier on the air
// covering it, at least the noise floor, varied by a seeded uniform jitter.
// Without jitter and timed carriers a frequency's level depends on nothing
// else, so a recording can be checked step by step against it. Without a
// moment every carrier counts as on the air.
class LevelModel {
public:
    explicit LevelModel(LevelSettings settings);

    int levelAt(double mhz, const std::optional<Moment> &moment = std::nullopt);
    // The level before jitter.
    int steadyLevelAt(double mhz, const std::optional<Moment> &moment = std::nullopt) const;

private:
    LevelSettings m_settings;
    std::mt19937 m_random;
};

}  // namespace radiosim
