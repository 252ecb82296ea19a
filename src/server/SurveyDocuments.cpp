/*
 * Turns the survey history into the JSON objects of the web API and the text messages of its live
 * stream. The helpers at the top convert single values, so a missing level or time becomes null
 * instead of a number that looks real. The larger functions put these together, and passMessage
 * nests three whole documents in one stream message. Nothing is stored here: a call reads the
 * history as it stands, so it has to run on the thread that feeds the history.
 */
#include "SurveyDocuments.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace SurveyDocuments {

namespace {

// Levels are stored as magnitudes without their sign, so 87 is written as -87. A default
// QJsonValue is JSON null, which marks a step that has no measurement.
QJsonValue dbmOf(uint8_t magnitude)
{
    return stepState(magnitude) == StepState::Measured ? QJsonValue(-int(magnitude)) : QJsonValue();
}

// The position in the array is the step number. Unmeasured steps stay in as null, because dropping
// them would shift later levels against the "mhz" array of spectrum().
QJsonArray levelsOf(const std::array<uint8_t, Band::StepCount> &levels)
{
    QJsonArray array;
    for (const uint8_t level : levels)
        array.append(dbmOf(level));
    return array;
}

QJsonValue optionalDbm(const std::optional<int> &dbm)
{
    return dbm ? QJsonValue(*dbm) : QJsonValue();
}

QJsonValue timeOf(const QDateTime &time)
{
    return time.isValid() ? QJsonValue(isoTime(time)) : QJsonValue();
}

// Frequencies are kept as whole tenths of a MHz: 9022 becomes 902.2.
double mhzOf(int tenths)
{
    return tenths / 10.0;
}

QString linkText(LinkCondition link)
{
    // Down leaves the switch for the return below, so a value outside the enumeration also reads
    // as "down".
    switch (link) {
    case LinkCondition::Connecting: return QStringLiteral("connecting");
    case LinkCondition::Up: return QStringLiteral("up");
    case LinkCondition::Down: break;
    }
    return QStringLiteral("down");
}

QString scanText(ScanCondition scan)
{
    switch (scan) {
    case ScanCondition::Scanning: return QStringLiteral("scanning");
    case ScanCondition::Stopping: return QStringLiteral("stopping");
    case ScanCondition::Stopped: break;
    }
    return QStringLiteral("stopped");
}

QJsonArray groupsOf(const SurveyStatus &status)
{
    QJsonArray groups;
    for (size_t group = 0; group < Band::ChannelGroups.size(); ++group) {
        const Band::ChannelGroup &channels = Band::ChannelGroups[group];
        // The name is the group's full one, spaces included, unlike groupLabel(), which strips
        // them for metrics.
        groups.append(QJsonObject{
            {QStringLiteral("name"), QString::fromLatin1(channels.name)},
            {QStringLiteral("firstMHz"), mhzOf(tenthsOf(channels.firstStep))},
            {QStringLiteral("lastMHz"), mhzOf(tenthsOf(channels.lastStep()))},
            {QStringLiteral("measured"), status.groupsMeasured[group]},
        });
    }
    return groups;
}

}  // namespace

QJsonObject state(const SurveyHistory &history)
{
    const SurveyStatus &status = history.status();
    // Fetched once before the loop, since each call computes the figures of all groups anew.
    const SurveyHistory::GroupArray occupancy = history.occupancy();
    QJsonArray occupancyGroups;
    QJsonArray alarmGroups;
    QJsonArray activeAlarms;
    for (size_t group = 0; group < Band::ChannelGroups.size(); ++group) {
        const QString name = QString::fromLatin1(Band::ChannelGroups[group].name);
        const OccupancyFigures &figures = occupancy[group];
        // A group without a measured pass in the window is left out, so a reader must look groups
        // up by name and not by position. The percentage becomes a fraction: 25 percent is written
        // as 0.25.
        if (figures.passesMeasured > 0)
            occupancyGroups.append(QJsonObject{
                {QStringLiteral("group"), name},
                {QStringLiteral("passes"), figures.passesMeasured},
                {QStringLiteral("busy"), figures.percentAtOrAbove() / 100.0},
                {QStringLiteral("p50"), optionalDbm(figures.medianDbm)},
                {QStringLiteral("p90"), optionalDbm(figures.percentile90Dbm)},
                {QStringLiteral("max"), optionalDbm(figures.maxDbm)},
            });
        const SurveyHistory::GroupAlarms &alarms = history.alarms()[group];
        // The total does not go back down, so a group that raised an alarm once stays listed with
        // "active" false after the alarm has ended.
        if (alarms.total > 0)
            alarmGroups.append(QJsonObject{{QStringLiteral("group"), name},
                                           {QStringLiteral("active"), alarms.active},
                                           {QStringLiteral("total"), alarms.total}});
        if (alarms.active)
            activeAlarms.append(name);
    }
    // Free space goes out as a double, which is exact up to 2^53 bytes, and as null when it is not
    // known. "lastPassId" is 0 until a pass has come in.
    return QJsonObject{
        {QStringLiteral("device"), status.device},
        {QStringLiteral("started"), timeOf(status.startedAt)},
        {QStringLiteral("link"), linkText(status.link)},
        {QStringLiteral("scan"), scanText(status.scan)},
        {QStringLiteral("passes"), status.passes},
        {QStringLiteral("lastPassId"), history.latestPassId()},
        {QStringLiteral("lastPass"), timeOf(status.lastPassAt)},
        {QStringLiteral("readings"), status.readings},
        {QStringLiteral("missingReplies"), status.missingReplies},
        {QStringLiteral("reconnects"), status.reconnects},
        {QStringLiteral("recording"),
         QJsonObject{{QStringLiteral("name"), status.recordingName},
                     {QStringLiteral("started"), timeOf(status.recordingStartedAt)},
                     {QStringLiteral("passes"), status.recordingPasses},
                     {QStringLiteral("bytes"), status.recordingBytes}}},
        {QStringLiteral("dataFreeBytes"),
         status.dataFreeBytes ? QJsonValue(double(*status.dataFreeBytes)) : QJsonValue()},
        {QStringLiteral("limits"), QJsonObject{{QStringLiteral("lowMHz"), mhzOf(status.lowTenths)},
                                               {QStringLiteral("highMHz"), mhzOf(status.highTenths)},
                                               {QStringLiteral("topDbm"), status.topDbm},
                                               {QStringLiteral("bottomDbm"), status.bottomDbm}}},
        {QStringLiteral("groups"), groupsOf(status)},
        {QStringLiteral("occupancy"),
         QJsonObject{{QStringLiteral("minutes"), SurveyHistory::OccupancySeconds / 60},
                     {QStringLiteral("thresholdDbm"), DefaultOccupancyThresholdDbm},
                     {QStringLiteral("groups"), occupancyGroups}}},
        {QStringLiteral("alarms"),
         QJsonObject{{QStringLiteral("active"), activeAlarms}, {QStringLiteral("groups"), alarmGroups}}},
    };
}

QJsonObject spectrum(const SurveyHistory &history)
{
    QJsonArray mhz;
    for (int step = 0; step < Band::StepCount; ++step)
        mhz.append(mhzOf(tenthsOf(step)));
    const std::shared_ptr<const SurveyPass> &latest = history.latestPass();
    // Before the first pass a default-made record stands in, so the document keeps its shape and
    // its id is 0. The "min" trace is not part of the record: the history gathers it over the
    // whole scan.
    const ScanRecord record = latest ? latest->record : ScanRecord();
    return QJsonObject{
        {QStringLiteral("id"), history.latestPassId()},
        {QStringLiteral("mhz"), mhz},
        {QStringLiteral("last"), levelsOf(record.LastLevels)},
        {QStringLiteral("peak"), levelsOf(record.PeakLevels)},
        {QStringLiteral("average"), levelsOf(record.AverageLevels)},
        {QStringLiteral("min"), levelsOf(history.weakestLevels())},
    };
}

QJsonObject pass(const SurveyPass &pass)
{
    return QJsonObject{
        {QStringLiteral("id"), pass.id},
        {QStringLiteral("recording"), pass.recording},
        {QStringLiteral("pass"), pass.record.PassNumber},
        {QStringLiteral("time"), QString::fromLatin1(pass.record.PassTime.trimmed())},
        {QStringLiteral("ended"), timeOf(pass.endedAt)},
        {QStringLiteral("attenuation"), pass.record.Attenuation},
        {QStringLiteral("last"), levelsOf(pass.record.LastLevels)},
        {QStringLiteral("peak"), levelsOf(pass.record.PeakLevels)},
        {QStringLiteral("average"), levelsOf(pass.record.AverageLevels)},
    };
}

QJsonObject events(const SurveyHistory &history)
{
    QJsonArray list;
    for (const QJsonObject &event : history.events())
        list.append(event);
    return QJsonObject{{QStringLiteral("events"), list}};
}

QString isoTime(const QDateTime &time)
{
    // Qt writes no offset for a time in local time, so such a time is first turned into one with a
    // fixed offset. Noon at two hours ahead of UTC then ends in "12:00:00.000+02:00".
    const QDateTime written = time.timeSpec() == Qt::UTC ? time : time.toOffsetFromUtc(time.offsetFromUtc());
    return written.toString(Qt::ISODateWithMs);
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The blank line at the end is what makes the client deliver the message. One "data:" line is
// enough, because compact JSON has no raw line feeds: those inside strings are escaped. An id of 0
// or less writes no id line, so the client keeps the last pass id it saw and reconnects with that
// one.
QByteArray streamMessage(QByteArrayView kind, const QJsonObject &data, qint64 id)
{
    QByteArray message = "event: " + kind.toByteArray() + '\n';
    if (id > 0)
        message += "id: " + QByteArray::number(id) + '\n';
    return message + "data: " + compact(data) + "\n\n";
}

// The spectrum and state are those of the history now, not of the given pass. Add a pass to the
// history before calling this for it; when older passes are replayed, each message carries the
// same present spectrum and state.
QByteArray passMessage(const SurveyHistory &history, const SurveyPass &pass)
{
    return streamMessage("pass",
                         QJsonObject{{QStringLiteral("pass"), SurveyDocuments::pass(pass)},
                                     {QStringLiteral("spectrum"), spectrum(history)},
                                     {QStringLiteral("state"), state(history)}},
                         pass.id);
}

}  // namespace SurveyDocuments
