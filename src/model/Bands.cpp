/*
 * Turns spinner positions into frequency limits, a step into the check box that governs it, and
 * group indexes into names and back. It keeps no state. The limits fall on the edges between
 * bands, so a band is either wholly inside them or wholly outside.
 */
#include "Bands.h"

#include <QString>

#include <algorithm>

LowerLimitChoice lowerLimitAt(int position)
{
    // The second number counts the steps from the limit up to 902.2 MHz: (9022 - 8990) / 2 = 16.
    constexpr LowerLimitChoice choices[] = {{8958, 32}, {8990, 16}, {9022, 0}};
    return choices[std::clamp(position, 1, 3) - 1];
}

int16_t upperLimitAt(int position)
{
    constexpr int16_t limits[] = {9276, 9308, 9340};
    return limits[std::clamp(position, 1, 3) - 1];
}

StepBand bandOfStep(int tenths)
{
    constexpr int lo2Start = 8990;
    if (tenths < lo2Start)
        return {StepBand::LowBand, 0};
    if (tenths < Band::GroupsStartTenths)
        return {StepBand::LowBand, 1};
    // The higher edge is tested first, because a step above 9308 is also above 9276.
    if (tenths > Band::HighestHi1Tenths)
        return {StepBand::Group, 9};
    if (tenths > Band::HighestGroupTenths)
        return {StepBand::Group, 8};
    // For 9054: 32 / 2 = 16 steps, / 16 = index 1, "Grp 2".
    return {StepBand::Group, (tenths - Band::GroupsStartTenths) / Band::StepTenths / Band::StepsPerGroup};
}

bool bandReachable(StepBand band, int lowTenths, int highTenths)
{
    if (band.kind == StepBand::LowBand)
        return band.index == 0 ? lowTenths < 8990 : lowTenths < Band::GroupsStartTenths;
    if (band.index == 8)
        return highTenths > Band::HighestGroupTenths;
    if (band.index == 9)
        return highTenths > Band::HighestHi1Tenths;
    // Indexes 0-7 lie between even the narrowest limits, 9022 and 9276.
    return true;
}

QByteArray Band::stepMHzText(int step)
{
    const int tenths = FirstTenths + StepTenths * step;
    return QByteArray::number(tenths / 10) + '.' + char('0' + tenths % 10);
}

// The index is not checked: it must be 0-11, so a -1 from groupNamed() may not be passed on.
QByteArray Band::groupKey(int group)
{
    return QByteArray(ChannelGroups[static_cast<size_t>(group)].name).replace(' ', "");
}

int Band::groupNamed(QStringView name)
{
    const auto key = [](QStringView text) {
        return text.toString().simplified().remove(QLatin1Char(' ')).toLower();
    };
    const QString wanted = key(name);
    for (size_t group = 0; group < ChannelGroups.size(); ++group) {
        if (key(QString::fromLatin1(ChannelGroups[group].name)) == wanted)
            return int(group);
    }
    return -1;
}
