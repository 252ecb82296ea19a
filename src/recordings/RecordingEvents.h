#pragma once

#include "recordings/SidecarFiles.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The events of a recording, kept beside it in NAME.events.jsonl: one JSON object a line, each
// with its "kind", its "time" in UTC and its "utc_offset". Lines are only ever added, so the
// file is a log: a note changed is a new line with the same id.

enum class OutageCause { NoReply, Closed, DeviceGone, LoginRefused };
QString outageCauseKey(OutageCause cause);   // "no-reply", "closed", "device-gone", "login-refused"
QString outageCauseText(OutageCause cause);  // "no reply from the radio" ...

// A reconnection: the link was lost for `cause` and is back; the passes before and after it.
struct OutageEvent {
    QDateTime time;  // UTC, when the scan went on
    int utcOffsetSeconds = 0;
    OutageCause cause = OutageCause::NoReply;
    std::optional<QDateTime> lastPassUtc, nextPassUtc;  // the starts of the passes either side
    std::optional<qint64> lastPass, nextPass;           // numbers in this recording; none for another's
    // From the start of the last pass to the start of the next; nullopt when either is unknown.
    std::optional<qint64> gapSeconds() const;
    bool operator==(const OutageEvent &) const = default;
};

// A note the user typed at a shown pass. A change is a new line with the same id; an empty text
// withdraws the note.
struct NoteEvent {
    QString id;
    qint64 pass = 0;
    QString passTime;  // the pass's own time as its record holds it, "2026-03-28T23:00:05"
    QDateTime time;    // UTC, when this text was written
    int utcOffsetSeconds = 0;
    QString text;
    bool operator==(const NoteEvent &) const = default;
};

// An alarm's begin or end, as the alarm watcher writes it.
struct RecordedAlarm {
    bool begin = true;
    QDateTime time;  // UTC
    std::optional<int> utcOffsetSeconds;
    QString group;
    std::optional<double> mhz, dbm, maskDbm;
    std::optional<qint64> firstPass, lastPass;
    std::optional<double> durationSeconds;
    bool operator==(const RecordedAlarm &) const = default;
};

// One line each, JSON with its newline; text is escaped as JSON asks, so no note can end its
// line or forge another.
QByteArray outageEventLine(const OutageEvent &event);
QByteArray noteEventLine(const NoteEvent &event);
QString newNoteId();

// A note as it stands after every line about it.
struct Note {
    QString id;
    qint64 pass = 0;
    QString passTime;
    QDateTime firstWritten, lastWritten;  // UTC
    int utcOffsetSeconds = 0;             // of its last writing
    QString text;
    int versions = 1;
};

// What the reader found in an events file. A line that is no JSON object, has no kind or lacks
// what its kind needs is damaged and counted, never guessed at; kinds this program does not know
// are counted and left out; a file over the cap is read up to it.
struct EventsReading {
    static constexpr qint64 SizeCap = 32 << 20;
    static constexpr qsizetype LineCap = 64 << 10;
    static constexpr int DamagedLinesKept = 10;

    SidecarRead::Status fileStatus = SidecarRead::Status::Missing;
    QString fileError;
    qint64 size = 0;
    bool cut = false;
    std::vector<RecordedAlarm> alarms;
    std::vector<OutageEvent> outages;
    std::vector<Note> notes;  // in the order first written; withdrawn ones left out
    qint64 lines = 0;
    qint64 damagedCount = 0;
    std::vector<qint64> damagedLines;  // the first few, numbered from 1
    qint64 unknownKinds = 0;

    // What the user should know of the file, one sentence each; empty for a sound file.
    QStringList problems(const QString &eventsPath) const;
};
EventsReading parseRecordingEvents(QByteArrayView text);
EventsReading readRecordingEvents(const QString &eventsPath);
