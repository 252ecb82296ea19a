#pragma once

#include "recordings/ScanRecord.h"

#include <QDateTime>
#include <cstdint>

// A pass of a scan as it ended and was handed to the recording: its number
// in the scan, when it began, its levels as the record holds them (the
// markers of the steps not measured included), whether it reached the disk,
// and the whole records the recording holds now.
struct CompletedPass {
    int32_t number = 0;
    QDateTime startedAt;
    ScanRecord record;
    bool recorded = false;
    int32_t records = 0;
};

// How a scan ended: "Stop" (or a front end's own stop) at the end of a
// pass, the link lost (no reply, "CLOSED", the device gone), a band with
// nothing to measure, or at once as the program ends.
enum class ScanEnding { Stopped, LinkLost, NothingMeasurable, EndedAtOnce };
