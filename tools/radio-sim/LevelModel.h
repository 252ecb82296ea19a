#pragma once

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

struct Carrier {
    double centreMhz = 0.0;
    int levelDbm = 0;
    double widthMhz = 0.0;
};

struct LevelSettings {
    int noiseFloorDbm = -110;
    std::vector<Carrier> carriers;
    int jitterDb = 0;
    unsigned seed = 1;
};

// What the receiver measures at a frequency: the strongest carrier covering it,
// at least the noise floor, varied by a seeded uniform jitter. Without jitter
// a frequency's level depends on nothing else, so a recording can be checked
// step by step against it.
class LevelModel {
public:
    explicit LevelModel(LevelSettings settings);

    int levelAt(double mhz);
    // The level before jitter.
    int steadyLevelAt(double mhz) const;

private:
    LevelSettings m_settings;
    std::mt19937 m_random;
};

}  // namespace radiosim
