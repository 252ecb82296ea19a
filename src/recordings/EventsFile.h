#pragma once

#include "recordings/PlainFile.h"
#include "recordings/RecordingEvents.h"

#include <QIODevice>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <unordered_map>
#include <vector>

// One line of an events file as read: its object and the event it holds, none for a kind this
// program does not know.
struct EventLine {
    QJsonObject object;
    std::optional<RecordingEvent> event;
};
using EventTaker = std::function<void(const EventLine &line)>;

// What was read of an events file. It is judged a line at a time, so memory stays bounded
// whatever the file holds, and never past its first SizeCap bytes. A line that is no JSON
// object, longer than LineCap, has no kind or lacks what its kind needs is damaged: counted and
// left out, never guessed at. Kinds this program does not know are counted and handed on.
struct EventsFileReading {
    static constexpr qint64 SizeCap = 32 << 20;
    static constexpr qsizetype LineCap = 64 << 10;
    static constexpr int DamagedLinesKept = 10;

    struct DamagedLine {
        qint64 number = 0;
        QString problem;
        bool operator==(const DamagedLine &) const = default;
    };

    PlainFileStatus file;
    qint64 size = 0;
    bool cut = false;   // only the first SizeCap bytes were read
    QString readError;  // a read that failed part way; the lines after it are left out
    qint64 damagedCount = 0;
    std::vector<DamagedLine> damagedLines;  // the first few
    qint64 unknownKinds = 0;

    // What the user should know of the file, one sentence each; empty for a sound file.
    QStringList problems(const QString &eventsPath) const;
    // What was left out and why, line by line: "x.events.jsonl:5: alarm-end without a sound
    // \"mhz\", skipped", the first few of them and how many more.
    QStringList warnings(const QString &eventsPath) const;
};

// Hands every event of the file at `eventsPath` to `take`, in the order of its lines; the file
// is opened as PlainFile opens it.
EventsFileReading readEventsFile(const QString &eventsPath, const EventTaker &take);
// The same of an open device.
EventsFileReading readEvents(QIODevice &device, const EventTaker &take);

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

// The notes of an events file as each line about them leaves them: a change is a new text for the
// same id, an empty text withdraws the note.
class NoteBook {
public:
    void add(const NoteEvent &event);
    // In the order first written, withdrawn ones left out.
    std::vector<Note> standing() const;

private:
    std::vector<Note> m_notes;
    std::unordered_map<QString, size_t> m_index;
};

// The events of a recording, gathered: its alarms and outages in the order of the file, its notes
// in the order first written, withdrawn ones left out.
struct EventsReading : EventsFileReading {
    std::vector<AlarmEvent> alarms;
    std::vector<OutageEvent> outages;
    std::vector<Note> notes;
    NoteBook noteBook;  // the notes with every line about them, for more to follow
};
EventsReading readRecordingEvents(const QString &eventsPath);
EventsReading readRecordingEvents(QIODevice &device);
