#pragma once

#include "recordings/ScanRecord.h"

#include <QFile>
#include <QList>
#include <QString>

// Recordings made the way the scan controller makes them: through the record encoder.
namespace RecordingFixture {

// A pass of the default span: steps 32-159 measured at `level`, the rest outside the limits.
inline ScanRecord pass(int number, QByteArray time = "10-30-2009  16:48:49", uint8_t level = 90)
{
    ScanRecord record;
    record.PassNumber = number;
    record.PassTime = std::move(time);
    for (int step = 0; step < ScanRecord::StepCount; ++step) {
        const uint8_t byte = step >= 32 && step < 160 ? level : OutsideLimitsMarker;
        record.LastLevels[step] = record.AverageLevels[step] = record.PeakLevels[step] = byte;
    }
    return record;
}

// "10-30-2009  16:48:49" plus `seconds`.
inline QByteArray timeAfter(int seconds)
{
    const QDateTime start(QDate(2009, 10, 30), QTime(16, 48, 49), Qt::UTC);
    return formatPassTime(start.addSecs(seconds));
}

inline QByteArray encode(const QList<ScanRecord> &records)
{
    QByteArray bytes;
    for (const ScanRecord &record : records)
        bytes += encodeScanRecord(record);
    return bytes;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace RecordingFixture
