/*
 * Turns alarm events into a line of JSON, a set of named fields or a sentence for people, and
 * reads the JSON form back. In JSON a time is stored as UTC plus a separate offset, which lets the
 * reader restore the original clock reading. Time and duration are optional throughout, and each
 * form has its own way of showing that one is absent.
 */
#include "alarms/AlarmEvent.h"

#include "model/Bands.h"
#include "platform/Formats.h"

#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>

namespace {

constexpr int SecondsPerMinute = 60;
constexpr double StepToleranceMhz = 0.01;

// Rounds to a tenth: -40 dBm against a mask of -52.34 is 12.34 dB over and gives 12.3.
QByteArray excessText(const MaskReading &reading)
{
    return shortestDecimal(std::round((reading.dbm - reading.maskDbm) * 10) / 10);
}

// Picks the nearest step, then compares that step's own frequency with the input, so a value
// between steps is refused rather than snapped.
std::optional<int> stepOfMhz(double mhz)
{
    const double steps = (mhz - Band::stepMHz(0)) * 10 / Band::StepTenths;
    const long step = std::lround(steps);
    // The finite test must come first, because lround has no defined result for an infinite or NaN
    // value.
    if (!std::isfinite(steps) || step < 0 || step >= Band::StepCount
        || std::abs(Band::stepMHz(static_cast<int>(step)) - mhz) > StepToleranceMhz)
        return std::nullopt;
    return static_cast<int>(step);
}

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble() || value.toDouble() != std::floor(value.toDouble()))
        return std::nullopt;
    return value.toInteger();
}

// There are three outcomes: a time, no value with problem untouched when the key is absent or
// null, and no value with problem set when the text is bad. The caller has to look at problem to
// tell the last two apart.
std::optional<QDateTime> timeOf(const QJsonObject &object, QString *problem)
{
    const QJsonValue time = object.value(QLatin1String("time"));
    if (time.isUndefined() || time.isNull())
        return std::nullopt;
    QDateTime utc = QDateTime::fromString(time.toString(), Qt::ISODate);
    if (!utc.isValid() || utc.timeSpec() != Qt::UTC) {
        *problem = QStringLiteral("\"time\" is no UTC time such as 2024-05-01T10:00:00Z");
        return std::nullopt;
    }
    const QString offset = object.value(QLatin1String("utc_offset")).toString();
    static const QRegularExpression offsetPattern(QStringLiteral("^([+-])([0-9]{2}):([0-9]{2})$"));
    const QRegularExpressionMatch match = offsetPattern.match(offset);
    // A missing or malformed offset is no error; the time just stays in UTC.
    if (!match.hasMatch())
        return utc;
    // "-05:30" gives (5 * 60 + 30) * 60 = 19800, negated below. The instant stays the same; only
    // the clock reading shifts.
    const int seconds =
        (match.captured(2).toInt() * SecondsPerMinute + match.captured(3).toInt()) * SecondsPerMinute;
    return utc.toOffsetFromUtc(match.captured(1) == QLatin1String("-") ? -seconds : seconds);
}

}  // namespace

QByteArray alarmKindName(AlarmEvent::Kind kind)
{
    return kind == AlarmEvent::Kind::Begin ? "alarm-begin" : "alarm-end";
}

QByteArray utcTimeText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate).toLatin1();
}

QByteArray utcOffsetText(const QDateTime &time)
{
    const int offset = time.offsetFromUtc();
    // The sign is printed apart, so the division works on the magnitude: -19800 seconds are 330
    // minutes, printed as -05:30.
    const int minutes = std::abs(offset) / SecondsPerMinute;
    return QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', minutes / SecondsPerMinute,
                             minutes % SecondsPerMinute)
        .toLatin1();
}

// The line is assembled by hand, which fixes the key order but escapes nothing, so the group key
// must need no escaping. Optional values are left out, not written as null, and no line break is
// added.
QByteArray alarmEventJson(const AlarmEvent &event)
{
    QByteArray line = "{\"kind\":\"" + alarmKindName(event.kind) + '"';
    if (event.time)
        line += ",\"time\":\"" + utcTimeText(*event.time) + "\",\"utc_offset\":\""
                + utcOffsetText(*event.time) + '"';
    line += ",\"group\":\"" + Band::groupKey(event.group) + "\",\"mhz\":"
            + Band::stepMHzText(event.strongest.step) + ",\"dbm\":" + QByteArray::number(event.strongest.dbm)
            + ",\"mask_dbm\":" + shortestDecimal(event.strongest.maskDbm) + ",\"first_pass\":"
            + QByteArray::number(event.firstPass) + ",\"last_pass\":" + QByteArray::number(event.lastPass);
    if (event.durationSeconds)
        line += ",\"duration_s\":" + QByteArray::number(*event.durationSeconds);
    return line + '}';
}

// An object of another kind gives no event and an empty problem, so a caller can skip it; a
// damaged alarm gives no event and a reason. The problem pointer must not be null.
std::optional<AlarmEvent> alarmEventFromJson(const QJsonObject &object, QString *problem)
{
    problem->clear();
    AlarmEvent event;
    const QString kind = object.value(QLatin1String("kind")).toString();
    if (kind == QLatin1String(alarmKindName(AlarmEvent::Kind::Begin)))
        event.kind = AlarmEvent::Kind::Begin;
    else if (kind == QLatin1String(alarmKindName(AlarmEvent::Kind::End)))
        event.kind = AlarmEvent::Kind::End;
    else
        return std::nullopt;

    const auto missing = [&](const char *key) {
        *problem = QStringLiteral("%1 without a sound \"%2\"").arg(kind, QLatin1String(key));
        return std::nullopt;
    };
    event.group = Band::groupNamed(object.value(QLatin1String("group")).toString());
    if (event.group < 0)
        return missing("group");
    const QJsonValue mhz = object.value(QLatin1String("mhz"));
    const std::optional<int> step = mhz.isDouble() ? stepOfMhz(mhz.toDouble()) : std::nullopt;
    if (!step)
        return missing("mhz");
    event.strongest.step = *step;
    const std::optional<qint64> dbm = wholeNumber(object.value(QLatin1String("dbm")));
    // The limits also make the narrowing to int below lossless.
    if (!dbm || *dbm < -999 || *dbm > 999)
        return missing("dbm");
    event.strongest.dbm = static_cast<int>(*dbm);
    const QJsonValue maskDbm = object.value(QLatin1String("mask_dbm"));
    if (!maskDbm.isDouble())
        return missing("mask_dbm");
    event.strongest.maskDbm = maskDbm.toDouble();
    const std::optional<qint64> firstPass = wholeNumber(object.value(QLatin1String("first_pass")));
    if (!firstPass || *firstPass < 1)
        return missing("first_pass");
    event.firstPass = *firstPass;
    const std::optional<qint64> lastPass = wholeNumber(object.value(QLatin1String("last_pass")));
    if (!lastPass || *lastPass < event.firstPass)
        return missing("last_pass");
    event.lastPass = *lastPass;
    // Unlike time, a duration_s of null counts as damaged; only a missing key means no duration.
    if (object.contains(QLatin1String("duration_s"))) {
        event.durationSeconds = wholeNumber(object.value(QLatin1String("duration_s")));
        if (!event.durationSeconds || *event.durationSeconds < 0)
            return missing("duration_s");
    }
    event.time = timeOf(object, problem);
    // The time may rightly be empty, so the problem text, cleared at the start, is what shows a
    // bad one.
    if (!problem->isEmpty())
        return std::nullopt;
    return event;
}

// The same seven names are present for every event; without a time, SPECTRUMSCOPE_TIME is empty
// rather than left out.
EventFields alarmEventFields(const AlarmEvent &event, const QString &recording)
{
    return {
        {"SPECTRUMSCOPE_EVENT", alarmKindName(event.kind)},
        {"SPECTRUMSCOPE_GROUP", Band::groupKey(event.group)},
        {"SPECTRUMSCOPE_MHZ", Band::stepMHzText(event.strongest.step)},
        {"SPECTRUMSCOPE_DBM", QByteArray::number(event.strongest.dbm)},
        {"SPECTRUMSCOPE_MASK_DBM", shortestDecimal(event.strongest.maskDbm)},
        {"SPECTRUMSCOPE_TIME", event.time ? utcTimeText(*event.time) : QByteArray()},
        {"SPECTRUMSCOPE_RECORDING", recording.toUtf8()},
    };
}

// The event's group must be a valid index into Band::ChannelGroups; alarmEventFromJson refuses
// negative ones.
QString alarmEventText(const AlarmEvent &event)
{
    const QString group = QString::fromLatin1(Band::ChannelGroups[static_cast<size_t>(event.group)].name);
    const QString reading = QStringLiteral("%1 MHz at %2 dBm, %3 dB above the mask's %4 dBm (passes %5-%6)")
                                .arg(QString::fromLatin1(Band::stepMHzText(event.strongest.step)))
                                .arg(event.strongest.dbm)
                                .arg(QString::fromLatin1(excessText(event.strongest)),
                                     QString::fromLatin1(shortestDecimal(event.strongest.maskDbm)))
                                .arg(event.firstPass)
                                .arg(event.lastPass);
    if (event.kind == AlarmEvent::Kind::Begin)
        return QStringLiteral("alarm in %1 begins: %2").arg(group, reading);
    // Carries its own leading space, so an end without a duration reads "ends: strongest" with no
    // gap.
    const QString after =
        event.durationSeconds
            ? QStringLiteral(" after %1").arg(formatElapsed(double(*event.durationSeconds)).trimmed())
            : QString();
    return QStringLiteral("alarm in %1 ends%2: strongest %3").arg(group, after, reading);
}
