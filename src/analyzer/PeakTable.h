#pragma once

#include "analyzer/Traces.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// A peak of a trace: a measured step stronger than its neighbours that stands out from the
// trace by its prominence, the drop to the highest of the low points that separate it from a
// stronger step (for the strongest step of the trace, the drop to its weakest).
struct Peak {
    int step = 0;
    uint8_t level = 0;  // magnitude
    int prominenceDb = 0;
    bool operator==(const Peak &) const = default;
};

constexpr int PeakTableRows = 10;
constexpr double DefaultPeakAboveFloorDb = 10;
constexpr double DefaultPeakProminenceDb = 3;

// What makes a peak count: it stands at least aboveFloorDb above the noise floor of its trace
// (noiseFloorDbm() of the whole trace), so bumps of the floor are no peaks, and at least
// prominenceDb out of the trace.
struct PeakCriteria {
    int count = PeakTableRows;  // the strongest this many; Band::StepCount for all of them
    double aboveFloorDb = DefaultPeakAboveFloorDb;
    double prominenceDb = DefaultPeakProminenceDb;
};

// The strongest peaks of a trace that count, strongest first (the lower step first among
// equals), so the first is the strongest peak. Steps without a reading are left out of the
// trace, as if their neighbours met. A carrier spread over neighbouring steps is one peak.
std::vector<Peak> findPeaks(const StepLevels &levels, const PeakCriteria &criteria = {});

// Where "to next peak" goes from a step: the nearest of `peaks` left or right of it; nullopt
// when none lies that way.
enum class PeakDirection { Left, Right };
std::optional<int> nextPeakStep(const std::vector<Peak> &peaks, int fromStep, PeakDirection direction);

// A row of the peak table.
struct PeakRow {
    int step = 0;
    double dbm = 0;  // as shown: the level offset included
    QString time;    // the pass time of the reading, for a recording; else empty
};

QString stepMHzLabel(int step);  // "915.0"
QString groupNameOfStep(int step);

// The table as CSV for the clipboard: "mhz,dbm,group,time", CRLF line ends.
QByteArray peakTableCsv(const std::vector<PeakRow> &rows);
