#pragma once

#include "analyzer/FrequencyView.h"
#include "analyzer/Markers.h"
#include "analyzer/Traces.h"

#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <utility>

// What the analyzer keeps in the profile, section "Analyzer". Every value is a whole number,
// short enough for the profile's 99 characters; a value that is missing or makes no sense
// (a negative geometry, a marker at step 999, text) leaves its setting at the default.
inline const QString AnalyzerSection = QStringLiteral("Analyzer");

// What the level axis follows: the main window's level limits, the shown traces (from their
// floor to their strongest peak), or a range typed.
enum class LevelAxisMode { MainWindow = 0, Auto = 1, Typed = 2 };

struct AnalyzerSettings {
    static constexpr int DefaultThresholdDbm = -90;
    static constexpr int MinWidth = 200, MinHeight = 150, MaxExtent = 32767;
    static constexpr int MaxOffsetTenths = 999;        // 99.9 dB either way
    static constexpr int MaxWaterfallMinutes = 10080;  // a week
    static constexpr int MaxDecayTenths = 999;         // 99.9 dB a second

    bool open = false;                       // Open: 1 opens the analyzer at start-up
    QRect geometry;                          // Left, Top, Width, Height; null: the window's own default
    FrequencyView view;                      // StartKHz, StopKHz
    TraceSwitches traces;                    // ShowLast, ShowPeak, ShowAverage, ShowMin
    bool peaksOfPeakTrace = false;           // PeakTrace: 0 the last trace, 1 the peak trace
    int thresholdDbm = DefaultThresholdDbm;  // Threshold
    Markers markers;  // Marker1Step ... (-1: off), Marker1Track, Marker1Delta, Marker1Noise, SelectedMarker
    LevelAxisMode levelAxis = LevelAxisMode::MainWindow;  // LevelAxis
    int levelTopDbm = -40, levelBottomDbm = -120;         // LevelTop, LevelBottom: typed, offset included
    int levelOffsetTenths = 0;                            // LevelOffset, tenths of a dB
    bool waterfallAuto = false;                           // WaterfallAuto: colours from the floor to the peak
    int waterfallStrongestDbm = -40, waterfallWeakestDbm = -120;  // WaterfallStrongest, WaterfallWeakest
    int waterfallMinutes = 0;  // WaterfallMinutes: 0 the whole recording, N the last N minutes of a scan
    int peakAboveFloorDb = 10, peakProminenceDb = 3;  // PeakAboveFloor, PeakProminence
    int peakDecayTenths = 0;    // PeakDecay, tenths of a dB a second; 0 the scan's own peak trace
    int averageMode = 0;        // AverageMode: 0 since the reset, 1 of the last N passes, 2 exponential
    int averagePasses = 10;     // AveragePasses: N
    int changeThresholdDb = 6;  // ChangeThreshold: a rise above the reference listed in "Changes"
    int tab = 0;                // Tab: the tab on show, 0 "Markers" ...

    bool operator==(const AnalyzerSettings &) const = default;
};

// A stored value by key, as the profile gives it ("NOT SET" when missing).
using ProfileReader = std::function<QString(const QString &key)>;
using ProfileValues = QList<std::pair<QString, QString>>;

AnalyzerSettings readAnalyzerSettings(const ProfileReader &read);
// Every key, in a fixed order, ready to be written in one go.
ProfileValues analyzerProfileValues(const AnalyzerSettings &settings);

// A whole number in minimum-maximum, or nullopt: no sign but a leading minus, no spaces inside,
// no decimal point.
std::optional<int> wholeNumber(const QString &text, int minimum, int maximum);

class Profile;
// The analyzer's own section of the profile, read whole and written whole.
AnalyzerSettings loadAnalyzerSettings(const Profile &profile);
void storeAnalyzerSettings(const Profile &profile, const AnalyzerSettings &settings);
