/*
 * Holds the user's settings and tells listeners when one changes. Setters of numbers first clamp
 * through held(), then all setters go through assign(), which compares, stores and only then
 * signals. Frequency limits are not stored: they are looked up from the spinner positions at each
 * call. measures() brings the check boxes and those limits together to say whether a channel group
 * is scanned.
 */
#include "Options.h"

#include "Bands.h"

#include <algorithm>

namespace {

// Clamps to the ends only; the range's step is not enforced. For the upper level, -20 becomes -35,
// while -42 stays -42.
int held(int value, const ValueRange &range)
{
    return std::clamp(value, range.minimum, range.maximum);
}

// Stores the value and announces it, unless it is the one already held.
template <typename T, typename Emit> void assign(T &field, T value, Emit emitChange)
{
    // The value arrives here already clamped, so a request beyond the end of a range that is
    // already reached signals nothing.
    if (field == value)
        return;
    // Stored before the signal, so a slot that reads the getter sees the new value.
    field = value;
    emitChange(value);
}

}  // namespace

Options::Options(QObject *parent) : QObject(parent) {}

void Options::setUpperLevelLimit(int dbm)
{
    assign(m_upperLevelLimit, held(dbm, UpperLevelRange), [this](int v) { emit upperLevelLimitChanged(v); });
}

void Options::setLowerLevelLimit(int dbm)
{
    assign(m_lowerLevelLimit, held(dbm, LowerLevelRange), [this](int v) { emit lowerLevelLimitChanged(v); });
}

void Options::setAttenuation(int db)
{
    assign(m_attenuation, held(db, AttenuationRange), [this](int v) { emit attenuationChanged(v); });
}

void Options::setLowerFrequencyChoice(int position)
{
    // The signal carries the position, 1-3, not a frequency; listeners get the frequency from
    // freqLowTenths().
    assign(m_lowerFrequencyChoice, held(position, LowerFrequencyRange),
           [this](int v) { emit lowerFrequencyChoiceChanged(v); });
}

void Options::setUpperFrequencyChoice(int position)
{
    assign(m_upperFrequencyChoice, held(position, UpperFrequencyRange),
           [this](int v) { emit upperFrequencyChoiceChanged(v); });
}

int16_t Options::freqLowTenths() const
{
    return lowerLimitAt(m_lowerFrequencyChoice).tenths;
}

int16_t Options::freqHighTenths() const
{
    return upperLimitAt(m_upperFrequencyChoice);
}

int16_t Options::lowBandSteps() const
{
    return lowerLimitAt(m_lowerFrequencyChoice).lowBandSteps;
}

void Options::setLineView(bool on)
{
    assign(m_lineView, on, [this](bool v) { emit lineViewChanged(v); });
}

void Options::setShowPeaks(bool on)
{
    assign(m_showPeaks, on, [this](bool v) { emit showPeaksChanged(v); });
}

void Options::setShowAverages(bool on)
{
    assign(m_showAverages, on, [this](bool v) { emit showAveragesChanged(v); });
}

void Options::setSpectrumMode(bool on)
{
    // setChannelMode() comes through here too, so one flag and one signal serve both switches and
    // they cannot disagree.
    assign(m_spectrumMode, on, [this](bool v) { emit spectrumModeChanged(v); });
}

void Options::setChannelNumber(int number)
{
    assign(m_channelNumber, held(number, ChannelNumberRange),
           [this](int v) { emit channelNumberChanged(v); });
}

void Options::setSpeedChoice(int choice)
{
    assign(m_speedChoice, held(choice, SpeedRange), [this](int v) { emit speedChoiceChanged(v); });
}

bool Options::groupSelected(int group) const
{
    // The range test must come before the array access; an index outside 0-9 reads as not
    // selected.
    return group >= 0 && group < GroupCount && m_groupSelected[static_cast<size_t>(group)];
}

void Options::setGroupSelected(int group, bool selected)
{
    // An unknown index is dropped rather than clamped, which would switch a different group.
    if (group < 0 || group >= GroupCount)
        return;
    assign(m_groupSelected[static_cast<size_t>(group)], selected,
           [this, group](bool v) { emit groupSelectedChanged(group, v); });
}

bool Options::lowBandSelected(int band) const
{
    return band >= 0 && band < LowBandCount && m_lowBandSelected[static_cast<size_t>(band)];
}

void Options::setLowBandSelected(int band, bool selected)
{
    if (band < 0 || band >= LowBandCount)
        return;
    assign(m_lowBandSelected[static_cast<size_t>(band)], selected,
           [this, band](bool v) { emit lowBandSelectedChanged(band, v); });
}

void Options::setPaused(bool on)
{
    assign(m_paused, on, [this](bool v) { emit pausedChanged(v); });
}

void Options::setRunForever(bool on)
{
    assign(m_runForever, on, [this](bool v) { emit runForeverChanged(v); });
}

void Options::setLegendShown(bool on)
{
    assign(m_legendShown, on, [this](bool v) { emit legendShownChanged(v); });
}

void Options::setAutoSaveScans(bool on)
{
    assign(m_autoSaveScans, on, [this](bool v) { emit autoSaveScansChanged(v); });
}

bool Options::measures(const Band::ChannelGroup &group) const
{
    // The first step can stand for all 16, since no limit cuts through a group. "Hi 1" starts at
    // step 160, 9278, which gives group index 8; it is measured when its box is on and the upper
    // limit is above 9276, so not at the initial upper position 1.
    const StepBand band = bandOfStep(tenthsOf(group.firstStep));
    const bool selected =
        band.kind == StepBand::LowBand ? lowBandSelected(band.index) : groupSelected(band.index);
    return selected && bandReachable(band, freqLowTenths(), freqHighTenths());
}
