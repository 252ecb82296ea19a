#pragma once

#include <random>
#include <vector>

namespace radiosim {

// Levels stay inside what the radio's four-character level field can carry.
inline constexpr int StrongestLevelDbm = -1;
inline constexpr int WeakestLevelDbm = -199;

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
// else the noise floor, varied by a seeded uniform jitter.
class LevelModel {
public:
    explicit LevelModel(LevelSettings settings);

    int levelAt(double mhz);

private:
    LevelSettings m_settings;
    std::mt19937 m_random;
};

}  // namespace radiosim
