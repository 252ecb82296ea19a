/*
 * Checks that alarm, outage and note events survive being written as one-line JSON objects and
 * read back, and that damaged, unknown or oversized input ends in counts and messages instead of
 * made-up events. Sample lines come either from the writing functions or from hand-made text, and
 * go through eventOfLine for a single object or eventsOf for a whole file held in memory;
 * theFileIsReadWithoutTrustingIt uses real files. Qt Test runs a slot once for each row that the
 * slot of the same name ending in _data has put in its table. The tests share constants only, so
 * their order does not matter.
 */
#include "RecordingFixture.h"
#include "SampleAlarmEvents.h"

#include "recordings/EventsFile.h"
#include "recordings/RecordingEvents.h"

#include <QBuffer>
#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace RecordingFixture;
using namespace SampleAlarmEvents;

// QTest::addColumn and QFETCH carry values as QVariant, which needs the type known to the
// meta-type system. The macro has to stand outside namespaces and before the first use.
Q_DECLARE_METATYPE(AlarmEvent)

namespace {

// Puts into one text what could break a line or be taken for markup: tags, double quotes, both LF
// and CRLF breaks, a line starting with an equals sign, and a character outside the Basic
// Multilingual Plane.
const QString HostileText =
    QStringLiteral("<script>alert(\"x\")</script> it's \"quoted\",\nnext line\r\n=cmd() 📡");
const QDateTime Written(QDate(2026, 3, 30), QTime(2, 0), Qt::UTC);

// Only the id, the text and the time of writing vary; the pass is fixed at 1762 and the offset at
// 7200 s. Two notes with the same id are two versions of one note, set apart by minutesLater.
NoteEvent note(const QString &id, const QString &text, int minutesLater = 0)
{
    return {id, 1762, QStringLiteral("2026-03-29T04:00:00"), Written.addSecs(60 * minutesLater), 7200, text};
}

// Built by hand, not by alarmEventLine, so the reader is also tested against text its own writer
// did not produce. The line break is included, so results can be joined directly. The group has a
// space here, while alarmEventLine writes "Grp3" without one; the reader has to take both.
QByteArray alarmLine(const char *kind, const char *group = "Grp 7")
{
    return QByteArray(R"({"kind":")") + kind
           + R"(","time":"2026-03-28T23:00:30Z","utc_offset":"+01:00","group":")" + group
           + R"(","mhz":921.6,"dbm":-80,"mask_dbm":-90,"first_pass":1402,"last_pass":1403})" + "\n";
}

// Text that is no JSON object gives an empty object here, so a row that is broken as JSON belongs
// in the tests that go through eventsOf.
QJsonObject objectOf(const QByteArray &line)
{
    return QJsonDocument::fromJson(line).object();
}

// Takes a copy because QBuffer works on a byte array it can point to and does not own; the copy
// outlives the buffer within this call.
EventsReading eventsOf(QByteArray text)
{
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    return readRecordingEvents(buffer);
}

}  // namespace

class RecordingEventsTest : public QObject {
    Q_OBJECT

private slots:
    void eventsReadBackAsWritten()
    {
        const QDateTime lastPass(QDate(2026, 3, 28), QTime(17, 0), Qt::UTC);
        // The outage is noticed 1198 s after the last pass, at 17:19:58, but the next pass comes
        // only after 1200 s. The two differ so that the gap_s check below shows the gap is
        // measured from pass to pass, not up to the time of the event.
        const OutageEvent outage{
            lastPass.addSecs(1198), 3600, OutageCause::Closed, lastPass, lastPass.addSecs(1200), 721, 722};
        const NoteEvent hostile = note(newNoteId(), HostileText);
        const QByteArray lines = outageEventLine(outage) + '\n' + noteEventLine(hostile) + '\n';
        // One line each, whatever the text: its line breaks and quotes are escaped.
        QCOMPARE(lines.count('\n'), 2);
        QVERIFY(lines.startsWith(R"({"kind":"outage","time":"2026-03-28T17:19:58Z","utc_offset":"+01:00",)"));
        QVERIFY(lines.contains(R"("gap_s":1200)"));
        QVERIFY(lines.contains(R"("cause":"closed")"));
        const EventsReading reading = eventsOf(lines);
        QCOMPARE(reading.outages.size(), size_t(1));
        QVERIFY(reading.outages.front() == outage);
        QCOMPARE(reading.notes.size(), size_t(1));
        QCOMPARE(reading.notes.front().text, HostileText);
        QCOMPARE(reading.notes.front().pass, 1762);
        QCOMPARE(reading.notes.front().passTime, hostile.passTime);
        QCOMPARE(reading.notes.front().utcOffsetSeconds, 7200);
        QCOMPARE(reading.damagedCount, 0);
    }

    // Rows give an event and the exact bytes of its line, so key order and number format are fixed
    // too: 910.0 keeps its decimal, -70 has none and -87.5 keeps its half. An end event also has
    // duration_s, which a begin event lacks.
    void alarmEventsAsLinesOfTheEventsFile_data()
    {
        QTest::addColumn<AlarmEvent>("event");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("begin")
            << beginEvent()
            << QByteArray("{\"kind\":\"alarm-begin\",\"time\":\"2024-05-01T10:00:05Z\",\"utc_offset\":"
                          "\"+02:00\",\"group\":\"Grp3\",\"mhz\":910.0,\"dbm\":-70,\"mask_dbm\":-90,"
                          "\"first_pass\":12,\"last_pass\":13}");
        QTest::newRow("end, west of UTC by a half hour")
            << endEvent()
            << QByteArray(
                   "{\"kind\":\"alarm-end\",\"time\":\"2024-01-15T10:00:00Z\",\"utc_offset\":\"-03:30\","
                   "\"group\":\"Grp3\",\"mhz\":910.4,\"dbm\":-61,\"mask_dbm\":-87.5,\"first_pass\":12,"
                   "\"last_pass\":130,\"duration_s\":62}");
        // Without a time, both "time" and "utc_offset" are left out of the line instead of being
        // written empty. Step 191 is written as 934.0 MHz, and a mask level of 0 is still written,
        // not taken for a missing value.
        AlarmEvent undated = beginEvent();
        undated.time.reset();
        undated.group = 11;
        undated.strongest = {191, -1, 0};
        QTest::newRow("no time, the band's last step")
            << undated
            << QByteArray(
                   "{\"kind\":\"alarm-begin\",\"group\":\"Hi2\",\"mhz\":934.0,\"dbm\":-1,\"mask_dbm\":0,"
                   "\"first_pass\":12,\"last_pass\":13}");
    }

    void alarmEventsAsLinesOfTheEventsFile()
    {
        QFETCH(AlarmEvent, event);
        QFETCH(QByteArray, line);
        QCOMPARE(alarmEventLine(event), line);
        const EventOfLine read = eventOfLine(objectOf(line));
        QCOMPARE(read.problem, QString());
        // QVERIFY leaves the test function when it fails, so the optional is dereferenced below
        // only when it holds an event; the same goes for the pointer from get_if.
        QVERIFY(read.event);
        const auto *alarm = std::get_if<AlarmEvent>(&*read.event);
        QVERIFY(alarm);
        QCOMPARE(*alarm, event);
        // QDateTime compares instants, so two equal times may still have different offsets; the
        // offset needs its own check. The undated row has nothing to compare.
        if (event.time)
            QCOMPARE(alarm->time->offsetFromUtc(), event.time->offsetFromUtc());
    }

    void outageCausesReadBack_data()
    {
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("key");
        QTest::newRow("no reply") << int(OutageCause::NoReply) << "no-reply";
        QTest::newRow("CLOSED") << int(OutageCause::Closed) << "closed";
        QTest::newRow("device gone") << int(OutageCause::DeviceGone) << "device-gone";
        QTest::newRow("login refused") << int(OutageCause::LoginRefused) << "login-refused";
    }

    void outageCausesReadBack()
    {
        QFETCH(int, cause);
        QFETCH(QString, key);
        // Only the time and the cause are given; the passes on either side stay at their defaults,
        // and the line must still read back. It is passed on without a line break, so an
        // unfinished last line counts as a line.
        const OutageEvent outage{Written, 0, OutageCause(cause), {}, {}, {}, {}};
        QVERIFY(outageEventLine(outage).contains("\"cause\":\"" + key.toLatin1() + '"'));
        QCOMPARE(int(eventsOf(outageEventLine(outage)).outages.front().cause), cause);
    }

    // Lines with the same id fold into one note. "a" is written at 0 and at 5 minutes, so it has
    // the second text, two versions, and first and last times 300 s apart. The empty text written
    // for "b" at 6 minutes withdraws it, which leaves one note of the two.
    void aNoteStandsAsItsLastLineSays()
    {
        const QByteArray lines =
            noteEventLine(note(QStringLiteral("a"), QStringLiteral("first words"))) + '\n'
            + noteEventLine(note(QStringLiteral("b"), QStringLiteral("withdrawn later"))) + '\n'
            + noteEventLine(note(QStringLiteral("a"), QStringLiteral("second words"), 5)) + '\n'
            + noteEventLine(note(QStringLiteral("b"), QString(), 6)) + '\n';
        const EventsReading reading = eventsOf(lines);
        QCOMPARE(reading.notes.size(), size_t(1));
        const Note &a = reading.notes.front();
        QCOMPARE(a.text, QStringLiteral("second words"));
        QCOMPARE(a.versions, 2);
        QCOMPARE(a.firstWritten, Written);
        QCOMPARE(a.lastWritten, Written.addSecs(300));
    }

    void damagedLinesAreSaidNeverGuessed_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("problem");  // empty: an event, or of a kind not known here
        const QByteArray good = alarmEventLine(endEvent());
        // Each call changes a fresh copy of the sound end event, so a row has just one fault. The
        // text to replace must occur exactly once in that line: "62" matches only the duration. If
        // it no longer matched, the line would stay sound and the row would fail.
        const auto replaced = [&](const char *from, const char *to) {
            return QByteArray(good).replace(from, to);
        };
        QTest::newRow("an alarm") << good << QString();
        QTest::newRow("an outage") << QByteArray(
            R"({"kind":"outage","time":"2026-03-28T23:00:30Z","cause":"closed"})")
                                   << QString();
        // An unknown but well-formed kind is no problem of the line; the reader counts it apart,
        // as unknownKinds, so files with newer events stay readable.
        QTest::newRow("a kind of a later version") << QByteArray(R"({"kind":"antenna-turned"})") << QString();
        QTest::newRow("no kind") << QByteArray(R"({"group":"Grp3"})") << "no kind of event";
        // The message does not repeat the offending kind, so text from the file cannot get into
        // the warnings this way.
        QTest::newRow("a kind that is no name")
            << QByteArray("{\"kind\":\"=HYPERLINK(\\\"x\\\")\"}") << "no kind of event";
        QTest::newRow("no such group") << replaced("Grp3", "Grp9") << "alarm-end without a sound \"group\"";
        // Neighbouring steps are 0.2 MHz apart: step 129 is 921.6 and step 191 is 934.0. 910.4
        // lies on a step, 910.5 between two; it is refused, not rounded to the nearest.
        QTest::newRow("a frequency between steps")
            << replaced("910.4", "910.5") << "alarm-end without a sound \"mhz\"";
        QTest::newRow("a frequency as text")
            << replaced("910.4", "\"910.4\"") << "alarm-end without a sound \"mhz\"";
        QTest::newRow("a fraction of a dB")
            << replaced("-61", "-61.5") << "alarm-end without a sound \"dbm\"";
        QTest::newRow("no mask level")
            << replaced("\"mask_dbm\"", "\"mask\"") << "alarm-end without a sound \"mask_dbm\"";
        QTest::newRow("pass 0") << replaced("\"first_pass\":12", "\"first_pass\":0")
                                << "alarm-end without a sound \"first_pass\"";
        // The first pass is 12, so 11 is a valid pass number by itself and fails only against the
        // other field. Equal or later numbers are not tested here.
        QTest::newRow("the last pass before the first")
            << replaced("\"last_pass\":130", "\"last_pass\":11") << "alarm-end without a sound \"last_pass\"";
        QTest::newRow("a negative duration")
            << replaced("62", "-62") << "alarm-end without a sound \"duration_s\"";
        QTest::newRow("a local time")
            << replaced("10:00:00Z", "10:00:00") << "\"time\" is no UTC time such as 2024-05-01T10:00:00Z";
        // Several fields are missing, but one message names one field: the group is sound, so
        // "mhz" is the first to fail. The missing time is no fault, since an alarm may be undated.
        QTest::newRow("alarm without its reading")
            << QByteArray(R"({"kind":"alarm-end","group":"Grp 7"})") << "alarm-end without a sound \"mhz\"";
        QTest::newRow("outage of no known cause")
            << QByteArray(R"({"kind":"outage","time":"2026-03-28T23:00:30Z","cause":"gremlins"})")
            << "outage without a sound \"cause\"";
        // Unlike an alarm, an outage must have a time. A missing time is reported as a missing
        // field, while one that is present but has no zone gets the message about UTC times.
        QTest::newRow("outage without a time")
            << QByteArray(R"({"kind":"outage","cause":"closed"})") << "outage without a sound \"time\"";
        QTest::newRow("note without its pass")
            << QByteArray(R"({"kind":"note","id":"a","time":"2026-03-28T23:00:30Z","text":"x"})")
            << "note without a sound \"pass\"";
        QTest::newRow("time without a zone")
            << QByteArray(R"({"kind":"outage","time":"2026-03-28T23:00:30","cause":"closed"})")
            << "\"time\" is no UTC time such as 2024-05-01T10:00:00Z";
    }

    void damagedLinesAreSaidNeverGuessed()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, problem);
        QCOMPARE(eventOfLine(objectOf(line)).problem, problem);
    }

    void damagedLinesAreCountedAndLeftOut_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("damaged");
        QTest::addColumn<int>("unknown");
        QTest::newRow("alarm") << alarmLine("alarm-begin") << 0 << 0;
        QTest::newRow("no JSON") << QByteArray("{\"kind\": \"note\", \"text\": \n") << 1 << 0;
        QTest::newRow("a list") << QByteArray("[\"note\"]\n") << 1 << 0;
        QTest::newRow("no kind") << QByteArray(R"({"time":"2026-03-28T23:00:30Z"})") << 1 << 0;
        QTest::newRow("alarm without a reading")
            << QByteArray(R"({"kind":"alarm-end","group":"Grp 7"})") << 1 << 0;
        QTest::newRow("outage of no known cause")
            << QByteArray(R"({"kind":"outage","time":"2026-03-28T23:00:30Z","cause":"gremlins"})") << 1 << 0;
        QTest::newRow("note without its pass")
            << QByteArray(R"({"kind":"note","id":"a","time":"2026-03-28T23:00:30Z","text":"x"})") << 1 << 0;
        QTest::newRow("time without a zone")
            << QByteArray(R"({"kind":"outage","time":"2026-03-28T23:00:30","cause":"closed"})") << 1 << 0;
        // The text alone already has LineCap bytes, so with its JSON around it the line is over
        // the cap. It is dropped for its length even though it is well-formed JSON.
        QTest::newRow("a line past the cap")
            << QByteArray(R"({"kind":"note","text":")") + QByteArray(EventsReading::LineCap, 'x') + "\"}\n"
            << 1 << 0;
        QTest::newRow("a kind of a later version") << QByteArray(R"({"kind":"antenna-turned"})") << 0 << 1;
        // The row adds two empty lines, and the test's own line break a third; empty lines count
        // neither as damaged nor as unknown.
        QTest::newRow("blank line") << QByteArray("\n\n") << 0 << 0;
    }

    void damagedLinesAreCountedAndLeftOut()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, damaged);
        QFETCH(int, unknown);
        // Between two sound lines, which the damage never touches.
        const EventsReading reading =
            eventsOf(alarmLine("alarm-begin") + line + '\n' + alarmLine("alarm-end"));
        QCOMPARE(reading.damagedCount, damaged);
        QCOMPARE(reading.unknownKinds, unknown);
        // The sound lines before and after give two alarms. Only the row whose own line is a
        // complete alarm-begin makes it three; the alarm-end without a reading must not add one.
        QCOMPARE(reading.alarms.size(), size_t(line.contains("alarm-begin") ? 3 : 2));
        if (damaged > 0) {
            QCOMPARE(reading.damagedLines.size(), size_t(1));
            QCOMPARE(reading.damagedLines.front().number, 2);
        }
        QCOMPARE(reading.problems(QStringLiteral("x.events.jsonl")).isEmpty(), damaged == 0 && unknown == 0);
    }

    // With 10 lines kept, 13 damaged ones give 13 counted, 10 described and 11 warnings, the last
    // one standing for the remaining 3. This bounds the memory and the messages a wholly damaged
    // file can cause. Warnings show the file's name without its directory.
    void theFirstDamagedLinesAreSaidAndTheRestCounted()
    {
        QByteArray lines;
        for (int line = 0; line < EventsReading::DamagedLinesKept + 3; ++line)
            lines += "[]\n";
        const EventsReading reading = eventsOf(lines);
        QCOMPARE(reading.damagedCount, EventsReading::DamagedLinesKept + 3);
        QCOMPARE(reading.damagedLines.size(), size_t(EventsReading::DamagedLinesKept));
        const QStringList warnings = reading.warnings(QStringLiteral("dir/x.events.jsonl"));
        QCOMPARE(warnings.size(), EventsReading::DamagedLinesKept + 1);
        QCOMPARE(warnings.front(), QStringLiteral("x.events.jsonl:1: not a JSON object, skipped"));
        QCOMPARE(warnings.back(), QStringLiteral("x.events.jsonl: 3 more damaged lines skipped"));
        QVERIFY(reading.problems(QStringLiteral("x.events.jsonl"))
                    .join('\n')
                    .contains(QStringLiteral(
                        "13 damaged lines left out (lines 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, …)")));
    }

    void linesAreWholeWhateverTheirLengthsAndPlaces()
    {
        // A line far past the cap, lines that cross every megabyte the reader reads at a time,
        // and a last line without its end.
        QByteArray lines = "{\"kind\":\"note\",\"text\":\"" + QByteArray(3 << 20, 'x') + "\"}\n";
        const QByteArray alarm = alarmLine("alarm-begin");
        // A line is 163 bytes, so 2097152 / 163 + 1 gives 12866 lines, just over 2 MB. As 163 does
        // not divide a megabyte, the lines fall across the borders between reads.
        const qsizetype alarms = (2 << 20) / alarm.size() + 1;
        for (qsizetype i = 0; i < alarms; ++i)
            lines += alarm;
        // Only the line break is cut off, so the object is complete and must count: hence alarms +
        // 1 below.
        lines += alarm.chopped(1);
        const EventsReading reading = eventsOf(lines);
        QCOMPARE(reading.damagedCount, 1);
        QCOMPARE(reading.damagedLines.front(),
                 (EventsReading::DamagedLine{1, QStringLiteral("a line longer than 64 kB")}));
        QCOMPARE(qsizetype(reading.alarms.size()), alarms + 1);
        QVERIFY(!reading.cut);
    }

    // Goes through the file's own units to the ones in memory: the group name becomes an index,
    // here 4, and 921.6 MHz becomes step 129, which is 62 steps of 0.2 MHz below step 191 at
    // 934.0. The time keeps both its instant and its offset of 3600 s.
    void alarmsKeepWhatTheWatcherWrote()
    {
        const EventsReading reading = eventsOf(alarmLine("alarm-begin", "Grp 3"));
        QCOMPARE(reading.alarms.size(), size_t(1));
        const AlarmEvent &alarm = reading.alarms.front();
        QCOMPARE(alarm.kind, AlarmEvent::Kind::Begin);
        QCOMPARE(alarm.group, 4);
        QCOMPARE(alarm.strongest, (MaskReading{129, -80, -90}));
        QCOMPARE(alarm.firstPass, 1402);
        QCOMPARE(alarm.lastPass, 1403);
        QCOMPARE(alarm.time->offsetFromUtc(), 3600);
        QCOMPARE(*alarm.time, QDateTime(QDate(2026, 3, 28), QTime(23, 0, 30), Qt::UTC));
    }

    // Puts one kind of thing after another at the same path, so each has to be removed before the
    // next can be made. Messages name the file without its directory.
    void theFileIsReadWithoutTrustingIt()
    {
        QTemporaryDir dir;
        const QString events = dir.filePath(QStringLiteral("r.events.jsonl"));
        QCOMPARE(readRecordingEvents(events).problems(events), QStringList{"r.events.jsonl is missing"});

        // The link's target holds a sound alarm, so an empty reading shows that the link was not
        // followed, not merely that there was nothing to find.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("elsewhere")), alarmLine("alarm-begin")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), events));
        const EventsReading linked = readRecordingEvents(events);
        QVERIFY(linked.alarms.empty());
        QCOMPARE(linked.problems(events), QStringList{"r.events.jsonl is a symbolic link (not followed)"});
        QVERIFY(QFile::remove(events));

        // Nothing waits for a writer that never comes.
        QCOMPARE(::mkfifo(QFile::encodeName(events).constData(), 0600), 0);
        QCOMPARE(readRecordingEvents(events).problems(events),
                 QStringList{"r.events.jsonl is not a regular file"});
        QVERIFY(QFile::remove(events));
        QVERIFY(QDir().mkdir(events));
        QCOMPARE(readRecordingEvents(events).problems(events),
                 QStringList{"r.events.jsonl is not a regular file"});
        QVERIFY(QDir().rmdir(events));

        // A file past the cap is read up to the last whole line before it.
        QByteArray huge;
        const QByteArray line = alarmLine("alarm-begin");
        // Stops with the first line that takes the text over SizeCap, so the file is too long by
        // at most one line.
        while (huge.size() <= EventsReading::SizeCap)
            huge += line;
        QVERIFY(writeFile(events, huge));
        const EventsReading cut = readRecordingEvents(events);
        QVERIFY(cut.cut);
        // Whole lines that fit below the cap, by integer division. The line the cap cuts through
        // is dropped without counting as damaged, as the next check shows.
        QCOMPARE(qint64(cut.alarms.size()), EventsReading::SizeCap / line.size());
        QCOMPARE(cut.damagedCount, 0);
        QVERIFY(cut.problems(events).join('\n').contains(QStringLiteral("only its first 32 MB were read")));
    }
};

// Reading and writing events needs no windows or fonts, so a QCoreApplication is enough and the
// test runs without a display.
QTEST_GUILESS_MAIN(RecordingEventsTest)
#include "RecordingEventsTest.moc"
