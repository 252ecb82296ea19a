#pragma once

#include <QByteArray>
#include <QStringView>
#include <array>
#include <cstdint>

// The band the radio steps through: 895.8 to 934.0 MHz in 0.2 MHz steps.
// Frequencies are whole tenths of a MHz (8958 is 895.8 MHz); a step's index
// counts from 0 at 895.8 MHz to 191 at 934.0 MHz.
namespace Band {
constexpr int FirstTenths = 8958;
constexpr int LastTenths = 9340;
constexpr int StepTenths = 2;
constexpr int StepCount = 192;
constexpr int StepsPerGroup = 16;
// Where "Grp 1" begins: 902.2 MHz, step 32.
constexpr int GroupsStartTenths = 9022;
constexpr int GroupsStartIndex = 32;
constexpr int HighestGroupTenths = 9276;
constexpr int HighestHi1Tenths = 9308;
constexpr int64_t StepHz = 200'000;

// The twelve channel groups, "Lo 1" to "Hi 2", 16 steps each.
struct ChannelGroup {
    const char *name;
    int firstStep;
    int lastStep() const { return firstStep + StepsPerGroup - 1; }
};

constexpr std::array<ChannelGroup, StepCount / StepsPerGroup> ChannelGroups{{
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

// Which of the twelve groups a step belongs to.
constexpr int groupOfStep(int step)
{
    return step / StepsPerGroup;
}

constexpr int64_t stepHz(int step)
{
    return int64_t(FirstTenths + StepTenths * step) * 100'000;
}

constexpr double stepMHz(int step)
{
    return (FirstTenths + StepTenths * step) / 10.0;
}

// The step's frequency in MHz with one decimal, in the C locale: "902.2".
QByteArray stepMHzText(int step);

// The group's caption without its space, as command lines and machine-read files spell it:
// "Grp3", "Lo1", "Hi2".
QByteArray groupKey(int group);

// The group a user names by its caption, in any case and with or without its spaces: "Grp 3",
// "grp3" and "GRP 3" are all group 4; -1 for no group's name.
int groupNamed(QStringView name);
}  // namespace Band

constexpr int channelIndexOf(int tenths)
{
    return (tenths - Band::FirstTenths) / Band::StepTenths;
}

constexpr int tenthsOf(int channelIndex)
{
    return Band::FirstTenths + Band::StepTenths * channelIndex;
}

constexpr bool isStepIndex(int channelIndex)
{
    return channelIndex >= 0 && channelIndex < Band::StepCount;
}

// What each of the three positions of the limit spinners selects.
struct LowerLimitChoice {
    int16_t tenths;
    int16_t lowBandSteps;
};
LowerLimitChoice lowerLimitAt(int position);
int16_t upperLimitAt(int position);

// The check box a step belongs to: "Lo 1"/"Lo 2" (low band 0/1) or one of
// "Grp 1" ... "Hi 2" (group 0-9).
struct StepBand {
    enum Kind { LowBand, Group } kind;
    int index;
};
StepBand bandOfStep(int tenths);

// Whether a step's band lies within the frequency limits at all.
bool bandReachable(StepBand band, int lowTenths, int highTenths);
