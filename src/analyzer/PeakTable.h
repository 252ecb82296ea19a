#pragma once

#include "analyzer/Traces.h"

#include <QByteArray>
#include <QString>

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
constexpr int MinPeakProminenceDb = 3;

// The strongest peaks of a trace, strongest first (the lower step first among equals), at most
// `count` of them, each standing at least `minProminenceDb` out. Steps without a reading are
// left out of the trace, as if their neighbours met. A carrier spread over neighbouring steps
// is one peak.
std::vector<Peak> findPeaks(const StepLevels &levels, int count = PeakTableRows,
                            int minProminenceDb = MinPeakProminenceDb);

// A row of the peak table.
struct PeakRow {
    int step = 0;
    int dbm = 0;
    QString time;  // the pass time of the reading, for a recording; else empty
};

QString stepMHzLabel(int step);  // "915.0"
QString groupNameOfStep(int step);

// The table as CSV for the clipboard: "mhz,dbm,group,time", CRLF line ends.
QByteArray peakTableCsv(const std::vector<PeakRow> &rows);
