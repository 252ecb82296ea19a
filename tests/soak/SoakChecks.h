#pragma once

#include "recordings/ScanRecord.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

// What the soak and the crash tests check in the recordings a scan leaves and
// in the process that made them.
namespace Soak {

// The program's waits and timers shrink to a tenth at most: the reply
// watchdog still waits 200 ms, far longer than a reply on the paced line
// takes.
constexpr double MinimumTimeScale = 0.1;

// How long a soak runs (SPECTRUMSCOPE_SOAK_SECONDS, else the default) and at
// what scale of the program's time (SPECTRUMSCOPE_SOAK_TIME_SCALE).
int soakSeconds(int defaultSeconds);
double soakTimeScale();

// Carriers strong and weak, wide and narrow, so a level that lands on the
// wrong step shows.
extern const QStringList LevelOptions;

// Every fault the radio and the line can produce, recurring at periods that
// share no factor, so the scans meet them in ever new company. Reading
// requests are counted over every login; a pass is 128 of them, and about
// every 300 a scan ends by silence, CLOSED, a truncated reply or the device
// going.
QStringList faultOptions(const QString &link);
// The kinds of fault those options bring, as radio-sim's events name them.
extern const QStringList FaultKinds;

// Steps the default frequency limits (902.2-927.6 MHz) let a scan measure.
constexpr int FirstMeasuredStep = 32;
constexpr int LastMeasuredStep = 159;

// The magnitude (85 for -85 dBm) radio-sim gives each step with jitter 0.
using StepMagnitudes = std::array<int, ScanRecord::StepCount>;
std::optional<StepMagnitudes> magnitudesOf(const QList<int> &levelsDbm);

struct RecordingCheck {
    qint64 records = 0;
    qint64 tailBytes = 0;
    qint64 measuredSteps = 0;
    qint64 notMeasuredSteps = 0;
    // Empty when the recording is sound; else the first few faults found.
    QStringList problems;

    bool sound() const { return problems.isEmpty(); }
};

// A recording of scans over the default limits with every group selected:
// whole records numbered 1...n, pass times that are dates, every step inside
// the limits either its own level in all three fields or marked "not
// measured", every step outside them marked so.
RecordingCheck checkRecording(const QString &path, const StepMagnitudes &levels);

// The same for one record, the number it must carry given.
QStringList checkRecord(const ScanRecord &record, qint64 number, const StepMagnitudes &levels);

// VmHWM, VmRSS and RssAnon of a process, in kB; the calling process without
// a pid. The anonymous part is what the program allocated itself; the rest
// is pages of files, its libraries', which come and go with the system's
// cache.
struct ProcessMemory {
    qint64 peakKb = 0;
    qint64 residentKb = 0;
    qint64 anonymousKb = 0;
};
std::optional<ProcessMemory> processMemory(qint64 pid = 0);

// How a soak watches the program: a fault is looked for once a second, the last pass may take a
// minute, and five minutes of the program's time without a reading means it has stopped.
inline constexpr int FaultPollMs = 1000;
inline constexpr int FinalPassTimeoutMs = 60000;
inline constexpr int StallProgramMs = 300000;

// The first quarter of a soak settles what the rest may not exceed.
inline constexpr int SettlingShare = 4;
struct Settled {
    qint64 elapsedMs = 0;
    int cycles = 0;
    int deepestLoopLevel = 0;
    qint64 deepestStack = 0;
    ProcessMemory memory;
};
// Every write to the radio and every recorded pass runs straight from the
// event loop; one level more is a handler running inside another's loop.
inline constexpr int MaxLoopLevel = 1;
// Allowance for the allocator and Qt's caches settling, far below what a
// leak of a few bytes per reading adds up to in a run.
inline constexpr qint64 MemoryAllowanceKb = 3 * 1024;
inline constexpr qint64 StackAllowanceBytes = 16 * 1024;

// A profile whose port 1 is the device and every other port a device that
// does not exist, so no real adapter is ever probed.
QByteArray radioProfile(const QString &device, const QByteArray &extra);

// Runs the event loop as the program's own runs, woken by events and not
// by polling, until done() holds or the time is up; false then.
bool runEventsUntil(const std::function<bool()> &done, int timeoutMs);
void runEventsFor(int milliseconds);

// How many of each the radio's events file names, by kind.
QMap<QString, int> countByKind(const QStringList &kinds);

}  // namespace Soak
