/*
 * Names, writes and timestamps the files that lie beside a recording. Times and offsets are
 * checked in two steps when read: a pattern fixes the form, then the values are tested for range,
 * so damaged text ends as nullopt.
 */
#include "recordings/SidecarFiles.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

constexpr int MaxOffsetSeconds = 18 * 3600;

}  // namespace

SidecarPaths sidecarPaths(const QString &recordingPath)
{
    QString stem = recordingPath;
    // "SCAN.DAT" gives "SCAN.meta.json"; a name with another ending keeps it, as in
    // "scan.bin.meta.json".
    if (stem.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive))
        stem.chop(4);
    return {stem + QStringLiteral(".meta.json"), stem + QStringLiteral(".events.jsonl")};
}

QString writeSidecarFile(const QString &path, const QByteArray &bytes)
{
    const QFileInfo existing(path);
    // The link test comes first and alone, because exists() and isFile() follow links: a dangling
    // link would seem absent, and a link to a file would seem regular.
    if (existing.isSymLink() || (existing.exists() && !existing.isFile()))
        return QStringLiteral("%1: not a regular file; left as it is").arg(path);
    QSaveFile file(path);
    // commit() is reached only after a complete write; until then the old file stays untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("%1: %2").arg(path, file.errorString());
    return {};
}

QString sidecarUtcText(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

std::optional<QDateTime> parseSidecarUtc(const QString &text)
{
    static const QRegularExpression zoned(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d{1,9})?(Z|[+-]\\d{2}:\\d{2})$"));
    // Qt would read a time without a zone as local time, so the pattern has to refuse it
    // beforehand.
    if (!zoned.match(text).hasMatch())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC();
}

QString utcOffsetText(int offsetSeconds)
{
    // The sign is kept apart from the division: -5400 gives 90 minutes and "-01:30".
    const int minutes = std::abs(offsetSeconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

std::optional<int> parseUtcOffset(const QString &text)
{
    static const QRegularExpression offset(QStringLiteral("^([+-])(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch match = offset.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int minutes = match.captured(3).toInt();
    const int seconds = match.captured(2).toInt() * 3600 + minutes * 60;
    // The pattern lets "+05:75" through, so the minutes are tested here. "+18:00" is the largest
    // offset taken.
    if (minutes >= 60 || seconds > MaxOffsetSeconds)
        return std::nullopt;
    return match.captured(1) == QLatin1String("-") ? -seconds : seconds;
}
