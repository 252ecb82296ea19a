#pragma once

#include "model/PassLevels.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <array>
#include <compare>
#include <cstdint>
#include <optional>

class QIODevice;

// One pass of a scan as the recording holds it: 604 bytes, little-endian, no padding.
struct ScanRecord {
    static constexpr int Size = 604, StepCount = Band::StepCount, PassTimeLength = 20;
    static constexpr int PassTimeOffset = 8, LastLevelsOffset = 28, AverageLevelsOffset = 220,
                         PeakLevelsOffset = 412;

    int32_t PassNumber = 0;
    int32_t Attenuation = 0;
    QByteArray PassTime;  // 20 bytes as stored
    std::array<uint8_t, StepCount> LastLevels{}, AverageLevels{}, PeakLevels{};

    // A pass buffer (one byte per step) as a level field: padded with spaces or cut to 192 bytes.
    static std::array<uint8_t, StepCount> levelsFromText(QByteArrayView text);
};

// The three level fields of a record.
enum class LevelField { Last, Peak, Average };
const std::array<uint8_t, ScanRecord::StepCount> &fieldLevels(const ScanRecord &record, LevelField field);
QString fieldName(LevelField field);  // "last", "peak", "average"

// Exactly 604 bytes; PassTime is space-padded or cut to 20 bytes.
QByteArray encodeScanRecord(const ScanRecord &record);

// Exactly 604 bytes in, else nullopt. Any bytes decode: the levels are judged by stepState().
std::optional<ScanRecord> decodeScanRecord(QByteArrayView bytes);

// The whole record numbered from 1 in a recording device; nullopt past the whole records.
std::optional<ScanRecord> readRecordAt(QIODevice &device, qint64 number);

// What a level byte says about its step, apart from the level itself.
enum class StepState { Measured, GroupOff, OutsideLimits, Invalid };

// The markers the reading cycle writes for a step it did not measure.
constexpr uint8_t GroupOffMarker = PassLevels::GroupOff;
constexpr uint8_t OutsideLimitsMarker = PassLevels::OutsideLimits;

constexpr StepState stepState(uint8_t level)
{
    if (level >= 1 && level <= 199)
        return StepState::Measured;
    if (level == GroupOffMarker)
        return StepState::GroupOff;
    if (level == OutsideLimitsMarker)
        return StepState::OutsideLimits;
    return StepState::Invalid;
}

// The clock reading a pass time shows, with no time zone: recordings hold local wall-clock
// times, and comparing or printing them must not shift them across daylight-saving changes.
struct WallClock {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;

    auto operator<=>(const WallClock &) const = default;
    QDate date() const { return QDate(year, month, day); }
    QTime time() const { return QTime(hour, minute, second); }
};

// "MM-DD-YYYY  HH:MM:SS" after trimming spaces, a real calendar date and time; never a locale's
// format.
std::optional<WallClock> parseWallClock(QByteArrayView passTime);

// The same, as a local date and time.
std::optional<QDateTime> parsePassTime(QByteArrayView passTime);

// The 20-byte PassTime text of a date and time as its clock shows it; empty for an invalid
// one or a year outside 1-9999.
QByteArray formatPassTime(const QDateTime &dateTime);
