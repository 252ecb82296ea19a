/*
 * Names the events file beside a recording and reads such a file as one JSON object a line. The
 * reader opens the path as a bare descriptor, checks what it got, and only then wraps it in a
 * QFile. Lines that pass the length, JSON and kind checks go to the caller's function in file
 * order. A bad line becomes a warning and reading goes on, while a file that cannot be opened ends
 * the call before the first line.
 */
#include "alarms/EventsFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 LongestLine = qint64{64} * 1024;

void skipRestOfLine(QFile &file)
{
    // The rest of a 200 kB line is read here in pieces of 64, 64 and 8 kB, and the whole still
    // counts as one line in the numbering.
    while (!file.atEnd() && !file.readLine(LongestLine).endsWith('\n'))
        continue;
}

}  // namespace

QString eventsFilePath(const QString &recordingPath)
{
    QString base = recordingPath;
    if (base.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive))
        base.chop(4);
    return base + QStringLiteral(".events.jsonl");
}

EventsFileReading readEventsFile(const QString &path, const EventTaker &take)
{
    EventsFileReading reading;
    const auto refuse = [&](const QString &why) {
        reading.status = EventsFileReading::Status::Refused;
        reading.error = QStringLiteral("%1: %2").arg(path, why);
        return reading;
    };
    // Never following a link, never waiting on a FIFO.
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0) {
        if (errno == ENOENT) {
            reading.status = EventsFileReading::Status::Missing;
            return reading;
        }
        if (errno == ELOOP)
            return refuse(QStringLiteral("is a symbolic link, so it is not read"));
        return refuse(QStringLiteral("cannot be read: %1").arg(qt_error_string(errno)));
    }
    struct stat info {};
    // The check is made on the open descriptor, so it concerns the very file that is read, even if
    // the path is given to another one meanwhile.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return refuse(QStringLiteral("is not a plain file"));
    }
    QFile file;
    // Once this succeeds the QFile closes the descriptor on return; until then each way out has to
    // close it by hand.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return refuse(QStringLiteral("cannot be read: %1").arg(file.errorString()));
    }

    const QString shown = QFileInfo(path).fileName();
    static const QRegularExpression kindPattern(QStringLiteral("^[a-z][a-z0-9-]*$"));
    for (int number = 1; !file.atEnd(); ++number) {
        const auto warn = [&](const QString &what) {
            reading.warnings << QStringLiteral("%1:%2: %3, skipped").arg(shown).arg(number).arg(what);
        };
        const QByteArray line = file.readLine(LongestLine);
        // A last line without a newline is still taken: only a piece that ends neither in a
        // newline nor at the end of the file was cut by the limit.
        if (!line.endsWith('\n') && !file.atEnd()) {
            skipRestOfLine(file);
            warn(QStringLiteral("a line longer than %1 kB").arg(LongestLine / 1024));
            continue;
        }
        if (line.trimmed().isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (!document.isObject()) {
            warn(QStringLiteral("not a JSON object"));
            continue;
        }
        if (!kindPattern.match(document.object().value(QLatin1String("kind")).toString()).hasMatch()) {
            warn(QStringLiteral("no kind of event"));
            continue;
        }
        if (const QString problem = take(document.object()); !problem.isEmpty())
            warn(problem);
    }
    // The status stays Read here, because the events before the error have already gone to `take`.
    if (file.error() != QFileDevice::NoError)
        reading.warnings
            << QStringLiteral("%1: %2; the events after it are left out").arg(shown, file.errorString());
    return reading;
}
