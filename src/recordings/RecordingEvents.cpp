#include "recordings/RecordingEvents.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <array>
#include <cmath>
#include <unordered_map>

namespace {

struct CauseName {
    OutageCause cause;
    const char *key, *text;
};
constexpr std::array<CauseName, 4> CauseNames{{
    {OutageCause::NoReply, "no-reply", "no reply from the radio"},
    {OutageCause::Closed, "closed", "the radio sent CLOSED"},
    {OutageCause::DeviceGone, "device-gone", "the device went away"},
    {OutageCause::LoginRefused, "login-refused", "the radio refused the login"},
}};

QByteArray jsonLine(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

void putUtc(QJsonObject &object, const char *key, const std::optional<QDateTime> &time)
{
    if (time)
        object.insert(QLatin1String(key), sidecarUtcText(*time));
}

// The keys of one event line; a value of the wrong type counts as missing.
class EventFields {
public:
    explicit EventFields(const QJsonObject &object) : m_object(object) {}

    std::optional<QString> text(const char *key) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    }
    std::optional<double> number(const char *key) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        return value.isDouble() && std::isfinite(value.toDouble()) ? std::optional<double>(value.toDouble())
                                                                   : std::nullopt;
    }
    std::optional<qint64> pass(const char *key) const
    {
        const auto value = number(key);
        if (!value || *value < 1 || *value != std::floor(*value)
            || *value > double(std::numeric_limits<qint32>::max()))
            return std::nullopt;
        return qint64(*value);
    }
    std::optional<QDateTime> utc(const char *key) const
    {
        const auto value = text(key);
        return value ? parseSidecarUtc(*value) : std::nullopt;
    }
    std::optional<int> offset() const
    {
        const auto value = text("utc_offset");
        return value ? parseUtcOffset(*value) : std::nullopt;
    }

private:
    const QJsonObject &m_object;
};

std::optional<OutageEvent> outageOf(const EventFields &fields)
{
    const auto time = fields.utc("time");
    const auto causeKey = fields.text("cause");
    const auto cause = std::find_if(CauseNames.begin(), CauseNames.end(), [&](const CauseName &name) {
        return causeKey && *causeKey == QLatin1String(name.key);
    });
    if (!time || cause == CauseNames.end())
        return std::nullopt;
    OutageEvent event;
    event.time = *time;
    event.utcOffsetSeconds = fields.offset().value_or(0);
    event.cause = cause->cause;
    event.lastPassUtc = fields.utc("last_pass_utc");
    event.nextPassUtc = fields.utc("next_pass_utc");
    event.lastPass = fields.pass("last_pass");
    event.nextPass = fields.pass("next_pass");
    return event;
}

std::optional<NoteEvent> noteOf(const EventFields &fields)
{
    const auto id = fields.text("id");
    const auto time = fields.utc("time");
    const auto pass = fields.pass("pass");
    const auto text = fields.text("text");
    if (!id || id->isEmpty() || !time || !pass || !text)
        return std::nullopt;
    return NoteEvent{
        *id, *pass, fields.text("pass_time").value_or(QString()), *time, fields.offset().value_or(0), *text};
}

std::optional<RecordedAlarm> alarmOf(const EventFields &fields, bool begin)
{
    const auto time = fields.utc("time");
    const auto group = fields.text("group");
    if (!time || !group)
        return std::nullopt;
    RecordedAlarm event;
    event.begin = begin;
    event.time = *time;
    event.utcOffsetSeconds = fields.offset();
    event.group = *group;
    event.mhz = fields.number("mhz");
    event.dbm = fields.number("dbm");
    event.maskDbm = fields.number("mask_dbm");
    event.firstPass = fields.pass("first_pass");
    event.lastPass = fields.pass("last_pass");
    event.durationSeconds = fields.number("duration_s");
    return event;
}

class NoteBook {
public:
    void add(const NoteEvent &event)
    {
        const auto found = m_index.find(event.id);
        if (found == m_index.end()) {
            m_index.emplace(event.id, m_notes.size());
            m_notes.push_back({event.id, event.pass, event.passTime, event.time, event.time,
                               event.utcOffsetSeconds, event.text, 1});
            return;
        }
        Note &note = m_notes[found->second];
        note.lastWritten = event.time;
        note.utcOffsetSeconds = event.utcOffsetSeconds;
        note.text = event.text;
        ++note.versions;
    }

    std::vector<Note> standing() const
    {
        std::vector<Note> notes;
        std::copy_if(m_notes.begin(), m_notes.end(), std::back_inserter(notes),
                     [](const Note &note) { return !note.text.isEmpty(); });
        return notes;
    }

private:
    std::vector<Note> m_notes;
    std::unordered_map<QString, size_t> m_index;
};

}  // namespace

QString outageCauseKey(OutageCause cause)
{
    return QLatin1String(CauseNames[size_t(cause)].key);
}

QString outageCauseText(OutageCause cause)
{
    return QLatin1String(CauseNames[size_t(cause)].text);
}

std::optional<qint64> OutageEvent::gapSeconds() const
{
    if (!lastPassUtc || !nextPassUtc)
        return std::nullopt;
    return lastPassUtc->secsTo(*nextPassUtc);
}

QByteArray outageEventLine(const OutageEvent &event)
{
    QJsonObject object{{QLatin1String("kind"), QLatin1String("outage")},
                       {QLatin1String("time"), sidecarUtcText(event.time)},
                       {QLatin1String("utc_offset"), utcOffsetText(event.utcOffsetSeconds)},
                       {QLatin1String("cause"), outageCauseKey(event.cause)}};
    putUtc(object, "last_pass_utc", event.lastPassUtc);
    putUtc(object, "next_pass_utc", event.nextPassUtc);
    if (event.lastPass)
        object.insert(QLatin1String("last_pass"), *event.lastPass);
    if (event.nextPass)
        object.insert(QLatin1String("next_pass"), *event.nextPass);
    if (const auto gap = event.gapSeconds())
        object.insert(QLatin1String("gap_s"), *gap);
    return jsonLine(object);
}

QByteArray noteEventLine(const NoteEvent &event)
{
    return jsonLine({{QLatin1String("kind"), QLatin1String("note")},
                     {QLatin1String("id"), event.id},
                     {QLatin1String("pass"), event.pass},
                     {QLatin1String("pass_time"), event.passTime},
                     {QLatin1String("time"), sidecarUtcText(event.time)},
                     {QLatin1String("utc_offset"), utcOffsetText(event.utcOffsetSeconds)},
                     {QLatin1String("text"), event.text}});
}

QString newNoteId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QStringList EventsReading::problems(const QString &eventsPath) const
{
    const QString name = QFileInfo(eventsPath).fileName();
    QStringList list;
    SidecarRead file;
    file.status = fileStatus;
    file.error = fileError;
    if (fileStatus != SidecarRead::Status::Read) {
        list << QStringLiteral("%1 %2").arg(name, sidecarStatusText(file));
        return list;
    }
    if (cut)
        list << QStringLiteral("%1 holds %2 MB: only its first %3 MB were read")
                    .arg(name)
                    .arg(double(size) / 1e6, 0, 'f', 1)
                    .arg(SizeCap >> 20);
    if (damagedCount > 0) {
        QStringList numbers;
        for (const qint64 line : damagedLines)
            numbers << QString::number(line);
        list << QStringLiteral("%1: %2 damaged %3 left out (%4%5)")
                    .arg(name)
                    .arg(damagedCount)
                    .arg(damagedCount == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
                    .arg(damagedCount == 1 ? QStringLiteral("line ") : QStringLiteral("lines "))
                    .arg(numbers.join(QStringLiteral(", "))
                         + (damagedCount > qint64(damagedLines.size()) ? QStringLiteral(", …") : QString()));
    }
    if (unknownKinds > 0)
        list << QStringLiteral("%1: %2 events of kinds this program does not know left out")
                    .arg(name)
                    .arg(unknownKinds);
    return list;
}

EventsReading parseRecordingEvents(QByteArrayView text)
{
    EventsReading reading;
    reading.fileStatus = SidecarRead::Status::Read;
    reading.size = text.size();
    NoteBook notes;
    const auto damaged = [&](qint64 line) {
        ++reading.damagedCount;
        if (reading.damagedLines.size() < size_t(EventsReading::DamagedLinesKept))
            reading.damagedLines.push_back(line);
    };
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(start, end - start).trimmed();
        start = end + 1;
        ++reading.lines;
        if (line.isEmpty())
            continue;
        if (line.size() > EventsReading::LineCap) {
            damaged(reading.lines);
            continue;
        }
        const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray());
        const EventFields fields(document.object());
        const auto kind = fields.text("kind");
        if (!document.isObject() || !kind) {
            damaged(reading.lines);
            continue;
        }
        bool sound = true;
        if (*kind == QLatin1String("alarm-begin") || *kind == QLatin1String("alarm-end")) {
            const auto alarm = alarmOf(fields, *kind == QLatin1String("alarm-begin"));
            if ((sound = alarm.has_value()))
                reading.alarms.push_back(*alarm);
        } else if (*kind == QLatin1String("outage")) {
            const auto outage = outageOf(fields);
            if ((sound = outage.has_value()))
                reading.outages.push_back(*outage);
        } else if (*kind == QLatin1String("note")) {
            const auto note = noteOf(fields);
            if ((sound = note.has_value()))
                notes.add(*note);
        } else {
            ++reading.unknownKinds;
        }
        if (!sound)
            damaged(reading.lines);
    }
    reading.notes = notes.standing();
    return reading;
}

EventsReading readRecordingEvents(const QString &eventsPath)
{
    const SidecarRead file = readSidecarFile(eventsPath, EventsReading::SizeCap);
    if (file.status != SidecarRead::Status::Read) {
        EventsReading reading;
        reading.fileStatus = file.status;
        reading.fileError = file.error;
        return reading;
    }
    QByteArrayView text = file.bytes;
    // A file read up to the cap ends inside a line: that line is not there to judge.
    if (file.cut)
        text = text.first(std::max<qsizetype>(0, text.lastIndexOf('\n') + 1));
    EventsReading reading = parseRecordingEvents(text);
    reading.size = file.size;
    reading.cut = file.cut;
    return reading;
}
