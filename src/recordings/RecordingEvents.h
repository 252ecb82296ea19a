#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <variant>

// The events of a recording, kept beside it in NAME.events.jsonl: one JSON object a line, each
// with its "kind" first, its "time" in UTC and its "utc_offset". Lines are only ever added, each
// by EventLineAppender, so the file is a log: a note changed is a new line with the same id.

// A reading against a limit mask: the step, its level and the mask's level there.
struct MaskReading {
    int step = 0;
    int dbm = 0;
    double maskDbm = 0.0;
    bool operator==(const MaskReading &) const = default;
};

// A channel group's alarm beginning or ending. The time is the pass time of the pass that
// decided it (the K-th pass above the mask, the C-th quiet one), so the scan and a later
// reading of its recording give the same events.
struct AlarmEvent {
    enum class Kind { Begin, End };

    Kind kind = Kind::Begin;
    int group = 0;
    // The strongest reading above the mask: over the passes that began the alarm, and at its
    // end over the whole alarm.
    MaskReading strongest;
    // The first pass above the mask and the last pass that was not quiet.
    qint64 firstPass = 0;
    qint64 lastPass = 0;
    std::optional<QDateTime> time;  // with its UTC offset; nullopt: the pass time is no date
    // The end's: from the first pass's start to the start of the first quiet pass.
    std::optional<qint64> durationSeconds;

    bool operator==(const AlarmEvent &) const = default;
};

// "alarm-begin", "alarm-end": the event's `kind` in the events file.
QByteArray alarmKindName(AlarmEvent::Kind kind);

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
QString newNoteId();

// Each event as one line of the events file, without its line end, "kind" first. Text is
// escaped as JSON asks, so no note can end its line or forge another.
QByteArray alarmEventLine(const AlarmEvent &event);
QByteArray outageEventLine(const OutageEvent &event);
QByteArray noteEventLine(const NoteEvent &event);

using RecordingEvent = std::variant<AlarmEvent, OutageEvent, NoteEvent>;

// What an event line's object holds: an event; nothing, for a kind this program does not know;
// or, with `problem` said, nothing usable: no kind at all, or a known kind without what it needs.
// Nothing is guessed at.
struct EventOfLine {
    std::optional<RecordingEvent> event;
    QString problem;
};
EventOfLine eventOfLine(const QJsonObject &object);
