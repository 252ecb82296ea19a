#include "SurveyExample.h"

#include "recordings/RecordingEvents.h"
#include "recordings/RecordingMeta.h"
#include "recordings/ScanRecord.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTimeZone>

namespace {

constexpr int EarlyCarrierStep = 129;  // 921.6 MHz, Grp 7
constexpr int EarlyCarrierUntilHour = 6;
constexpr int Grp7 = 8;

struct Carrier {
    int step;
    uint8_t magnitude;
};
constexpr Carrier AllDay[] = {{53, 72}, {96, 58}};  // 906.4 MHz, 915.0 MHz

bool earlyCarrierOn(const QDateTime &local)
{
    return local.time().hour() < EarlyCarrierUntilHour && local.date().day() == 29;
}

ScanRecord passAt(int number, const QDateTime &local, QRandomGenerator &random)
{
    ScanRecord record;
    record.PassNumber = number;
    record.PassTime = formatPassTime(local);
    for (int step = 0; step < ScanRecord::StepCount; ++step) {
        uint8_t level = OutsideLimitsMarker;
        if (step >= Band::GroupsStartIndex && step < Band::GroupsStartIndex + 8 * Band::StepsPerGroup)
            level = uint8_t(104 + random.bounded(8));
        record.LastLevels[size_t(step)] = level;
    }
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

QByteArray alarmLine(bool begin, const QDateTime &local, qint64 firstPass, qint64 lastPass, qint64 seconds)
{
    QJsonObject object{
        {QLatin1String("kind"), begin ? QLatin1String("alarm-begin") : QLatin1String("alarm-end")},
        {QLatin1String("time"), sidecarUtcText(local)},
        {QLatin1String("utc_offset"), utcOffsetText(local.offsetFromUtc())},
        {QLatin1String("group"), QLatin1String(Band::ChannelGroups[Grp7].name)},
        {QLatin1String("mhz"), 921.6},
        {QLatin1String("dbm"), -80},
        {QLatin1String("mask_dbm"), -90},
        {QLatin1String("first_pass"), firstPass},
        {QLatin1String("last_pass"), lastPass}};
    if (!begin)
        object.insert(QLatin1String("duration_s"), seconds);
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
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
    for (size_t g = 2; g < 10; ++g)
        meta.groups[g] = true;
    RecordingMetaWriter writer(example.meta, meta);
    if (!writer.start().isEmpty())
        return std::nullopt;

    QFile recording(example.recording);
    QFile events(example.events);
    if (!recording.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !events.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return std::nullopt;
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime start(QDate(2026, 3, 28), QTime(12, 0, 0), berlin);
    const QDateTime end = start.addDays(1);
    const QDateTime outageFrom(QDate(2026, 3, 28), QTime(18, 0, 0), berlin);
    QRandomGenerator random(2026);
    QByteArray lines;
    qint64 pass = 0, alarmFirst = 0;
    QDateTime previous, alarmBegan;
    for (QDateTime at = start; at < end; at = at.addSecs(SurveyExample::PassSeconds)) {
        if (at > outageFrom && at < outageFrom.addSecs(example.outageMinutes * 60))
            continue;
        ++pass;
        if (previous.isValid() && previous.secsTo(at) > SurveyExample::PassSeconds) {
            OutageEvent outage{
                at.addSecs(-2), at.offsetFromUtc(), OutageCause::NoReply, previous, at, pass - 1, pass};
            lines += outageEventLine(outage);
        }
        // The alarm begins with its second pass above the mask and ends with the first below it.
        const bool alarm = earlyCarrierOn(at);
        if (alarm && alarmFirst == 0) {
            alarmFirst = pass;
            alarmBegan = at.addSecs(SurveyExample::PassSeconds);
            lines += alarmLine(true, alarmBegan, pass, pass + 1, 0);
        } else if (!alarm && alarmFirst > 0) {
            lines += alarmLine(false, at, alarmFirst, pass - 1, alarmBegan.secsTo(at));
            alarmFirst = -1;
        }
        if (alarm && at.time() == QTime(4, 0)) {
            const NoteEvent note{newNoteId(),
                                 pass,
                                 at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
                                 at.addDays(1),
                                 at.offsetFromUtc(),
                                 example.noteText};
            lines += noteEventLine(note);
        }
        if (recording.write(encodeScanRecord(passAt(int(pass), at, random))) != ScanRecord::Size)
            return std::nullopt;
        if (!writer.notePass(pass, at).isEmpty())
            return std::nullopt;
        previous = at;
    }
    if (events.write(lines) != lines.size() || !recording.flush() || !events.flush())
        return std::nullopt;
    recording.close();
    if (!writer.complete(example.recording).isEmpty())
        return std::nullopt;
    return example;
}
