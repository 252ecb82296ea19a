#pragma once

#include "analyzer/Measurements.h"
#include "analyzer/Traces.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// The analyzer's shown traces as CSV, for "Copy" and "Save...": exactly the figures the window
// shows, the level offset applied, so a spreadsheet or another tool reads what the user saw.
//
//   # SpectrumScope traces; level offset +2.5 dB; last: last pass; peak: max hold decaying 2 dB/s
//   mhz,group,last_dbm,peak_dbm,difference_db
//   902.2,Grp 1,-102.5,-96.5,
//
// One row per shown step; an empty cell where a trace has no reading. The comment line is one
// cell to a spreadsheet: the texts in it lose their commas, semicolons and control characters.

using ShownLevels = std::array<std::optional<double>, Band::StepCount>;

struct TraceColumn {
    enum class Kind { Last, Peak, Average, Min, Reference, Difference };
    Kind kind = Kind::Last;
    QString mode;  // how the trace was made, for the comment line; may be empty
    ShownLevels values{};
    bool operator==(const TraceColumn &) const = default;
};

struct TraceTable {
    double levelOffsetDb = 0;
    StepRange steps;
    std::vector<TraceColumn> columns;  // each kind at most once, in the order of Kind
    bool operator==(const TraceTable &) const = default;
};

// A trace as shown: each measured level in dBm plus the offset.
ShownLevels shownLevels(const StepLevels &levels, double levelOffsetDb);
// The same of a trace kept to a tenth of a dB, as the scan's own average is.
ShownLevels shownLevels(const StepTenths &levels, double levelOffsetDb);
// The difference view: now minus the reference (levelDifferenceDb()); the offset cancels.
ShownLevels shownDifferences(const StepLevels &now, const StepLevels &reference);

QByteArray traceCsv(const TraceTable &table);
// Reads what traceCsv() wrote; nullopt, with the reason in `error`, for anything else.
std::optional<TraceTable> parseTraceCsv(QByteArrayView text, QString *error = nullptr);
