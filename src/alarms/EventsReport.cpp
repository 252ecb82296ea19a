#include "alarms/EventsReport.h"

#include "platform/Formats.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 LongestLine = 64 * 1024;

QByteArray textOf(const QJsonValue &value, const QRegularExpression &pattern)
{
    const QString text = value.toString();
    return pattern.match(text).hasMatch() ? text.toUtf8() : QByteArray();
}

// Another kind's event: only texts that cannot be mistaken for anything else go into their own
// columns; the rest of the object stays JSON, which a spreadsheet takes for text.
QByteArray otherEventCsvRow(const QString &kind, QJsonObject object)
{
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

// Opens an events file for reading without following a link or waiting on a FIFO; -1 with
// `error` set, or with it empty when there is no file.
int openEventsFile(const QString &path, QString *error)
{
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0) {
        if (errno == ELOOP)
            *error = QStringLiteral("%1: is a symbolic link, so it is not read").arg(path);
        else if (errno != ENOENT)
            *error = QStringLiteral("%1: cannot be read: %2").arg(path, qt_error_string(errno));
        return -1;
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        *error = QStringLiteral("%1: is not a plain file").arg(path);
        return -1;
    }
    return descriptor;
}

void skipRestOfLine(QFile &file)
{
    while (!file.atEnd() && !file.readLine(LongestLine).endsWith('\n'))
        continue;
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

QString eventsFilePath(const QString &recordingPath)
{
    QString base = recordingPath;
    if (base.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive))
        base.chop(4);
    return base + QStringLiteral(".events.jsonl");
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
    EventsFileResult result;
    const QString shown = QFileInfo(eventsPath).fileName();
    const int descriptor = openEventsFile(eventsPath, &result.error);
    if (descriptor < 0 && !result.error.isEmpty())
        return result;
    result.read = true;
    TextOutput output(device);
    output.append(EventsCsvHeader);
    if (descriptor < 0) {
        result.warnings << QStringLiteral("there is no events file %1 beside the recording").arg(shown);
        result.written = output.flush();
        result.error = output.errorString();
        return result;
    }

    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        result.read = false;
        result.error = QStringLiteral("%1: cannot be read: %2").arg(eventsPath, file.errorString());
        return result;
    }
    static const QRegularExpression kindPattern(QStringLiteral("^[a-z][a-z0-9-]*$"));
    for (int number = 1; !file.atEnd(); ++number) {
        const auto warn = [&](const QString &what) {
            result.warnings << QStringLiteral("%1:%2: %3").arg(shown).arg(number).arg(what);
        };
        const QByteArray line = file.readLine(LongestLine);
        if (!line.endsWith('\n') && !file.atEnd()) {
            skipRestOfLine(file);
            warn(QStringLiteral("a line longer than %1 kB, skipped").arg(LongestLine / 1024));
            continue;
        }
        if (line.trimmed().isEmpty())
            continue;
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
        if (!document.isObject()) {
            warn(QStringLiteral("not a JSON object, skipped"));
            continue;
        }
        const QJsonObject object = document.object();
        const QString kind = object.value(QLatin1String("kind")).toString();
        if (!kindPattern.match(kind).hasMatch()) {
            warn(QStringLiteral("no kind of event, skipped"));
            continue;
        }
        QString problem;
        if (const std::optional<AlarmEvent> event = alarmEventFromJson(object, &problem))
            output.append(alarmEventCsvRow(*event));
        else if (!problem.isEmpty())
            warn(problem + QStringLiteral(", skipped"));
        else
            output.append(otherEventCsvRow(kind, object));
    }
    if (file.error() != QFileDevice::NoError)
        result.warnings
            << QStringLiteral("%1: %2; the events after it are left out").arg(shown, file.errorString());
    result.written = output.flush();
    result.error = output.errorString();
    return result;
}
