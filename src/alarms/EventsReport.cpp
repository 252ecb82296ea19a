/*
 * Turns events into CSV rows that share one header, from two sources. AlarmEventsExport feeds the
 * passes of a recording to its watcher and writes a row for each event that comes back; finish()
 * must follow the last add() to flush the output. copyEventsFile() instead takes events already
 * stored in a file, and gives those that are no alarm a generic row.
 */
#include "alarms/EventsReport.h"

#include "platform/Formats.h"
#include "recordings/SidecarFiles.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Another kind's event: only texts that cannot be mistaken for anything else go into their own
// columns; the rest of the object stays JSON, which a spreadsheet takes for text.
QByteArray otherEventCsvRow(QJsonObject object)
{
    const QString kind = object.take(QLatin1String("kind")).toString();
    QByteArray time, utcOffset;
    // A time that does not parse stays in the object and so shows up in `details`, with its own
    // column empty; the offset below is treated the same way.
    if (const auto utc = parseSidecarUtc(object.value(QLatin1String("time")).toString())) {
        time = sidecarUtcText(*utc).toLatin1();
        object.remove(QLatin1String("time"));
    }
    if (const auto offset = parseUtcOffset(object.value(QLatin1String("utc_offset")).toString())) {
        utcOffset = utcOffsetText(*offset).toLatin1();
        object.remove(QLatin1String("utc_offset"));
    }
    const QByteArray details =
        object.isEmpty() ? QByteArray() : QJsonDocument(object).toJson(QJsonDocument::Compact);
    // Eight commas pass over the seven columns from group to duration_s, which only alarm events
    // fill.
    return kind.toUtf8() + ',' + time + ',' + utcOffset + ",,,,,,,," + csvField(spreadsheetText(details))
           + "\r\n";
}

}  // namespace

QByteArray alarmEventCsvRow(const AlarmEvent &event)
{
    QByteArray row = alarmKindName(event.kind) + ',';
    if (event.time)
        row += sidecarUtcText(*event.time).toLatin1() + ','
               + utcOffsetText(event.time->offsetFromUtc()).toLatin1();
    else
        row += ',';
    // With no time the row so far is the kind and two commas, so this comma closes an empty
    // utc_offset and the group still lands in the fourth column.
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
    // A QDateTime made without a zone is in local time, so its offset from UTC follows the
    // daylight saving of that date.
    if (pass.clock)
        time = QDateTime(pass.clock->date(), pass.clock->time());
    for (const AlarmEvent &event : m_watcher.addPass(record.LastLevels, pass.position, time))
        m_output.append(alarmEventCsvRow(event));
    // This tells whether the output still works, not whether the pass raised an alarm.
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
    const EventsFileReading reading = readEventsFile(eventsPath, [&](const EventLine &line) {
        // A line without a parsed event, or with one of another type, falls back to its raw JSON
        // object.
        const auto *alarm = line.event ? std::get_if<AlarmEvent>(&*line.event) : nullptr;
        output.append(alarm ? alarmEventCsvRow(*alarm) : otherEventCsvRow(line.object));
    });
    EventsFileResult result;
    result.warnings = reading.warnings(eventsPath);
    if (reading.file.kind == PlainFileStatus::Kind::Missing) {
        // A missing file is no error: the code goes on to flush, and the header alone is the
        // result.
        result.warnings << QStringLiteral("there is no events file %1 beside the recording")
                               .arg(QFileInfo(eventsPath).fileName());
    } else if (!reading.file.readable()) {
        // Returning before the flush leaves `read` and `written` both false, which sets this case
        // apart from a failed output, where `read` is true.
        result.error = QStringLiteral("%1: %2").arg(eventsPath, reading.file.text());
        return result;
    }
    result.read = true;
    result.written = output.flush();
    result.error = output.errorString();
    return result;
}
