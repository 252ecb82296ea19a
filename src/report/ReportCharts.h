#pragma once

#include "analyzer/ChannelAdvice.h"
#include "recordings/BusyRuns.h"
#include "recordings/HourlyOccupancy.h"
#include "recordings/Waterfall.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The report's pictures as inline SVG, so the document needs nothing outside itself.

// Something marked on the waterfall at the rows of its passes.
struct WaterfallMark {
    enum class Kind { Alarm, Note, Outage };
    Kind kind = Kind::Note;
    QString label;  // "A1", "N2", "O1": the mark's row in the report's tables
    int firstRow = 0, lastRow = 0;
    std::optional<int> group;  // an alarm's group, whose columns are framed
};

// The waterfall picture of the reports (as `spectrumscope-report waterfall` draws it, inline as
// PNG) with the marks drawn over it.
QByteArray waterfallFigure(const Waterfall &waterfall, const std::vector<WaterfallMark> &marks);

// The hour-of-day chart: a row per channel group shown, a column per hour of the day, each cell
// shaded by the share of that hour's passes in which the group was busy, with the figure in it;
// under it the passes behind each column.
QByteArray hourlyChart(const HourlyOccupancy &hourly, const GroupThresholds &thresholds,
                       const GroupFlags &groupsShown);
