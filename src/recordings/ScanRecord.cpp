/*
 * Converts between the 604 bytes of a stored pass and a ScanRecord, and between its 20-byte time
 * text and a clock reading. Reading goes from readRecordAt(), which finds the record in the
 * device, to decodeScanRecord(), which splits it by fixed offsets. The time stays raw text there,
 * so a damaged one does not stop the decoding; parseWallClock() judges it later. The offsets used
 * for encoding and decoding must stay the same, or stored recordings become unreadable.
 */
#include "recordings/ScanRecord.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>

std::array<uint8_t, ScanRecord::StepCount> ScanRecord::levelsFromText(QByteArrayView text)
{
    std::array<uint8_t, StepCount> levels;
    levels.fill(' ');
    // Cutting to 192 bytes here keeps a longer text from running past the level field.
    const auto count = std::min<qsizetype>(text.size(), StepCount);
    std::memcpy(levels.data(), text.data(), size_t(count));
    return levels;
}

QByteArray encodeScanRecord(const ScanRecord &record)
{
    // Starting from spaces is what pads a PassTime shorter than 20 bytes; every other field is
    // overwritten whole.
    QByteArray bytes(ScanRecord::Size, ' ');
    char *out = bytes.data();
    qToLittleEndian<int32_t>(record.PassNumber, out);
    qToLittleEndian<int32_t>(record.Attenuation, out + 4);
    std::memcpy(out + ScanRecord::PassTimeOffset, record.PassTime.constData(),
                size_t(std::min<qsizetype>(record.PassTime.size(), ScanRecord::PassTimeLength)));
    std::memcpy(out + ScanRecord::LastLevelsOffset, record.LastLevels.data(), ScanRecord::StepCount);
    std::memcpy(out + ScanRecord::AverageLevelsOffset, record.AverageLevels.data(), ScanRecord::StepCount);
    std::memcpy(out + ScanRecord::PeakLevelsOffset, record.PeakLevels.data(), ScanRecord::StepCount);
    return bytes;
}

std::optional<ScanRecord> decodeScanRecord(QByteArrayView bytes)
{
    if (bytes.size() != ScanRecord::Size)
        return std::nullopt;
    const char *in = bytes.data();
    ScanRecord record;
    record.PassNumber = qFromLittleEndian<int32_t>(in);
    record.Attenuation = qFromLittleEndian<int32_t>(in + 4);
    // This copies the bytes, so the record may outlive its input. readRecordAt() relies on it,
    // since it passes a buffer on its own stack.
    record.PassTime = QByteArray(in + ScanRecord::PassTimeOffset, ScanRecord::PassTimeLength);
    std::memcpy(record.LastLevels.data(), in + ScanRecord::LastLevelsOffset, ScanRecord::StepCount);
    std::memcpy(record.AverageLevels.data(), in + ScanRecord::AverageLevelsOffset, ScanRecord::StepCount);
    std::memcpy(record.PeakLevels.data(), in + ScanRecord::PeakLevelsOffset, ScanRecord::StepCount);
    return record;
}

std::optional<ScanRecord> readRecordAt(QIODevice &device, qint64 number)
{
    // The division drops an incomplete record at the end: 1300 bytes hold 1300 / 604 = 2 records,
    // and number 2 starts at byte 604. Testing this before the seek also keeps the multiplication
    // below from overflowing.
    if (number < 1 || number > device.size() / ScanRecord::Size)
        return std::nullopt;
    if (!device.seek((number - 1) * ScanRecord::Size))
        return std::nullopt;
    char bytes[ScanRecord::Size];
    if (device.read(bytes, ScanRecord::Size) != ScanRecord::Size)
        return std::nullopt;
    return decodeScanRecord(QByteArrayView(bytes, ScanRecord::Size));
}

namespace {

// The value of `count` decimal digits at `text`, or -1 when any of them is no digit.
int digitsAt(QByteArrayView text, qsizetype at, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

void putDigits(char *out, int value, int count)
{
    // Going from the last place back fills the leading places with zeros: 7 in two places gives
    // "07".
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

std::optional<WallClock> parseWallClock(QByteArrayView passTime)
{
    const QByteArrayView text = passTime.trimmed();
    // The length must be tested first, since the fixed indexes below reach up to 19.
    if (text.size() != ScanRecord::PassTimeLength)
        return std::nullopt;
    // MM-DD-YYYY  HH:MM:SS
    if (text[2] != '-' || text[5] != '-' || text[10] != ' ' || text[11] != ' ' || text[14] != ':'
        || text[17] != ':')
        return std::nullopt;
    WallClock clock;
    clock.month = digitsAt(text, 0, 2);
    clock.day = digitsAt(text, 3, 2);
    clock.year = digitsAt(text, 6, 4);
    clock.hour = digitsAt(text, 12, 2);
    clock.minute = digitsAt(text, 15, 2);
    clock.second = digitsAt(text, 18, 2);
    // A -1 from digitsAt() is refused here. The year needs its own test because QDate takes year
    // -1 as a valid year before our era; the other parts fail isValid() when negative.
    if (clock.year < 1 || !QDate::isValid(clock.year, clock.month, clock.day)
        || !QTime::isValid(clock.hour, clock.minute, clock.second))
        return std::nullopt;
    return clock;
}

std::optional<QDateTime> parsePassTime(QByteArrayView passTime)
{
    const auto clock = parseWallClock(passTime);
    if (!clock)
        return std::nullopt;
    return QDateTime(clock->date(), clock->time(), Qt::LocalTime);
}

QByteArray formatPassTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    // The text has four places for the year, so a longer one would lose its leading digit.
    if (date.year() < 1 || date.year() > 9999)
        return {};
    // The two spaces between date and time, at 10 and 11, come from this fill. parseWallClock()
    // reads the result back to the same second.
    QByteArray text(ScanRecord::PassTimeLength, ' ');
    char *out = text.data();
    putDigits(out, date.month(), 2);
    out[2] = '-';
    putDigits(out + 3, date.day(), 2);
    out[5] = '-';
    putDigits(out + 6, date.year(), 4);
    putDigits(out + 12, time.hour(), 2);
    out[14] = ':';
    putDigits(out + 15, time.minute(), 2);
    out[17] = ':';
    putDigits(out + 18, time.second(), 2);
    return text;
}

// The reference points into `record` and is good only while that record lives.
const std::array<uint8_t, ScanRecord::StepCount> &fieldLevels(const ScanRecord &record, LevelField field)
{
    switch (field) {
    case LevelField::Peak: return record.PeakLevels;
    case LevelField::Average: return record.AverageLevels;
    case LevelField::Last: break;
    }
    return record.LastLevels;
}

QString fieldName(LevelField field)
{
    switch (field) {
    case LevelField::Peak: return QStringLiteral("peak");
    case LevelField::Average: return QStringLiteral("average");
    case LevelField::Last: break;
    }
    return QStringLiteral("last");
}
