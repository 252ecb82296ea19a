#pragma once

#include <optional>

// A range of levels in dBm, the stronger first.
struct DbmRange {
    int topDbm = -40, bottomDbm = -120;
    bool operator==(const DbmRange &) const = default;
};

// Two levels typed as the ends of a range, in either order; equal ones a dB apart.
DbmRange typedRange(int one, int other);

// Ranges that follow the traces from their floor to their strongest level, both as shown (the
// level offset included), out to whole steps so they keep still while the levels wander; nullopt
// without both.
// The level axis: from 10 dB below the floor to 5 dB above the strongest, in tens, at least 30 dB.
std::optional<DbmRange> autoLevelRange(std::optional<double> floorDbm, std::optional<double> strongestDbm);
// The waterfall's colours: from the floor to the strongest, in fives, at least 10 dB.
std::optional<DbmRange> autoColourRange(std::optional<double> floorDbm, std::optional<double> strongestDbm);

// The difference view's axis in dB: from 20 dB down, or the lowest difference, to 10 dB above the
// threshold, or the highest difference, each with 5 dB to spare, in tens.
DbmRange differenceRange(std::optional<double> lowestDb, std::optional<double> highestDb, double thresholdDb);
