#pragma once

#include "Bands.h"

#include <QObject>
#include <array>
#include <cstdint>

// A range of whole values the user steps through.
struct ValueRange {
    int minimum;
    int maximum;
    int step;
    int initial;
};

// Everything the user sets with a control and other parts of the program
// read: the binder keeps the controls in step with it, and a change reaches
// every reader as a signal. A setter holds its value to the range and
// signals only a real change.
class Options : public QObject {
    Q_OBJECT
public:
    static constexpr ValueRange UpperLevelRange{-100, -35, 5, -40};
    static constexpr ValueRange LowerLevelRange{-120, -105, 5, -120};
    static constexpr ValueRange AttenuationRange{0, 100, 1, 0};
    // Positions 1-3 of the frequency limit spinners.
    static constexpr ValueRange LowerFrequencyRange{1, 3, 1, 3};
    static constexpr ValueRange UpperFrequencyRange{1, 3, 1, 1};
    static constexpr ValueRange ChannelNumberRange{1, 128, 1, 1};
    // 1 = 19200 ... 4 = 115200 bit/s.
    static constexpr ValueRange SpeedRange{1, 4, 1, 4};

    // "Grp 1" ... "Grp 8", "Hi 1", "Hi 2"; and "Lo 1", "Lo 2".
    static constexpr int GroupCount = 10;
    static constexpr int LowBandCount = 2;

    explicit Options(QObject *parent = nullptr);

    int upperLevelLimit() const { return m_upperLevelLimit; }
    int lowerLevelLimit() const { return m_lowerLevelLimit; }
    int attenuation() const { return m_attenuation; }
    void setUpperLevelLimit(int dbm);
    void setLowerLevelLimit(int dbm);
    void setAttenuation(int db);

    int lowerFrequencyChoice() const { return m_lowerFrequencyChoice; }
    int upperFrequencyChoice() const { return m_upperFrequencyChoice; }
    void setLowerFrequencyChoice(int position);
    void setUpperFrequencyChoice(int position);
    // The limits the two choices stand for, in tenths of a MHz, and the
    // steps shown left of 902.2 MHz (0, 16 or 32).
    int16_t freqLowTenths() const;
    int16_t freqHighTenths() const;
    int16_t lowBandSteps() const;

    bool lineView() const { return m_lineView; }
    bool showPeaks() const { return m_showPeaks; }
    bool showAverages() const { return m_showAverages; }
    void setLineView(bool on);
    void setShowPeaks(bool on);
    void setShowAverages(bool on);

    // The two mode switches always show opposite states.
    bool spectrumMode() const { return m_spectrumMode; }
    bool channelMode() const { return !m_spectrumMode; }
    void setSpectrumMode(bool on);
    void setChannelMode(bool on) { setSpectrumMode(!on); }
    int channelNumber() const { return m_channelNumber; }
    void setChannelNumber(int number);

    int speedChoice() const { return m_speedChoice; }
    void setSpeedChoice(int choice);

    bool groupSelected(int group) const;
    void setGroupSelected(int group, bool selected);
    bool lowBandSelected(int band) const;
    void setLowBandSelected(int band, bool selected);
    // Switched on and between the limits: its steps are measured.
    bool measures(const Band::ChannelGroup &group) const;

    // Drawing stops while paused; the readings go on.
    bool paused() const { return m_paused; }
    void setPaused(bool on);

    bool runForever() const { return m_runForever; }
    void setRunForever(bool on);
    bool legendShown() const { return m_legendShown; }
    void setLegendShown(bool on);
    bool autoSaveScans() const { return m_autoSaveScans; }
    void setAutoSaveScans(bool on);

signals:
    void upperLevelLimitChanged(int dbm);
    void lowerLevelLimitChanged(int dbm);
    void attenuationChanged(int db);
    void lowerFrequencyChoiceChanged(int position);
    void upperFrequencyChoiceChanged(int position);
    void lineViewChanged(bool on);
    void showPeaksChanged(bool on);
    void showAveragesChanged(bool on);
    void spectrumModeChanged(bool on);
    void channelNumberChanged(int number);
    void speedChoiceChanged(int choice);
    void groupSelectedChanged(int group, bool selected);
    void lowBandSelectedChanged(int band, bool selected);
    void pausedChanged(bool on);
    void runForeverChanged(bool on);
    void legendShownChanged(bool on);
    void autoSaveScansChanged(bool on);

private:
    int m_upperLevelLimit = UpperLevelRange.initial;
    int m_lowerLevelLimit = LowerLevelRange.initial;
    int m_attenuation = AttenuationRange.initial;
    int m_lowerFrequencyChoice = LowerFrequencyRange.initial;
    int m_upperFrequencyChoice = UpperFrequencyRange.initial;
    bool m_lineView = false;
    bool m_showPeaks = true;
    bool m_showAverages = true;
    bool m_spectrumMode = true;
    int m_channelNumber = ChannelNumberRange.initial;
    int m_speedChoice = SpeedRange.initial;
    std::array<bool, GroupCount> m_groupSelected{true, true, true, true, true, true, true, true, true, true};
    std::array<bool, LowBandCount> m_lowBandSelected{true, true};
    bool m_paused = false;
    bool m_runForever = false;
    bool m_legendShown = false;
    bool m_autoSaveScans = false;
};
