#include "FuzzInput.h"

#include "recordings/RecordingEvents.h"
#include "recordings/RecordingMeta.h"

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

    const EventsReading reading = parseRecordingEvents(events);
    FUZZ_CHECK(reading.damagedCount <= reading.lines);
    for (const Note &note : reading.notes) {
        const NoteEvent event{note.id,  note.pass, note.passTime, note.lastWritten, note.utcOffsetSeconds,
                              note.text};
        const QByteArray line = noteEventLine(event);
        FUZZ_CHECK(line.indexOf('\n') == line.size() - 1);
        const EventsReading back = parseRecordingEvents(line);
        FUZZ_CHECK(back.notes.size() == 1 && back.notes.front().text == note.text);
    }
    return 0;
}
