#pragma once

#include "analyzer/FrequencyView.h"
#include "analyzer/Traces.h"

#include <array>
#include <optional>

// What a marker follows: nothing (it stays where it was put), or the strongest step of the
// last or of the peak trace.
enum class MarkerTracking { Off = 0, StrongestLast = 1, StrongestPeak = 2 };

struct Marker {
    static constexpr int DefaultStep = 96;  // 915.0 MHz, the middle of the default span

    bool on = false;
    int step = DefaultStep;
    MarkerTracking tracking = MarkerTracking::Off;
    bool delta = false;  // markers 2-4: read as the difference to marker 1
    bool noise = false;  // reads the noise floor around its step rather than the step's level
    bool operator==(const Marker &) const = default;
};

// The analyzer's four markers and which of them the keys and a click move.
struct Markers {
    static constexpr int Count = 4;
    std::array<Marker, Count> marker{};
    int selected = 0;
    bool operator==(const Markers &) const = default;
};

// The levels of the four traces at a step, in dBm; nullopt where a trace has no reading.
struct MarkerReading {
    std::optional<int> last, peak;
    std::optional<double> average;
    std::optional<int> min;
};
MarkerReading readingAt(const AnalyzerTraces &traces, int step);

// The level a marker stands on: the peak trace's for a marker following the peak trace, the
// last trace's otherwise; for a noise marker, that trace's noise floor around its step.
std::optional<int> markerLevel(const Marker &marker, const AnalyzerTraces &traces);

// A delta marker's distance from marker 1.
struct MarkerDelta {
    double mhz = 0;
    std::optional<int> db;
};
// Nullopt unless marker `index` (1-3) is a delta marker and marker 1 is on.
std::optional<MarkerDelta> deltaToFirst(const Markers &markers, int index, const AnalyzerTraces &traces);

// The strongest measured step of a trace among steps first-last (the lower step among equals);
// -1 when none of them holds a reading.
int strongestStep(const StepLevels &levels, int first, int last);

// Moves the markers that follow a trace to its strongest step within the shown range: a user
// who zooms in on a part of the band wants the strongest signal of that part. A marker stays
// put while the range holds no reading. True when a marker moved.
bool trackMarkers(Markers &markers, const AnalyzerTraces &traces, const FrequencyView &view);

// Puts marker `index` at a step by hand: it comes on and stops following a trace.
void placeMarker(Markers &markers, int index, int step);
// Moves marker `index` by `steps`, held to the band; placing by hand, as above.
void moveMarker(Markers &markers, int index, int steps);

bool offScreen(const Marker &marker, const FrequencyView &view);

// A marker's line in the plot's readout and the marker table: "M1 915.0 MHz -55 dBm" (a noise
// marker "M1 915.0 MHz floor -107 dBm"; the level offset added), a delta marker as a capital
// delta and "2 +6.4 MHz +4 dB", with " (off-screen)" when the view does not show it; empty for a
// marker that is off.
QString markerSummary(const Markers &markers, int index, const AnalyzerTraces &traces,
                      const FrequencyView &view, double levelOffsetDb = 0);
