#pragma once

#include "recordings/ScanRecord.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

// Passes as a long scan writes them: a noise floor, a few carriers, the default span measured,
// `passMilliseconds` apart (the real radio's pace is about 504 ms, 1.2 million passes a week).
// Written in big pieces, so a week's recording takes seconds.
inline bool writeGeneratedRecording(const QString &path, int passes, qint64 passMilliseconds = 15000)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QRandomGenerator random(42);
    const QDateTime start(QDate(2009, 10, 30), QTime(16, 48, 49), Qt::UTC);
    QByteArray chunk;
    for (int n = 1; n <= passes; ++n) {
        ScanRecord record;
        record.PassNumber = n;
        record.Attenuation = 0;
        record.PassTime = formatPassTime(start.addMSecs(qint64(n) * passMilliseconds));
        for (int step = 0; step < ScanRecord::StepCount; ++step) {
            uint8_t level = OutsideLimitsMarker;
            if (step >= 32 && step < 160) {
                level = uint8_t(105 + random.bounded(10));
                if (step % 37 == 0 || (step >= 90 && step < 94 && n % 7 < 3))
                    level = uint8_t(55 + random.bounded(20));
            }
            record.LastLevels[step] = level;
            record.PeakLevels[step] = level == OutsideLimitsMarker ? level : uint8_t(level - 3);
            record.AverageLevels[step] = level == OutsideLimitsMarker ? level : uint8_t(level + 2);
        }
        chunk += encodeScanRecord(record);
        if (chunk.size() >= (4 << 20) || n == passes) {
            if (file.write(chunk) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    return file.flush();
}
