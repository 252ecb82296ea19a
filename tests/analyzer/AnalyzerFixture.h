#pragma once

#include "recordings/ScanRecord.h"
#include "recordings/Waterfall.h"

#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QString>

// Recordings for the analyzer's tests, made through the record encoder as the scan controller
// makes them.
namespace AnalyzerFixture {

// Pass n of a varied scan: the default span measured with levels that move from pass to pass
// (a few carriers come and go, a group off now and then, an unreadable byte here and there),
// the rest outside the limits; 15 s apart from 10-30-2009 16:48:49.
inline ScanRecord variedPass(int n)
{
    ScanRecord record;
    record.PassNumber = n;
    record.PassTime =
        formatPassTime(QDateTime(QDate(2009, 10, 30), QTime(16, 48, 49)).addSecs(qint64(n) * 15));
    quint32 seed = quint32(n) * 2654435761u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto measured = [](uint8_t level) { return stepState(level) == StepState::Measured; };
    for (int step = 0; step < ScanRecord::StepCount; ++step) {
        uint8_t last = OutsideLimitsMarker;
        if (step >= 32 && step < 160) {
            last = uint8_t(95 + next() % 20);
            if (step == 53 || step == 96 || step == 129)
                last = uint8_t(55 + next() % 15);
            if ((step / 16 == 4) && n % 5 == 0)
                last = GroupOffMarker;
            if (next() % 997 == 0)
                last = uint8_t(next() % 2 ? 0 : 230);
        }
        record.LastLevels[size_t(step)] = last;
        record.PeakLevels[size_t(step)] = measured(last) ? uint8_t(last - 2) : last;
        record.AverageLevels[size_t(step)] = measured(last) ? uint8_t(last + 1) : last;
    }
    return record;
}

// Passes first-last of the varied scan added to a waterfall, as the window's reading adds them.
inline void addVariedPasses(Waterfall &waterfall, int first, int last)
{
    for (int n = first; n <= last; ++n) {
        const ScanRecord record = variedPass(n);
        waterfall.add(record, {n, parseWallClock(record.PassTime)});
    }
}

inline Waterfall variedWaterfall(int passes)
{
    Waterfall waterfall(nullptr, {});
    addVariedPasses(waterfall, 1, passes);
    return waterfall;
}

inline bool writePasses(QIODevice &device, int first, int last)
{
    QByteArray chunk;
    for (int n = first; n <= last; ++n) {
        chunk += encodeScanRecord(variedPass(n));
        if (chunk.size() >= (1 << 20) || n == last) {
            if (device.write(chunk) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    return true;
}

inline bool writeRecording(const QString &path, int passes, const QByteArray &tail = {})
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && writePasses(file, 1, passes)
           && file.write(tail) == tail.size();
}

inline bool appendPasses(const QString &path, int first, int last)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && writePasses(file, first, last);
}

}  // namespace AnalyzerFixture
