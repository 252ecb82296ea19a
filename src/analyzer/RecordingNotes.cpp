/*
 * Prepares the contents of recording notes and the messages for refusing them, and identifies
 * files on disk. New and changed notes both pass their text through keptNoteText, so the same
 * trimming and length limit hold for each. Nothing is written here; the callers get finished
 * values.
 */
#include "analyzer/RecordingNotes.h"

#include "recordings/ReportText.h"
#include "recordings/ScanRecord.h"

#include <QFile>
#include <sys/stat.h>

QString noteRefusalText(NoteRefusal refusal)
{
    switch (refusal) {
    case NoteRefusal::None: return {};
    case NoteRefusal::NoRecording: return QStringLiteral("No recording is open to take notes.");
    case NoteRefusal::Reading: return QStringLiteral("The recording is being read; notes once it is.");
    case NoteRefusal::NoPass: return QStringLiteral("A note goes with a pass: the recording has none yet.");
    case NoteRefusal::RecordedElsewhere:
        return QStringLiteral("Another program is still recording into this recording: it takes notes once "
                              "that program has saved it.");
    }
    return {};
}

// Trims whitespace at the end but keeps it at the start; a text of nothing but blanks becomes
// empty. Trimming comes before the cut, so trailing blanks do not use up the limit. Where the
// limit would split a surrogate pair, the result is one unit shorter than NoteTextLimit.
QString keptNoteText(const QString &typed)
{
    qsizetype end = typed.size();
    while (end > 0 && typed.at(end - 1).isSpace())
        --end;
    qsizetype kept = std::min<qsizetype>(end, NoteTextLimit);
    // A character beyond the first 65536 is two: never cut between them.
    if (kept < end && kept > 0 && typed.at(kept - 1).isHighSurrogate())
        --kept;
    return typed.left(kept);
}

NoteEvent newNote(qint64 pass, QByteArrayView recordedPassTime, const QString &text, const QDateTime &now)
{
    NoteEvent note;
    note.id = newNoteId();
    note.pass = pass;
    // A time that is no date is kept as the record holds it.
    const std::optional<WallClock> clock = parseWallClock(recordedPassTime);
    note.passTime = clock ? QString::fromLatin1(isoWallClock(*clock))
                          : QString::fromLatin1(recordedPassTime.toByteArray().trimmed());
    note.time = now.toUTC();
    note.utcOffsetSeconds = now.offsetFromUtc();
    note.text = keptNoteText(text);
    return note;
}

// The id, pass and pass time are carried over, so the change refers to the same note; the time,
// UTC offset and text are new.
NoteEvent changedNote(const Note &note, const QString &text, const QDateTime &now)
{
    return {note.id, note.pass, note.passTime, now.toUTC(), now.offsetFromUtc(), keptNoteText(text)};
}

// Device and inode together identify a file, so two paths or a symbolic link leading to one file
// compare equal. An empty path or a failed stat gives nullopt.
std::optional<FileIdentity> fileIdentityOf(const QString &path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}
