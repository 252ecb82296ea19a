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

struct AnalyzerSettings {
    static constexpr int DefaultThresholdDbm = -90;
    static constexpr int MinWidth = 200, MinHeight = 150, MaxExtent = 32767;

    bool open = false;                       // Open: 1 opens the analyzer at start-up
    QRect geometry;                          // Left, Top, Width, Height; null: the window's own default
    FrequencyView view;                      // StartKHz, StopKHz
    TraceSwitches traces;                    // ShowLast, ShowPeak, ShowAverage, ShowMin
    bool peaksOfPeakTrace = false;           // PeakTrace: 0 the last trace, 1 the peak trace
    int thresholdDbm = DefaultThresholdDbm;  // Threshold
    Markers markers;  // Marker1Step ... (-1: off), Marker1Track, Marker1Delta, SelectedMarker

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
