#pragma once

#include "recordings/EventsFile.h"
#include "recordings/RecordingEvents.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

// The notes the user types at a shown pass of the open recording: each a line of the recording's
// events file, a change a new line with the same id.

// Characters in a note at most: with every one escaped as JSON asks, its line stays well within
// what a reader of the events file takes.
inline constexpr int NoteTextLimit = 4000;

// Why the open recording takes no note now; None when it does.
enum class NoteRefusal { None, NoRecording, Reading, NoPass, RecordedElsewhere };
QString noteRefusalText(NoteRefusal refusal);

// The note's text as it is kept: its trailing blank lines and spaces dropped, cut at the limit.
QString keptNoteText(const QString &typed);

// A new note at a pass, whose record gives its time ("10-30-2009  16:48:49"), written `now`.
NoteEvent newNote(qint64 pass, QByteArrayView recordedPassTime, const QString &text, const QDateTime &now);
// A note's new text, an empty one withdrawing it.
NoteEvent changedNote(const Note &note, const QString &text, const QDateTime &now);

// A file as the system knows it, whatever its name: the same after a rename.
struct FileIdentity {
    quint64 device = 0, inode = 0;
    bool operator==(const FileIdentity &) const = default;
};
std::optional<FileIdentity> fileIdentityOf(const QString &path);
