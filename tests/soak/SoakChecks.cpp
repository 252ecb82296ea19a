/*
 * Gives the soak and crash tests their inputs and their verdicts: options and a profile to set up
 * the simulated radio, and checks on the recordings and the process afterwards. magnitudesOf turns
 * the radio's levels into the table that checkRecording passes on to checkRecord for every record
 * it reads. Faults come back as lines of text, not as failed assertions, so the caller decides
 * when to stop. The functions keep nothing between calls.
 */
#include "SoakChecks.h"

#include "recordings/RecordingReader.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <cstdlib>

namespace Soak {

namespace {

// Caps the list of a single record and again the merged list of a whole recording, so one badly
// wrong record can fill both.
constexpr int MaxProblems = 8;
constexpr int ConditionPollMs = 5;

// Further problems are dropped without a trace once the list is full. An empty list still means no
// fault was found, but its size is no count of faults.
void note(QStringList &problems, const QString &problem)
{
    if (problems.size() < MaxProblems)
        problems.append(problem);
}

// The key carries its colon, so what is left of the line is padding, number and unit: "VmRSS:
// 5120 kB" becomes "5120 kB" and gives 5120. A missing line or an unreadable number gives -1,
// which no real figure can be.
qint64 statusKb(const QByteArray &status, QByteArrayView key)
{
    for (const QByteArray &line : status.split('\n')) {
        if (!line.startsWith(key))
            continue;
        const QList<QByteArray> fields = line.sliced(key.size()).simplified().split(' ');
        bool ok = false;
        const qint64 value = fields.isEmpty() ? 0 : fields.first().toLongLong(&ok);
        return ok ? value : -1;
    }
    return -1;
}

}  // namespace

const QStringList LevelOptions{
    QStringLiteral("--signal"),    QStringLiteral("903.0:-52"), QStringLiteral("--signal"),
    QStringLiteral("915.0:-45:2"), QStringLiteral("--signal"),  QStringLiteral("926.4:-88:0.6"),
};

// The soak strikes these off by exact match with the kinds in the radio's events and fails if one
// is still left when its time is up. An entry spelled differently from the event would therefore
// fail every run.
const QStringList FaultKinds{
    QStringLiteral("closed"),          QStringLiteral("silent"),       QStringLiteral("garble no-minus"),
    QStringLiteral("garble bad-freq"), QStringLiteral("garble noise"), QStringLiteral("garble truncate"),
    QStringLiteral("stale before"),    QStringLiteral("stale after"),  QStringLiteral("split"),
    QStringLiteral("muted-login"),     QStringLiteral("vanish"),       QStringLiteral("reappear"),
};

int soakSeconds(int defaultSeconds)
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("SPECTRUMSCOPE_SOAK_SECONDS", &ok);
    // Unset, not a number, zero or negative: each falls back to the default.
    return ok && seconds > 0 ? seconds : defaultSeconds;
}

double soakTimeScale()
{
    bool ok = false;
    const double scale = qEnvironmentVariable("SPECTRUMSCOPE_SOAK_TIME_SCALE").toDouble(&ok);
    // Without a usable value the soak runs at the fastest scale allowed. A value of 0.05 is raised
    // to 0.1, while 1 stays 1.
    return ok ? std::max(scale, MinimumTimeScale) : MinimumTimeScale;
}

QStringList faultOptions(const QString &link)
{
    // Split at each single space below, so no value may contain one. The garble kinds run over two
    // literals that join at a comma without a space, which keeps them one argument; truncate is
    // one entry among fourteen.
    const QString faults = QStringLiteral(
        "--line-rate auto --split-every 13 --stale-every 29 --garble-every 89 --garble-kind "
        "no-minus,bad-freq,noise,no-minus,bad-freq,noise,no-minus,bad-freq,noise,no-minus,bad-freq,noise,"
        "no-minus,truncate --silent-for 900:1 --closed-every 1300 --mute-logins 7 --mute-logins-every 1500 "
        "--vanish-every 1900 --reappear-after 300");
    // The link is added as an element of its own, not through the split text, so a path with
    // spaces stays whole.
    return LevelOptions + QStringList{QStringLiteral("--link"), link} + faults.split(u' ');
}

std::optional<StepMagnitudes> magnitudesOf(const QList<int> &levelsDbm)
{
    // The loop below indexes the list by step, so a list of another length must be turned away
    // first.
    if (levelsDbm.size() != ScanRecord::StepCount)
        return std::nullopt;
    StepMagnitudes magnitudes{};
    for (int step = 0; step < ScanRecord::StepCount; ++step)
        magnitudes[step] = std::abs(levelsDbm[step]);
    return magnitudes;
}

QStringList checkRecord(const ScanRecord &record, qint64 number, const StepMagnitudes &levels)
{
    QStringList problems;
    if (record.PassNumber != number)
        note(problems, QStringLiteral("record %1 carries PassNumber %2").arg(number).arg(record.PassNumber));
    if (!parseWallClock(record.PassTime))
        note(problems, QStringLiteral("record %1 has the pass time \"%2\"")
                           .arg(number)
                           .arg(QString::fromLatin1(record.PassTime)));
    // With levels that never vary, last, average and peak must agree. At a step inside the limits
    // where the radio gives -85 dBm, 85/85/85 fits and so does the group-off marker in all three,
    // but 85/85/84 does not. Steps 31 and 160 lie just outside and must hold the outside marker.
    for (int step = 0; step < ScanRecord::StepCount; ++step) {
        const uint8_t last = record.LastLevels[step];
        const uint8_t average = record.AverageLevels[step];
        const uint8_t peak = record.PeakLevels[step];
        const bool inside = step >= FirstMeasuredStep && step <= LastMeasuredStep;
        const bool sameInAll = last == average && last == peak;
        const bool fits =
            inside ? (last == levels[step] || last == GroupOffMarker) : last == OutsideLimitsMarker;
        if (!sameInAll || !fits)
            note(problems,
                 QStringLiteral("record %1 step %2: last %3, average %4, peak %5 where the radio gives %6")
                     .arg(number)
                     .arg(step)
                     .arg(last)
                     .arg(average)
                     .arg(peak)
                     .arg(inside ? levels[step] : int(OutsideLimitsMarker)));
    }
    return problems;
}

RecordingCheck checkRecording(const QString &path, const StepMagnitudes &levels)
{
    RecordingCheck check;
    RecordingReader reader;
    if (reader.open(path) != RecordingReader::OpenError::None) {
        note(check.problems, QStringLiteral("%1 does not open: %2").arg(path, reader.errorString()));
        return check;
    }
    check.records = reader.recordCount();
    check.tailBytes = reader.tailBytes();
    // A cut tail is noted but does not end the check: the whole records before it are still read.
    if (check.tailBytes != 0)
        note(check.problems, QStringLiteral("%1 ends in %2 bytes of a record cut short")
                                 .arg(QDir::toNativeSeparators(path))
                                 .arg(check.tailBytes));
    ScanRecord record;
    while (reader.next(record)) {
        // After next() the position is the number of the record just read, counted from 1, which
        // is what its PassNumber must be.
        for (const QString &problem : checkRecord(record, reader.position(), levels))
            note(check.problems, QDir::toNativeSeparators(path) + QStringLiteral(": ") + problem);
        // Each record adds 128 steps (32 to 159) to the two counts together. Anything but the
        // marker counts as measured, even a wrong level, so the counts mean something only when
        // the recording is sound.
        for (int step = FirstMeasuredStep; step <= LastMeasuredStep; ++step) {
            if (record.LastLevels[step] == GroupOffMarker)
                ++check.notMeasuredSteps;
            else
                ++check.measuredSteps;
        }
    }
    // next() returning false does not tell the end of the file from a failure, so the ways of
    // stopping early are checked here.
    if (reader.readFailed() || reader.shrank() || reader.position() != check.records)
        note(check.problems, QStringLiteral("%1: only %2 of %3 records could be read")
                                 .arg(QDir::toNativeSeparators(path))
                                 .arg(reader.position())
                                 .arg(check.records));
    return check;
}

std::optional<ProcessMemory> processMemory(qint64 pid)
{
    QFile file(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Files under /proc report a size of zero, so the text is read to its end rather than by size.
    // One read serves all three figures.
    const QByteArray status = file.readAll();
    const ProcessMemory memory{statusKb(status, "VmHWM:"), statusKb(status, "VmRSS:"),
                               statusKb(status, "RssAnon:")};
    // All or nothing: one missing figure would otherwise enter a comparison as -1.
    if (memory.peakKb < 0 || memory.residentKb < 0 || memory.anonymousKb < 0)
        return std::nullopt;
    return memory;
}

QByteArray radioProfile(const QString &device, const QByteArray &extra)
{
    const QString absent = QDir::tempPath() + QStringLiteral("/spectrumscope-absent-device");
    QByteArray text = "[SerialDevices]\nCom1=" + QFile::encodeName(device) + '\n';
    for (int port = 2; port <= 10; ++port)
        text += "Com" + QByteArray::number(port) + '=' + QFile::encodeName(absent) + QByteArray::number(port)
                + '\n';
    // The extra text follows the port list directly, so it has to begin with a section header of
    // its own.
    return text + extra;
}

bool runEventsUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with no
    // time left, and one that comes true in the last slice still counts. Slices are 5 ms, or less
    // when the deadline is nearer.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        runEventsFor(static_cast<int>(std::min<qint64>(ConditionPollMs, deadline.remainingTime())));
    }
    return true;
}

void runEventsFor(int milliseconds)
{
    QEventLoop loop;
    // The timer can fire only inside exec(), so even at 0 ms quit() cannot come before the loop
    // runs.
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

QMap<QString, int> countByKind(const QStringList &kinds)
{
    QMap<QString, int> counts;
    for (const QString &kind : kinds)
        ++counts[kind];
    return counts;
}

}  // namespace Soak
