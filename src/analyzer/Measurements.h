#pragma once

#include "analyzer/Traces.h"

#include <QByteArray>

#include <algorithm>
#include <optional>

// Steps first-last of the band, both included.
struct StepRange {
    int first = 0, last = Band::StepCount - 1;

    bool contains(int step) const { return step >= first && step <= last; }
    // The part of the range that lies in the band.
    StepRange inBand() const { return {std::max(first, 0), std::min(last, Band::StepCount - 1)}; }
    bool operator==(const StepRange &) const = default;
};

StepRange groupSteps(int group);  // 0 "Lo 1" ... 11 "Hi 2"
// The steps whose frequencies lie from lowMHz to highMHz, both included; nullopt when no step of
// the band does.
std::optional<StepRange> stepsBetweenMHz(double lowMHz, double highMHz);

// The noise floor of a trace over a range: the median of its measured steps, as the level
// statistics take it (nearest rank from the weakest; of an even count the weaker of the two
// middle levels), so a few carriers in the range do not lift it. dBm; nullopt when no step of
// the range holds a reading.
std::optional<int> noiseFloorDbm(const StepLevels &levels, StepRange range = {});

// What a noise marker reads: the noise floor of the steps around its own, up to this many either
// side, held to the band.
constexpr int NoiseMarkerHalfWidthSteps = 8;
std::optional<int> noiseMarkerDbm(const StepLevels &levels, int step);

// The power of a range: the levels of its measured steps summed in linear units,
// 10 log10(sum of 10^(L/10)), and how many steps were summed. Each step is one reading in the
// radio's receive bandwidth, so this compares ranges and passes; it is no calibrated channel
// power. dbm is nullopt when no step was summed.
struct ChannelPower {
    std::optional<double> dbm;
    int steps = 0;
};
ChannelPower channelPower(const StepLevels &levels, StepRange range = {});
// The same of a trace kept to a tenth of a dB, as the scan's own average is.
ChannelPower channelPower(const StepTenths &levels, StepRange range = {});

// A power as the analyzer and the report show it: one decimal, "-57.3".
QByteArray powerDbmText(double dbm);
