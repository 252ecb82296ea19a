#include "alarms/EventsReport.h"

#include "platform/Formats.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

QByteArray textOf(const QJsonValue &value, const QRegularExpression &pattern)
{
    const QString text = value.toString();
    return pattern.match(text).hasMatch() ? text.toUtf8() : QByteArray();
}

// Another kind's event: only texts that cannot be mistaken for anything else go into their own
// columns; the rest of the object stays JSON, which a spreadsheet takes for text.
QByteArray otherEventCsvRow(QJsonObject object)
{
    const QString kind = object.value(QLatin1String("kind")).toString();
    static const QRegularExpression utcTime(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?Z$"));
    static const QRegularExpression offset(QStringLiteral("^[+-]\\d\\d:\\d\\d$"));
    const QByteArray time = textOf(object.value(QLatin1String("time")), utcTime);
    const QByteArray utcOffset = textOf(object.value(QLatin1String("utc_offset")), offset);
    object.remove(QLatin1String("kind"));
    if (!time.isEmpty())
        object.remove(QLatin1String("time"));
    if (!utcOffset.isEmpty())
        object.remove(QLatin1String("utc_offset"));
    const QByteArray details =
        object.isEmpty() ? QByteArray() : QJsonDocument(object).toJson(QJsonDocument::Compact);
    return kind.toUtf8() + ',' + time + ',' + utcOffset + ",,,,,,,," + csvField(details) + "\r\n";
}

}  // namespace

QByteArray alarmEventCsvRow(const AlarmEvent &event)
{
    QByteArray row = alarmKindName(event.kind) + ',';
    if (event.time)
        row += utcTimeText(*event.time) + ',' + utcOffsetText(*event.time);
    else
        row += ',';
    row += ',' + Band::groupKey(event.group) + ',' + Band::stepMHzText(event.strongest.step) + ','
           + QByteArray::number(event.strongest.dbm) + ',' + shortestDecimal(event.strongest.maskDbm) + ','
           + QByteArray::number(event.firstPass) + ',' + QByteArray::number(event.lastPass) + ',';
    if (event.durationSeconds)
        row += QByteArray::number(*event.durationSeconds);
    return row + ",\r\n";
}

AlarmEventsExport::AlarmEventsExport(QIODevice *device, LimitMask mask)
    : m_output(device), m_watcher(std::move(mask))
{
    m_output.append(EventsCsvHeader);
}

bool AlarmEventsExport::add(const ScanRecord &record, const PassContext &pass)
{
    std::optional<QDateTime> time;
    if (pass.clock)
        time = QDateTime(pass.clock->date(), pass.clock->time());
    for (const AlarmEvent &event : m_watcher.addPass(record.LastLevels, pass.position, time))
        m_output.append(alarmEventCsvRow(event));
    return !m_output.failed();
}

bool AlarmEventsExport::finish()
{
    return m_output.flush();
}

EventsFileResult copyEventsFile(const QString &eventsPath, QIODevice *device)
{
    TextOutput output(device);
    output.append(EventsCsvHeader);
    const EventsFileReading reading = readEventsFile(eventsPath, [&](const QJsonObject &object) {
        QString problem;
        if (const std::optional<AlarmEvent> event = alarmEventFromJson(object, &problem))
            output.append(alarmEventCsvRow(*event));
        else if (problem.isEmpty())
            output.append(otherEventCsvRow(object));
        return problem;
    });
    EventsFileResult result;
    result.warnings = reading.warnings;
    if (reading.status == EventsFileReading::Status::Refused) {
        result.error = reading.error;
        return result;
    }
    if (reading.status == EventsFileReading::Status::Missing)
        result.warnings << QStringLiteral("there is no events file %1 beside the recording")
                               .arg(QFileInfo(eventsPath).fileName());
    result.read = true;
    result.written = output.flush();
    result.error = output.errorString();
    return result;
}
