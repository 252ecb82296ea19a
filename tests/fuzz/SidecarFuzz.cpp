#include "FuzzInput.h"

#include "recordings/EventsFile.h"
#include "recordings/RecordingMeta.h"

#include <QBuffer>

// The files beside a recording as anyone may have left them: an account, then an events file.
// Whatever an account holds, what is read of it writes out as an account that reads back the
// same; and a note, whatever its text, writes out as one line that reads back whole.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArrayView account = input.bytes(input.byte() * 32);
    const QByteArrayView events = input.rest();

    const MetaParse parse = parseRecordingMeta(account);
    if (parse.meta) {
        const QByteArray written = recordingMetaJson(*parse.meta);
        const MetaParse again = parseRecordingMeta(written);
        FUZZ_CHECK(again.meta.has_value());
        FUZZ_CHECK(recordingMetaJson(*again.meta) == written);
    }

    QByteArray eventsCopy = events.toByteArray();
    QBuffer eventsFile(&eventsCopy);
    eventsFile.open(QIODevice::ReadOnly);
    const EventsReading reading = readRecordingEvents(eventsFile);
    FUZZ_CHECK(qint64(reading.damagedLines.size()) <= reading.damagedCount);
    FUZZ_CHECK(reading.damagedLines.size() <= size_t(EventsReading::DamagedLinesKept));
    for (const Note &note : reading.notes) {
        const NoteEvent event{note.id,  note.pass, note.passTime, note.lastWritten, note.utcOffsetSeconds,
                              note.text};
        QByteArray line = noteEventLine(event);
        FUZZ_CHECK(!line.contains('\n'));
        QBuffer lineFile(&line);
        lineFile.open(QIODevice::ReadOnly);
        const EventsReading back = readRecordingEvents(lineFile);
        FUZZ_CHECK(back.notes.size() == 1 && back.notes.front().text == note.text);
    }
    return 0;
}
