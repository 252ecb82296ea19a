/*
 * Measures whole seconds between two readings by relabelling both as UTC, where no clock change
 * can shift the result. Caption texts must first pass a strict shape check and Qt's own date and
 * time parsing; if either text fails, there is no result.
 */
#include "ElapsedTime.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

std::optional<QDateTime> readCaptionTime(const QString &text)
{
    static const QRegularExpression shape(
        QStringLiteral("^[0-9]{2}-[0-9]{2}-[0-9]{4}  [0-9]{2}:[0-9]{2}:[0-9]{2}$"));
    const QString trimmed = text.trimmed();
    // Qt's parser would also take one digit where the format has two.
    if (!shape.match(trimmed).hasMatch())
        return std::nullopt;
    // The shape fixes the columns: the date fills 0 to 9, two spaces follow, and the time starts
    // at 12.
    const QDate date = QDate::fromString(trimmed.left(10), QStringLiteral("MM-dd-yyyy"));
    const QTime time = QTime::fromString(trimmed.mid(12), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

}  // namespace

std::optional<qint64> elapsedSeconds(const QString &fromText, const QString &toText)
{
    const std::optional<QDateTime> from = readCaptionTime(fromText);
    const std::optional<QDateTime> to = readCaptionTime(toText);
    if (!from || !to)
        return std::nullopt;
    return from->secsTo(*to);
}

qint64 wallClockSeconds(const QDateTime &from, const QDateTime &to)
{
    return QDateTime(from.date(), from.time(), Qt::UTC).secsTo(QDateTime(to.date(), to.time(), Qt::UTC));
}
