#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The whole seconds from the first caption time to the second. Both are
// read in the captions' own format, "MM-dd-yyyy  HH:mm:ss" (month, day,
// year, two spaces, 24-hour time), never a locale's, after leading and
// trailing spaces are dropped, and as wall-clock readings: no time zone, no
// daylight-saving shift. Nothing when either text is no such date and time;
// negative when the second is the earlier.
std::optional<qint64> elapsedSeconds(const QString &fromText, const QString &toText);

// The whole seconds between two local times as the wall clock read them:
// no time zone, no daylight-saving shift.
qint64 wallClockSeconds(const QDateTime &from, const QDateTime &to);
