#pragma once

#include <QString>

#include <optional>

// A level as the analyzer shows it: the measured dBm plus the level offset (antenna gain, cable
// loss), which never changes what is recorded. Whole dB stay whole unless the offset has tenths;
// `decimals` asks for at least that many: "-55", "-52.5".
QString levelText(double dbm, double offsetDb, int decimals = 0);
// The same with the unit, or "no reading".
QString levelDbmText(const std::optional<double> &dbm, double offsetDb, int decimals = 0);
