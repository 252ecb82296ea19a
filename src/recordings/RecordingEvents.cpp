/*
 * Turns alarms, outages and notes into single JSON lines and reads such lines back. The event line
 * functions chain calls on an EventLineWriter, which appends keys in call order. In the other
 * direction eventOfLine picks a reader by the line's kind, and that reader draws typed values from
 * an EventKeys, stopping at the first required one that is unsound. Writers and readers share key
 * names, so a key changed on one side has to change on the other.
 */
#include "recordings/RecordingEvents.h"

#include "model/Bands.h"
#include "recordings/SidecarFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

#include <array>
#include <cmath>
#include <limits>

namespace {

struct CauseName {
    OutageCause cause;
    const char *key, *text;
};
// Rows stand in the order of the OutageCause enumerators, because outageCauseKey and
// outageCauseText index by the enum's value. A new cause needs its row at the same position and a
// larger array size. outageOf searches by key instead.
constexpr std::array<CauseName, 4> CauseNames{{
    {OutageCause::NoReply, "no-reply", "no reply from the radio"},
    {OutageCause::Closed, "closed", "the radio sent CLOSED"},
    {OutageCause::DeviceGone, "device-gone", "the device went away"},
    {OutageCause::LoginRefused, "login-refused", "the radio refused the login"},
}};

// How far a frequency read from a line may lie from its step's own frequency.
constexpr double StepToleranceMhz = 0.01;
constexpr int LevelLimitDbm = 999;

// One event line, its keys in the order written ("kind" first, which a QJsonObject would sort
// away).
class EventLineWriter {
public:
    // Opens the object; line() adds the closing brace. The kind goes in unescaped, so it has to be
    // plain text without quotes or backslashes.
    explicit EventLineWriter(QByteArrayView kind) : m_line("{\"kind\":\"" + kind.toByteArray() + '"') {}

    // Takes the value as finished JSON and adds it unchanged, so free text has to come through
    // text(), which escapes it. The bytes are copied into the line, which lets callers pass a view
    // of a local array.
    EventLineWriter &json(const char *key, QByteArrayView value)
    {
        m_line += ",\"" + QByteArray(key) + "\":";
        m_line += value;
        return *this;
    }
    EventLineWriter &text(const char *key, const QString &value)
    {
        // A JSON array of the one string, less its brackets: the string as JSON escapes it.
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return json(key, QByteArrayView(array).sliced(1, array.size() - 2));
    }
    // A plain int would be ambiguous between this overload and the one for double, hence the cast
    // of the level in alarmEventLine.
    EventLineWriter &number(const char *key, qint64 value) { return json(key, QByteArray::number(value)); }
    EventLineWriter &number(const char *key, double value)
    {
        // The fewest digits that read back as the same double, so a mask level survives writing
        // and reading unchanged.
        return json(key, QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
    }
    EventLineWriter &time(const QDateTime &utc, int utcOffsetSeconds)
    {
        return text("time", sidecarUtcText(utc)).text("utc_offset", utcOffsetText(utcOffsetSeconds));
    }
    QByteArray line() const { return m_line + '}'; }

private:
    QByteArray m_line;
};

// Rounds to the nearest step, then measures how far off that step is. If steps were 0.5 MHz apart,
// 1.003 MHz above step 0 would give 2.006, so step 2, and pass at 0.003 away; 1.2 MHz above would
// also round to 2 but fail at 0.2 away. The range test comes before stepMHz is called, so only a
// valid step reaches it there.
std::optional<int> stepOfMhz(double mhz)
{
    const double steps = (mhz - Band::stepMHz(0)) * 10 / Band::StepTenths;
    const long step = std::lround(steps);
    if (!std::isfinite(steps) || step < 0 || step >= Band::StepCount
        || std::abs(Band::stepMHz(static_cast<int>(step)) - mhz) > StepToleranceMhz)
        return std::nullopt;
    return static_cast<int>(step);
}

// The keys of one event line; a value of the wrong type counts as missing.
class EventKeys {
public:
    // Keeps a reference to the object, not a copy: the object has to outlive the keys.
    EventKeys(const QJsonObject &object, QString kind) : m_object(object), m_kind(std::move(kind)) {}

    // A JSON null counts as absent, as a missing key does.
    bool has(const char *key) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        return !value.isUndefined() && !value.isNull();
    }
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
    // JSON numbers arrive as doubles, so 5.0 passes as 5 and 5.5 is refused. The range is tested
    // before the cast because converting a double that does not fit a qint64 is undefined.
    std::optional<qint64> whole(const char *key, qint64 least, qint64 most) const
    {
        const auto value = number(key);
        if (!value || *value != std::floor(*value) || *value < double(least) || *value > double(most))
            return std::nullopt;
        return qint64(*value);
    }
    // Passes count from 1; a zero or negative number is refused.
    std::optional<qint64> pass(const char *key) const
    {
        return whole(key, 1, std::numeric_limits<qint32>::max());
    }
    std::optional<QDateTime> utc(const char *key) const
    {
        const auto value = text(key);
        return value ? parseSidecarUtc(*value) : std::nullopt;
    }
    // A missing or unreadable offset becomes 0 and is not reported; the event's instant is in UTC
    // and does not depend on it.
    int offset() const
    {
        const auto value = text("utc_offset");
        return value ? parseUtcOffset(*value).value_or(0) : 0;
    }

    // "alarm-end without a sound \"mhz\""
    QString unsound(const char *key) const
    {
        return QStringLiteral("%1 without a sound \"%2\"").arg(m_kind, QLatin1String(key));
    }
    // The event's own time, which outages and notes need and an alarm may go without.
    std::optional<QDateTime> time(QString *problem) const
    {
        auto time = utc("time");
        // `problem` is set only on failure, and tells a time that is there but unreadable from one
        // that is absent or null.
        if (!time)
            *problem = has("time") ? QStringLiteral("\"time\" is no UTC time such as 2024-05-01T10:00:00Z")
                                   : unsound("time");
        return time;
    }

private:
    const QJsonObject &m_object;
    QString m_kind;
};

EventOfLine unsoundLine(QString problem)
{
    return {std::nullopt, std::move(problem)};
}

// Fills the event key by key and returns at the first unsound one, so the problem names a single
// key. Group, frequency, level, mask level and both passes are required; duration and time may be
// absent, but once present they have to be sound.
EventOfLine alarmOf(const EventKeys &keys, AlarmEvent::Kind kind)
{
    AlarmEvent event;
    event.kind = kind;
    event.group = Band::groupNamed(keys.text("group").value_or(QString()));
    if (event.group < 0)
        return unsoundLine(keys.unsound("group"));
    const std::optional<double> mhz = keys.number("mhz");
    const std::optional<int> step = mhz ? stepOfMhz(*mhz) : std::nullopt;
    if (!step)
        return unsoundLine(keys.unsound("mhz"));
    event.strongest.step = *step;
    const std::optional<qint64> dbm = keys.whole("dbm", -LevelLimitDbm, LevelLimitDbm);
    if (!dbm)
        return unsoundLine(keys.unsound("dbm"));
    event.strongest.dbm = int(*dbm);
    const std::optional<double> maskDbm = keys.number("mask_dbm");
    if (!maskDbm)
        return unsoundLine(keys.unsound("mask_dbm"));
    event.strongest.maskDbm = *maskDbm;
    const std::optional<qint64> firstPass = keys.pass("first_pass");
    if (!firstPass)
        return unsoundLine(keys.unsound("first_pass"));
    event.firstPass = *firstPass;
    const std::optional<qint64> lastPass = keys.pass("last_pass");
    // A first pass of 12 with a last pass of 12 is accepted, an alarm of one pass; a last pass of
    // 11 is refused.
    if (!lastPass || *lastPass < event.firstPass)
        return unsoundLine(keys.unsound("last_pass"));
    event.lastPass = *lastPass;
    if (keys.has("duration_s")) {
        // Half the maximum becomes 2^62 as a double, which still fits a qint64. The maximum itself
        // would round up to 2^63 and let a value through that the cast in whole() cannot hold.
        event.durationSeconds = keys.whole("duration_s", 0, std::numeric_limits<qint64>::max() / 2);
        if (!event.durationSeconds)
            return unsoundLine(keys.unsound("duration_s"));
    }
    if (keys.has("time")) {
        QString problem;
        const std::optional<QDateTime> time = keys.time(&problem);
        if (!time)
            return unsoundLine(problem);
        // Same instant, now carrying the recorded offset, which alarmEventLine takes back from the
        // QDateTime: 10:00 UTC with an offset of 7200 seconds becomes 12:00.
        event.time = time->toOffsetFromUtc(keys.offset());
    }
    return {event, {}};
}

// Only the time and a known cause are required. An unsound pass number or pass time is left empty
// rather than costing the whole event, and "gap_s" is not read, since gapSeconds works it out from
// the two pass times.
EventOfLine outageOf(const EventKeys &keys)
{
    QString problem;
    const std::optional<QDateTime> time = keys.time(&problem);
    if (!time)
        return unsoundLine(problem);
    const std::optional<QString> causeKey = keys.text("cause");
    const auto cause = std::find_if(CauseNames.begin(), CauseNames.end(), [&](const CauseName &name) {
        // A missing cause matches no row and so ends as unsound, like an unknown one.
        return causeKey && *causeKey == QLatin1String(name.key);
    });
    if (cause == CauseNames.end())
        return unsoundLine(keys.unsound("cause"));
    OutageEvent event;
    event.time = *time;
    event.utcOffsetSeconds = keys.offset();
    event.cause = cause->cause;
    event.lastPassUtc = keys.utc("last_pass_utc");
    event.nextPassUtc = keys.utc("next_pass_utc");
    event.lastPass = keys.pass("last_pass");
    event.nextPass = keys.pass("next_pass");
    return {event, {}};
}

// Id, time, pass and text are required. The text may be empty, which withdraws a note, so only its
// absence is refused; the pass time is kept as written, without parsing, and is empty when
// missing.
EventOfLine noteOf(const EventKeys &keys)
{
    const std::optional<QString> id = keys.text("id");
    if (!id || id->isEmpty())
        return unsoundLine(keys.unsound("id"));
    QString problem;
    const std::optional<QDateTime> time = keys.time(&problem);
    if (!time)
        return unsoundLine(problem);
    const std::optional<qint64> pass = keys.pass("pass");
    if (!pass)
        return unsoundLine(keys.unsound("pass"));
    const std::optional<QString> text = keys.text("text");
    if (!text)
        return unsoundLine(keys.unsound("text"));
    return {NoteEvent{*id, *pass, keys.text("pass_time").value_or(QString()), *time, keys.offset(), *text},
            {}};
}

}  // namespace

QByteArray alarmKindName(AlarmEvent::Kind kind)
{
    return kind == AlarmEvent::Kind::Begin ? "alarm-begin" : "alarm-end";
}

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
    // Passes starting at 10:00:00 and 10:03:20 give 200; the result is negative if the next one is
    // dated earlier.
    return lastPassUtc->secsTo(*nextPassUtc);
}

QString newNoteId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Leaves out "time" and "duration_s" when the event has none, which alarmOf accepts. The frequency
// is written as a bare JSON number and has to read back within stepOfMhz's tolerance.
QByteArray alarmEventLine(const AlarmEvent &event)
{
    EventLineWriter line(alarmKindName(event.kind));
    if (event.time)
        line.time(*event.time, event.time->offsetFromUtc());
    line.text("group", QString::fromLatin1(Band::groupKey(event.group)))
        .json("mhz", Band::stepMHzText(event.strongest.step))
        .number("dbm", qint64(event.strongest.dbm))
        .number("mask_dbm", event.strongest.maskDbm)
        .number("first_pass", event.firstPass)
        .number("last_pass", event.lastPass);
    if (event.durationSeconds)
        line.number("duration_s", *event.durationSeconds);
    return line.line();
}

// Each unknown pass value is left out rather than written as null; the gap appears only when both
// pass times are known.
QByteArray outageEventLine(const OutageEvent &event)
{
    EventLineWriter line("outage");
    line.time(event.time, event.utcOffsetSeconds).text("cause", outageCauseKey(event.cause));
    if (event.lastPassUtc)
        line.text("last_pass_utc", sidecarUtcText(*event.lastPassUtc));
    if (event.nextPassUtc)
        line.text("next_pass_utc", sidecarUtcText(*event.nextPassUtc));
    if (event.lastPass)
        line.number("last_pass", *event.lastPass);
    if (event.nextPass)
        line.number("next_pass", *event.nextPass);
    if (const auto gap = event.gapSeconds())
        line.number("gap_s", *gap);
    return line.line();
}

QByteArray noteEventLine(const NoteEvent &event)
{
    // The temporary writer lives until the end of the whole expression, and line() returns its own
    // bytes, so the chained references stay valid.
    return EventLineWriter("note")
        .time(event.time, event.utcOffsetSeconds)
        .text("id", event.id)
        .number("pass", event.pass)
        .text("pass_time", event.passTime)
        .text("text", event.text)
        .line();
}

// Three outcomes: an event, a problem, or neither. A missing kind, one that is no string, or one
// such as "Note" fails the pattern and is a problem; a well-formed but unknown kind such as
// "battery-low" falls through to the empty result, so callers can tell a foreign event from a
// broken line.
EventOfLine eventOfLine(const QJsonObject &object)
{
    static const QRegularExpression kindPattern(QStringLiteral("^[a-z][a-z0-9-]*$"));
    const QString kind = object.value(QLatin1String("kind")).toString();
    if (!kindPattern.match(kind).hasMatch())
        return unsoundLine(QStringLiteral("no kind of event"));
    const EventKeys keys(object, kind);
    if (kind == QLatin1String(alarmKindName(AlarmEvent::Kind::Begin)))
        return alarmOf(keys, AlarmEvent::Kind::Begin);
    if (kind == QLatin1String(alarmKindName(AlarmEvent::Kind::End)))
        return alarmOf(keys, AlarmEvent::Kind::End);
    if (kind == QLatin1String("outage"))
        return outageOf(keys);
    if (kind == QLatin1String("note"))
        return noteOf(keys);
    return {};
}
