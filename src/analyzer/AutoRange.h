#pragma once

#include <optional>

// A range of levels in dBm, the stronger first.
struct DbmRange {
    int topDbm = -40, bottomDbm = -120;
    bool operator==(const DbmRange &) const = default;
};

// The range that shows a trace from its floor to its strongest level, both as shown (the level
// offset included): from 10 dB below the floor to 5 dB above the strongest, each out to a whole
// ten so the range keeps still while the levels wander, and at least 30 dB. Nullopt without both.
std::optional<DbmRange> autoDbmRange(std::optional<double> floorDbm, std::optional<double> strongestDbm);
