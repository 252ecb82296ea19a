#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The files that travel beside a recording NAME.dat: its account NAME.meta.json and its events
// NAME.events.jsonl. They are written by the program, but a reader takes them as it finds them
// (PlainFile): they may be missing, damaged, a link to anything, huge, or belong to another
// recording.
struct SidecarPaths {
    QString meta, events;
};
// NAME is the recording's path without a final ".dat" (in any case).
SidecarPaths sidecarPaths(const QString &recordingPath);

// Replaces the file with `bytes` at once: a temporary file beside it, synced and renamed, so a
// reader never sees half an account. Anything at the path but a regular file (a link, a
// directory) is refused, never written through. Returns an empty text or what failed.
QString writeSidecarFile(const QString &path, const QByteArray &bytes);

// The sidecars' times: UTC as ISO 8601 with a Z, to the second ("2026-03-29T00:59:47Z"), and
// offsets from UTC as "+01:00".
QString sidecarUtcText(const QDateTime &time);
// An ISO 8601 time that says its zone (a Z or an offset); nullopt for anything else, a time
// without a zone included, since it could be any time at all.
std::optional<QDateTime> parseSidecarUtc(const QString &text);
QString utcOffsetText(int offsetSeconds);
std::optional<int> parseUtcOffset(const QString &text);
