/*
 * Reads, moves and describes the analyzer's markers against the traces it is handed. markerLevel
 * decides which trace, or which noise floor, a marker reads, and both deltaToFirst and
 * markerSummary build on it. Nothing is kept here between calls: the state lives in the Markers
 * passed in. A marker's step is written by trackMarkers or by placeMarker, and placing turns
 * tracking off so that the next trackMarkers call does not pull the marker away again.
 */
#include "analyzer/Markers.h"

#include "analyzer/LevelText.h"
#include "analyzer/Measurements.h"

#include <algorithm>

MarkerReading readingAt(const AnalyzerTraces &traces, int step)
{
    // A step that is no valid index gives a reading with all four fields empty, before it can
    // index the trace arrays.
    if (!isStepIndex(step))
        return {};
    const size_t i = size_t(step);
    return {levelDbm(traces.last[i]), levelDbm(traces.peak[i]), tenthsDbm(traces.average[i]),
            levelDbm(traces.min[i])};
}

std::optional<int> markerLevel(const Marker &marker, const AnalyzerTraces &traces)
{
    const bool ofPeak = marker.tracking == MarkerTracking::StrongestPeak;
    if (marker.noise)
        return noiseMarkerDbm(ofPeak ? traces.peak : traces.last, marker.step);
    const MarkerReading reading = readingAt(traces, marker.step);
    return ofPeak ? reading.peak : reading.last;
}

std::optional<MarkerDelta> deltaToFirst(const Markers &markers, int index, const AnalyzerTraces &traces)
{
    // Index 0 is the reference itself, so it has no delta.
    if (index < 1 || index >= Markers::Count)
        return std::nullopt;
    const Marker &reference = markers.marker[0];
    const Marker &marker = markers.marker[size_t(index)];
    if (!marker.on || !marker.delta || !reference.on)
        return std::nullopt;
    MarkerDelta delta;
    delta.mhz = Zoom::stepMHz(marker.step) - Zoom::stepMHz(reference.step);
    // Each level follows its own marker's tracking and noise settings, so the two may come from
    // different traces. The result is marker minus reference: -51 against -55 dBm gives +4 dB. If
    // either has no reading, db stays empty while mhz is still returned.
    const auto level = markerLevel(marker, traces), referenceLevel = markerLevel(reference, traces);
    if (level && referenceLevel)
        delta.db = *level - *referenceLevel;
    return delta;
}

int strongestStep(const StepLevels &levels, int first, int last)
{
    // A range wholly outside the band ends up with first above last, so the loop does not run and
    // the result is -1.
    first = std::max(first, 0);
    last = std::min(last, Band::StepCount - 1);
    int best = -1;
    for (int step = first; step <= last; ++step) {
        const uint8_t level = levels[size_t(step)];
        // Levels are magnitudes of negative dBm, so the smaller number is the stronger: 55 beats
        // 60. The strict comparison keeps the lower step among equals, and best < 0 must be tested
        // first because it would otherwise index levels.
        if (isMeasured(level) && (best < 0 || level < levels[size_t(best)]))
            best = step;
    }
    return best;
}

bool trackMarkers(Markers &markers, const AnalyzerTraces &traces, const FrequencyView &view)
{
    bool moved = false;
    const int first = Zoom::firstShownStep(view), last = Zoom::lastShownStep(view);
    for (Marker &marker : markers.marker) {
        if (!marker.on || marker.tracking == MarkerTracking::Off)
            continue;
        const StepLevels &levels =
            marker.tracking == MarkerTracking::StrongestPeak ? traces.peak : traces.last;
        const int step = strongestStep(levels, first, last);
        // The -1 of an empty range must not reach marker.step, and finding the same step again
        // does not count as a move.
        if (step >= 0 && step != marker.step) {
            marker.step = step;
            moved = true;
        }
    }
    return moved;
}

void placeMarker(Markers &markers, int index, int step)
{
    if (index < 0 || index >= Markers::Count)
        return;
    Marker &marker = markers.marker[size_t(index)];
    marker.on = true;
    marker.tracking = MarkerTracking::Off;
    marker.step = std::clamp(step, 0, Band::StepCount - 1);
}

void moveMarker(Markers &markers, int index, int steps)
{
    if (index < 0 || index >= Markers::Count)
        return;
    // The sum may leave the band; placeMarker clamps it, so moving by 5 from the last step stays
    // there.
    placeMarker(markers, index, markers.marker[size_t(index)].step + steps);
}

bool offScreen(const Marker &marker, const FrequencyView &view)
{
    return !Zoom::stepShown(view, marker.step);
}

QString markerSummary(const Markers &markers, int index, const AnalyzerTraces &traces,
                      const FrequencyView &view, double levelOffsetDb)
{
    if (index < 0 || index >= Markers::Count || !markers.marker[size_t(index)].on)
        return {};
    const Marker &marker = markers.marker[size_t(index)];
    QString text;
    // A delta marker whose reference is off gets no delta and falls through to the absolute text
    // below. The level offset is left out here because it cancels in a difference.
    if (const auto delta = deltaToFirst(markers, index, traces)) {
        text = QStringLiteral("\u0394%1 %2%3 MHz ")
                   .arg(index + 1)
                   .arg(delta->mhz >= 0 ? QStringLiteral("+") : QString())
                   .arg(QString::number(delta->mhz, 'f', 1));
        text += delta->db ? QStringLiteral("%1%2 dB")
                                .arg(*delta->db >= 0 ? QStringLiteral("+") : QString())
                                .arg(*delta->db)
                          : QStringLiteral("no reading");
    } else {
        const std::optional<int> level = markerLevel(marker, traces);
        text = QStringLiteral("M%1 %2 MHz %3%4")
                   .arg(index + 1)
                   .arg(Zoom::mhzText(Zoom::stepMHz(marker.step)),
                        marker.noise ? QStringLiteral("floor ") : QString(),
                        levelDbmText(level ? std::optional<double>(*level) : std::nullopt, levelOffsetDb));
    }
    if (offScreen(marker, view))
        text += QStringLiteral(" (off-screen)");
    return text;
}
