#pragma once

#include "analyzer/FrequencyView.h"
#include "analyzer/Markers.h"
#include "analyzer/Measurements.h"
#include "analyzer/Traces.h"

#include <QString>

#include <vector>

// A row of the power table: a range of steps, the noise floor of its last levels and the power
// of its last, peak and average traces, each summed over its measured steps.
struct PowerRow {
    QString name;  // "Span shown", "Markers 1-2", "Grp 3"
    StepRange steps;
    std::optional<int> floorDbm;
    ChannelPower last, peak, average;
};

// The span in view, the range between marker 1 and each other marker on, and the twelve groups.
std::vector<PowerRow> powerRows(const AnalyzerTraces &traces, const Markers &markers,
                                const FrequencyView &view);
