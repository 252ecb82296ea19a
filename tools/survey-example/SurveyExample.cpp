/*
 * Builds a synthetic day of scanning and writes it as a recording, its meta account and its event
 * lines. One loop walks the clock in 30-second steps; each step that yields a pass writes any
 * event lines due, then the record, then notes the pass with the meta writer. All three draw on
 * the same clock and pass counter, which keeps their pass numbers in agreement. The meta writer is
 * started before the first pass and completed only once the recording is closed.
 */
#include "SurveyExample.h"

#include "recordings/EventLineAppender.h"
#include "recordings/RecordingEvents.h"
#include "recordings/RecordingMeta.h"
#include "recordings/ScanRecord.h"
#include "recordings/SidecarFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTimeZone>

namespace {

// Steps are 0.2 MHz apart: 129 lies 33 steps above 96, so 915.0 + 6.6 = 921.6 MHz.
constexpr int EarlyCarrierStep = 129;  // 921.6 MHz, Grp 7
constexpr int EarlyCarrierUntilHour = 6;
// The index is one above the group's number, as groups are counted here from index 2 for Grp 1.
constexpr int Grp7 = 8;

struct Carrier {
    int step;
    // Level without its minus sign, so a smaller number is a stronger signal.
    uint8_t magnitude;
};
constexpr Carrier AllDay[] = {{53, 72}, {96, 58}};  // 906.4 MHz, 915.0 MHz

bool earlyCarrierOn(const QDateTime &local)
{
    return local.time().hour() < EarlyCarrierUntilHour && local.date().day() == 29;
}

// The order of the random draws, noise first and then one jitter per carrier, decides the levels;
// changing it changes every later pass too.
ScanRecord passAt(int number, const QDateTime &local, QRandomGenerator &random)
{
    ScanRecord record;
    record.PassNumber = number;
    record.PassTime = formatPassTime(local);
    for (int step = 0; step < ScanRecord::StepCount; ++step) {
        uint8_t level = OutsideLimitsMarker;
        // Only the eight groups get noise, 104 to 111; steps outside them keep the marker.
        if (step >= Band::GroupsStartIndex && step < Band::GroupsStartIndex + 8 * Band::StepsPerGroup)
            level = uint8_t(104 + random.bounded(8));
        record.LastLevels[size_t(step)] = level;
    }
    // Writes both neighbours as well, 9 weaker than the centre: 80 with jitter 2 gives 82 between
    // two 91s. The step must therefore not be the first or last of the record.
    auto put = [&](int step, uint8_t magnitude) {
        const auto jitter = uint8_t(random.bounded(3));
        record.LastLevels[size_t(step)] = uint8_t(magnitude + jitter);
        record.LastLevels[size_t(step - 1)] = uint8_t(magnitude + 9 + jitter);
        record.LastLevels[size_t(step + 1)] = uint8_t(magnitude + 9 + jitter);
    };
    for (const Carrier &carrier : AllDay)
        put(carrier.step, carrier.magnitude);
    if (earlyCarrierOn(local))
        put(EarlyCarrierStep, 80);
    record.PeakLevels = record.AverageLevels = record.LastLevels;
    return record;
}

AlarmEvent alarmAt(AlarmEvent::Kind kind, const QDateTime &local, qint64 firstPass, qint64 lastPass)
{
    AlarmEvent event;
    event.kind = kind;
    event.group = Grp7;
    // The level is passAt's 80 with its sign restored and its jitter left out.
    event.strongest = {EarlyCarrierStep, -80, -90};
    event.firstPass = firstPass;
    event.lastPass = lastPass;
    event.time = local;
    return event;
}

}  // namespace

std::optional<SurveyExample> writeSurveyExample(const QString &directory, const QString &name)
{
    SurveyExample example;
    const QDir dir(directory);
    example.recording = dir.filePath(name + QStringLiteral(".dat"));
    const SidecarPaths sidecars = sidecarPaths(example.recording);
    example.meta = sidecars.meta;
    example.events = sidecars.events;
    example.siteName = QStringLiteral("Hill Farm north mast");
    example.noteText =
        QStringLiteral("Carrier at 921.6 MHz until about six: the neighbour's link to the barn?");

    RecordingMeta meta;
    meta.programVersion = QStringLiteral("1.0.0");
    meta.site = {example.siteName,
                 QStringLiteral("Yagi 6 dBi at 12 m, facing 240°"),
                 QStringLiteral("Carrylink SS, serial 4471"),
                 QStringLiteral("Survey for the co-op's new link.\nMast shared with the water board."),
                 52.37612,
                 9.73201};
    meta.device = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
    meta.lineSpeed = 115200;
    // Indices 2 to 9 are eight groups, as many as passAt fills with noise.
    for (size_t g = 2; g < 10; ++g)
        meta.groups[g] = true;
    RecordingMetaWriter writer(example.meta, meta);
    if (!writer.start().isEmpty())
        return std::nullopt;

    QFile recording(example.recording);
    if (!recording.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return std::nullopt;
    // The events are written as a scan writes them, a line at a time, into a file of their own.
    if (QFile::exists(example.events) && !QFile::remove(example.events))
        return std::nullopt;
    EventLineAppender events(example.events);
    // The lambda cannot return from the function, so a failed append is remembered here and
    // checked after the loop.
    bool eventsWritten = true;
    const auto writeEvent = [&](const QByteArray &line) {
        if (!events.append(line).written)
            eventsWritten = false;
    };
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime start(QDate(2026, 3, 28), QTime(12, 0, 0), berlin);
    // The same wall-clock time next day, which is only 23 hours later as the clocks go forward:
    // 2760 steps, less 39 in the outage, make 2721 passes.
    const QDateTime end = start.addDays(1);
    const QDateTime outageFrom(QDate(2026, 3, 28), QTime(18, 0, 0), berlin);
    // A fixed seed gives the same levels on each run.
    QRandomGenerator random(2026);
    // alarmFirst is 0 before the alarm, its first pass number while it lasts and -1 afterwards, so
    // it cannot begin twice.
    qint64 pass = 0, alarmFirst = 0;
    QDateTime previous, alarmBegan;
    for (QDateTime at = start; at < end; at = at.addSecs(SurveyExample::PassSeconds)) {
        // Both ends are exclusive: passes 721 at 18:00:00 and 722 at 18:20:00 are kept, and
        // skipped steps use up no pass number.
        if (at > outageFrom && at < outageFrom.addSecs(qint64{example.outageMinutes} * 60))
            continue;
        ++pass;
        if (previous.isValid() && previous.secsTo(at) > SurveyExample::PassSeconds) {
            OutageEvent outage{
                at.addSecs(-2), at.offsetFromUtc(), OutageCause::NoReply, previous, at, pass - 1, pass};
            writeEvent(outageEventLine(outage));
        }
        // The alarm begins with its second pass above the mask and ends with the first below it.
        const bool alarm = earlyCarrierOn(at);
        if (alarm && alarmFirst == 0) {
            alarmFirst = pass;
            alarmBegan = at.addSecs(SurveyExample::PassSeconds);
            writeEvent(alarmEventLine(alarmAt(AlarmEvent::Kind::Begin, alarmBegan, pass, pass + 1)));
        } else if (!alarm && alarmFirst > 0) {
            AlarmEvent alarmEnd = alarmAt(AlarmEvent::Kind::End, at, alarmFirst, pass - 1);
            // Counted in elapsed time: from 00:00:30 to 06:00 is 17970 seconds, as the hour from
            // two to three does not exist that night.
            alarmEnd.durationSeconds = alarmBegan.secsTo(at);
            writeEvent(alarmEventLine(alarmEnd));
            alarmFirst = -1;
        }
        if (alarm && at.time() == QTime(4, 0)) {
            const NoteEvent note{newNoteId(),
                                 pass,
                                 at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
                                 at.addDays(1),
                                 at.offsetFromUtc(),
                                 example.noteText};
            writeEvent(noteEventLine(note));
        }
        if (recording.write(encodeScanRecord(passAt(int(pass), at, random))) != ScanRecord::Size)
            return std::nullopt;
        if (!writer.notePass(pass, at).isEmpty())
            return std::nullopt;
        previous = at;
    }
    // Flushing before the close brings out write errors still held back by buffering.
    if (!eventsWritten || !recording.flush())
        return std::nullopt;
    recording.close();
    if (!writer.complete(example.recording).isEmpty())
        return std::nullopt;
    return example;
}
