#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

// The steps of the band a recording covers and the channel groups they form.
namespace Band {

constexpr int StepCount = 192;
constexpr int LowestTenths = 8958;  // step 0: 895.8 MHz
constexpr int64_t StepHz = 200'000;
constexpr int GroupSteps = 16;

constexpr int stepTenths(int step)
{
    return LowestTenths + 2 * step;
}

constexpr int64_t stepHz(int step)
{
    return int64_t(stepTenths(step)) * 100'000;
}

struct ChannelGroup {
    const char *name;
    int firstStep;
    int lastStep() const { return firstStep + GroupSteps - 1; }
};

constexpr std::array<ChannelGroup, StepCount / GroupSteps> ChannelGroups{{
    {"Lo 1", 0},
    {"Lo 2", 16},
    {"Grp 1", 32},
    {"Grp 2", 48},
    {"Grp 3", 64},
    {"Grp 4", 80},
    {"Grp 5", 96},
    {"Grp 6", 112},
    {"Grp 7", 128},
    {"Grp 8", 144},
    {"Hi 1", 160},
    {"Hi 2", 176},
}};

constexpr int groupOfStep(int step)
{
    return step / GroupSteps;
}

// The step's frequency in MHz with one decimal, in the C locale: 902.2 -> "902.2".
QByteArray stepMHzText(int step);

}  // namespace Band
