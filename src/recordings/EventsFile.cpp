/*
 * Reads a file of JSON lines in bounded memory and turns it into events, notes and messages about
 * what was left out. readEvents() cuts the bytes into lines, LineJudge parses each one and either
 * counts it as damaged or hands it to the taker, and both write to the same EventsFileReading.
 * gatheredEvents() supplies a taker that sorts events by kind and folds note lines into a
 * NoteBook. problems() and warnings() then put the counts into words.
 */
#include "recordings/EventsFile.h"

#include <QFileInfo>
#include <QJsonDocument>

#include <unordered_map>

namespace {

constexpr qsizetype PieceSize = 1 << 20;

// Judges the lines of an events file one by one and hands on their events.
class LineJudge {
public:
    LineJudge(EventsFileReading &reading, const EventTaker &take) : m_reading(reading), m_take(take) {}

    void tooLong(qint64 number)
    {
        damaged(number, QStringLiteral("a line longer than %1 kB").arg(EventsFileReading::LineCap / 1024));
    }

    void judge(qint64 number, QByteArrayView line)
    {
        // A blank line is neither damaged nor an event, but the caller has already given it a
        // number, so later line numbers still match the file.
        const QByteArrayView content = line.trimmed();
        if (content.isEmpty())
            return;
        const QJsonDocument document = QJsonDocument::fromJson(content.toByteArray());
        // Text that does not parse yields a null document, so this one test catches broken JSON as
        // well as a valid array.
        if (!document.isObject()) {
            damaged(number, QStringLiteral("not a JSON object"));
            return;
        }
        QJsonObject object = document.object();
        EventOfLine read = eventOfLine(object);
        if (!read.problem.isEmpty()) {
            damaged(number, std::move(read.problem));
            return;
        }
        // An unknown kind is counted and still handed on, with its object but no event, so a taker
        // has to check the event before using it.
        if (!read.event)
            ++m_reading.unknownKinds;
        m_take({std::move(object), std::move(read.event)});
    }

private:
    void damaged(qint64 number, QString problem)
    {
        ++m_reading.damagedCount;
        // The count goes on past the cap, only the details stop. Both message lists compare the
        // two to tell that more lines were damaged than are kept.
        if (m_reading.damagedLines.size() < size_t(EventsFileReading::DamagedLinesKept))
            m_reading.damagedLines.push_back({number, std::move(problem)});
    }

    EventsFileReading &m_reading;
    const EventTaker &m_take;
};

// What of a file was not read at all: past the cap, or after a failed read.
QStringList unreadPart(const EventsFileReading &reading, const QString &name)
{
    QStringList list;
    if (reading.cut)
        list << QStringLiteral("%1 holds %2 MB: only its first %3 MB were read")
                    .arg(name)
                    .arg(double(reading.size) / 1e6, 0, 'f', 1)
                    .arg(EventsFileReading::SizeCap >> 20);
    if (!reading.readError.isEmpty())
        list << QStringLiteral("%1: %2; the events after it are left out").arg(name, reading.readError);
    return list;
}

EventsReading gatheredEvents(const std::function<EventsFileReading(const EventTaker &)> &read)
{
    EventsReading reading;
    // The taker fills the lists of the derived part while the read is still running. The result is
    // then assigned to the base part alone, which leaves those lists untouched.
    static_cast<EventsFileReading &>(reading) = read([&](const EventLine &line) {
        if (!line.event)
            return;
        if (const auto *alarm = std::get_if<AlarmEvent>(&*line.event))
            reading.alarms.push_back(*alarm);
        else if (const auto *outage = std::get_if<OutageEvent>(&*line.event))
            reading.outages.push_back(*outage);
        else if (const auto *note = std::get_if<NoteEvent>(&*line.event))
            reading.noteBook.add(*note);
    });
    reading.notes = reading.noteBook.standing();
    return reading;
}

}  // namespace

void NoteBook::add(const NoteEvent &event)
{
    const auto found = m_index.find(event.id);
    if (found == m_index.end()) {
        // The index holds positions in m_notes, which stay valid because notes are never removed
        // from it, not even withdrawn ones.
        m_index.emplace(event.id, m_notes.size());
        m_notes.push_back({event.id, event.pass, event.passTime, event.time, event.time,
                           event.utcOffsetSeconds, event.text, 1});
        return;
    }
    // The pass, its time and the first writing stay as the first line gave them. A withdrawn note
    // keeps its place too, so a later text brings it back where it stood.
    Note &note = m_notes[found->second];
    note.lastWritten = event.time;
    note.utcOffsetSeconds = event.utcOffsetSeconds;
    note.text = event.text;
    ++note.versions;
}

std::vector<Note> NoteBook::standing() const
{
    std::vector<Note> notes;
    std::copy_if(m_notes.begin(), m_notes.end(), std::back_inserter(notes),
                 [](const Note &note) { return !note.text.isEmpty(); });
    return notes;
}

QStringList EventsFileReading::problems(const QString &eventsPath) const
{
    const QString name = QFileInfo(eventsPath).fileName();
    if (!file.readable())
        return {QStringLiteral("%1 %2").arg(name, file.text())};
    QStringList list;
    list << unreadPart(*this, name);
    if (damagedCount > 0) {
        QStringList numbers;
        for (const DamagedLine &line : damagedLines)
            numbers << QString::number(line.number);
        // With 12 damaged lines this gives the count 12, the first ten numbers and then an
        // ellipsis.
        list << QStringLiteral("%1: %2 damaged %3 left out (%4%5)")
                    .arg(name)
                    .arg(damagedCount)
                    .arg(damagedCount == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
                    .arg(damagedCount == 1 ? QStringLiteral("line ") : QStringLiteral("lines "))
                    .arg(numbers.join(QStringLiteral(", "))
                         + (damagedCount > qint64(damagedLines.size()) ? QStringLiteral(", …") : QString()));
    }
    if (unknownKinds > 0)
        list << QStringLiteral("%1: %2 events of kinds this program does not know left out")
                    .arg(name)
                    .arg(unknownKinds);
    return list;
}

QStringList EventsFileReading::warnings(const QString &eventsPath) const
{
    const QString name = QFileInfo(eventsPath).fileName();
    QStringList list;
    for (const DamagedLine &line : damagedLines)
        list << QStringLiteral("%1:%2: %3, skipped").arg(name).arg(line.number).arg(line.problem);
    // With 12 damaged lines and ten kept, this says that 2 more were skipped.
    if (const qint64 more = damagedCount - qint64(damagedLines.size()); more > 0)
        list << QStringLiteral("%1: %2 more damaged %3 skipped")
                    .arg(name)
                    .arg(more)
                    .arg(more == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
    list << unreadPart(*this, name);
    return list;
}

EventsFileReading readEvents(QIODevice &device, const EventTaker &take)
{
    EventsFileReading reading;
    reading.file.kind = PlainFileStatus::Kind::Readable;
    reading.size = device.size();
    LineJudge judge(reading, take);
    // Read a large piece at a time: a file of millions of short lines asks the system seldom,
    // and memory holds one piece and one unfinished line at the most.
    QByteArray piece(PieceSize, Qt::Uninitialized);
    QByteArray pending;     // the start of a line that has not ended yet
    bool overlong = false;  // the pending line is past the line cap, and no longer kept
    qint64 number = 0, total = 0;
    while (total < EventsFileReading::SizeCap) {
        const qint64 got =
            device.read(piece.data(), std::min<qint64>(PieceSize, EventsFileReading::SizeCap - total));
        // The unfinished line held in pending is dropped with the rest, since its end was never
        // seen.
        if (got < 0) {
            reading.readError = device.errorString();
            return reading;
        }
        if (got == 0)
            break;
        total += got;
        const QByteArrayView view(piece.constData(), qsizetype(got));
        qsizetype start = 0;
        for (qsizetype end = view.indexOf('\n'); end >= 0; start = end + 1, end = view.indexOf('\n', start)) {
            ++number;
            const QByteArrayView rest = view.sliced(start, end - start);
            // The length is checked before anything is joined, so pending never grows past the cap
            // here. A line of exactly 65536 bytes is still judged, one byte more is too long.
            if (overlong || pending.size() + rest.size() > EventsFileReading::LineCap) {
                judge.tooLong(number);
            } else if (pending.isEmpty()) {
                // A line that lies whole within the piece is judged in place, without a copy.
                judge.judge(number, rest);
            } else {
                pending += rest;
                judge.judge(number, pending);
            }
            pending.clear();
            overlong = false;
        }
        // What follows the last line end waits for the next piece. If the piece ended in a line
        // end, this adds nothing.
        if (!overlong) {
            pending += view.sliced(start);
            if (pending.size() > EventsFileReading::LineCap) {
                // Only the flag is kept from here on; the line is reported once, when its end or
                // the end of the file is reached.
                overlong = true;
                pending.clear();
            }
        }
    }
    // The line the cap falls in is not there to judge.
    char more = 0;
    // Reading one more byte tells a file of exactly the cap, whose last line is complete, from a
    // longer one.
    if (total == EventsFileReading::SizeCap && device.read(&more, 1) == 1) {
        reading.cut = true;
        return reading;
    }
    // A last line without a line end still counts. The number covers ended lines only, hence the
    // one added.
    if (overlong)
        judge.tooLong(number + 1);
    else if (!pending.isEmpty())
        judge.judge(number + 1, pending);
    return reading;
}

EventsFileReading readEventsFile(const QString &eventsPath, const EventTaker &take)
{
    const OpenedPlainFile opened = openPlainFile(eventsPath);
    // A file that cannot be opened returns its status alone, and the taker is never called.
    if (!opened.status.readable()) {
        EventsFileReading reading;
        reading.file = opened.status;
        return reading;
    }
    return readEvents(*opened.file, take);
}

EventsReading readRecordingEvents(const QString &eventsPath)
{
    return gatheredEvents([&](const EventTaker &take) { return readEventsFile(eventsPath, take); });
}

EventsReading readRecordingEvents(QIODevice &device)
{
    return gatheredEvents([&](const EventTaker &take) { return readEvents(device, take); });
}
