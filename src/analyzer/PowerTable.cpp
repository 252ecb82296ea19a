/*
 * Builds the power table's rows from the traces in a fixed order: the span in view, then the
 * marker ranges, then the channel groups. Each goes through the same helper, so its figures cover
 * the same steps. The number of rows changes as markers are switched on or off.
 */
#include "analyzer/PowerTable.h"

#include <algorithm>

namespace {

PowerRow rowOf(const QString &name, StepRange steps, const AnalyzerTraces &traces)
{
    return {name,
            steps,
            noiseFloorDbm(traces.last, steps),
            channelPower(traces.last, steps),
            channelPower(traces.peak, steps),
            channelPower(traces.average, steps)};
}

}  // namespace

std::vector<PowerRow> powerRows(const AnalyzerTraces &traces, const Markers &markers,
                                const FrequencyView &view)
{
    std::vector<PowerRow> rows;
    rows.push_back(
        rowOf(QStringLiteral("Span shown"), {Zoom::firstShownStep(view), Zoom::lastShownStep(view)}, traces));
    const Marker &first = markers.marker[0];
    for (int i = 1; i < Markers::Count; ++i) {
        const Marker &other = markers.marker[size_t(i)];
        // Markers may stand in either order: marker 1 at step 40 and marker 3 at step 10 give
        // "Markers 1-3" over steps 10 to 40. With marker 1 off there are no marker rows at all.
        if (first.on && other.on)
            rows.push_back(rowOf(QStringLiteral("Markers 1-%1").arg(i + 1),
                                 {std::min(first.step, other.step), std::max(first.step, other.step)},
                                 traces));
    }
    for (int group = 0; group < int(Band::ChannelGroups.size()); ++group)
        rows.push_back(
            rowOf(QString::fromLatin1(Band::ChannelGroups[size_t(group)].name), groupSteps(group), traces));
    return rows;
}
