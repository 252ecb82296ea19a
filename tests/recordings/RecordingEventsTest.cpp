#include "RecordingFixture.h"

#include "recordings/RecordingEvents.h"

#include <QTemporaryDir>
#include <QTest>

using namespace RecordingFixture;

namespace {

const QString HostileText =
    QStringLiteral("<script>alert(\"x\")</script> it's \"quoted\",\nnext line\r\n=cmd() 📡");
const QDateTime Written(QDate(2026, 3, 30), QTime(2, 0), Qt::UTC);

NoteEvent note(const QString &id, const QString &text, int minutesLater = 0)
{
    return {id, 1762, QStringLiteral("2026-03-29T04:00:00"), Written.addSecs(60 * minutesLater), 7200, text};
}

QByteArray alarmLine(const char *kind, const char *group = "Grp 7")
{
    return QByteArray(R"({"kind":")") + kind
           + R"(","time":"2026-03-28T23:00:30Z","utc_offset":"+01:00","group":")" + group
           + R"(","mhz":921.6,"dbm":-80,"mask_dbm":-90,"first_pass":1402,"last_pass":1403})" + "\n";
}

}  // namespace

class RecordingEventsTest : public QObject {
    Q_OBJECT

private slots:
    void eventsReadBackAsWritten()
    {
        const QDateTime lastPass(QDate(2026, 3, 28), QTime(17, 0), Qt::UTC);
        const OutageEvent outage{
            lastPass.addSecs(1198), 3600, OutageCause::Closed, lastPass, lastPass.addSecs(1200), 721, 722};
        const NoteEvent hostile = note(newNoteId(), HostileText);
        const QByteArray lines = outageEventLine(outage) + noteEventLine(hostile);
        // One line each, whatever the text: its line breaks and quotes are escaped.
        QCOMPARE(lines.count('\n'), 2);
        QVERIFY(lines.contains(R"("gap_s":1200)"));
        QVERIFY(lines.contains(R"("cause":"closed")"));
        const EventsReading reading = parseRecordingEvents(lines);
        QCOMPARE(reading.outages.size(), size_t(1));
        QVERIFY(reading.outages.front() == outage);
        QCOMPARE(reading.notes.size(), size_t(1));
        QCOMPARE(reading.notes.front().text, HostileText);
        QCOMPARE(reading.notes.front().pass, 1762);
        QCOMPARE(reading.notes.front().passTime, hostile.passTime);
        QCOMPARE(reading.notes.front().utcOffsetSeconds, 7200);
        QCOMPARE(reading.damagedCount, 0);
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
        const OutageEvent outage{Written, 0, OutageCause(cause), {}, {}, {}, {}};
        QVERIFY(outageEventLine(outage).contains("\"cause\":\"" + key.toLatin1() + '"'));
        QCOMPARE(int(parseRecordingEvents(outageEventLine(outage)).outages.front().cause), cause);
    }

    void aNoteStandsAsItsLastLineSays()
    {
        const QByteArray lines = noteEventLine(note(QStringLiteral("a"), QStringLiteral("first words")))
                                 + noteEventLine(note(QStringLiteral("b"), QStringLiteral("withdrawn later")))
                                 + noteEventLine(note(QStringLiteral("a"), QStringLiteral("second words"), 5))
                                 + noteEventLine(note(QStringLiteral("b"), QString(), 6));
        const EventsReading reading = parseRecordingEvents(lines);
        QCOMPARE(reading.notes.size(), size_t(1));
        const Note &a = reading.notes.front();
        QCOMPARE(a.text, QStringLiteral("second words"));
        QCOMPARE(a.versions, 2);
        QCOMPARE(a.firstWritten, Written);
        QCOMPARE(a.lastWritten, Written.addSecs(300));
    }

    void damagedLinesAreCountedNeverGuessed_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("damaged");
        QTest::addColumn<int>("unknown");
        QTest::newRow("alarm") << alarmLine("alarm-begin") << 0 << 0;
        QTest::newRow("no JSON") << QByteArray("{\"kind\": \"note\", \"text\": \n") << 1 << 0;
        QTest::newRow("a list") << QByteArray("[\"note\"]\n") << 1 << 0;
        QTest::newRow("no kind") << QByteArray(R"({"time":"2026-03-28T23:00:30Z"})") << 1 << 0;
        QTest::newRow("alarm without a time")
            << QByteArray(R"({"kind":"alarm-end","group":"Grp 7"})") << 1 << 0;
        QTest::newRow("outage of no known cause")
            << QByteArray(R"({"kind":"outage","time":"2026-03-28T23:00:30Z","cause":"gremlins"})") << 1 << 0;
        QTest::newRow("note without its pass")
            << QByteArray(R"({"kind":"note","id":"a","time":"2026-03-28T23:00:30Z","text":"x"})") << 1 << 0;
        QTest::newRow("time without a zone")
            << QByteArray(R"({"kind":"outage","time":"2026-03-28T23:00:30","cause":"closed"})") << 1 << 0;
        QTest::newRow("a line past the cap")
            << QByteArray(R"({"kind":"note","text":")") + QByteArray(EventsReading::LineCap, 'x') + "\"}\n"
            << 1 << 0;
        QTest::newRow("a kind of a later version") << QByteArray(R"({"kind":"antenna-turned"})") << 0 << 1;
        QTest::newRow("blank line") << QByteArray("\n\n") << 0 << 0;
    }

    void damagedLinesAreCountedNeverGuessed()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, damaged);
        QFETCH(int, unknown);
        // Between two sound lines, which the damage never touches.
        const EventsReading reading =
            parseRecordingEvents(alarmLine("alarm-begin") + line + '\n' + alarmLine("alarm-end"));
        QCOMPARE(reading.damagedCount, damaged);
        QCOMPARE(reading.unknownKinds, unknown);
        QCOMPARE(reading.alarms.size(), size_t(line.contains("alarm-begin") ? 3 : 2));
        if (damaged > 0)
            QCOMPARE(reading.damagedLines, std::vector<qint64>{2});
        QCOMPARE(reading.problems(QStringLiteral("x.events.jsonl")).isEmpty(), damaged == 0 && unknown == 0);
    }

    void alarmsKeepWhatTheWatcherWrote()
    {
        const EventsReading reading = parseRecordingEvents(alarmLine("alarm-begin", "Grp 3"));
        QCOMPARE(reading.alarms.size(), size_t(1));
        const RecordedAlarm &alarm = reading.alarms.front();
        QVERIFY(alarm.begin);
        QCOMPARE(alarm.group, QStringLiteral("Grp 3"));
        QCOMPARE(alarm.mhz, 921.6);
        QCOMPARE(alarm.dbm, -80.0);
        QCOMPARE(alarm.maskDbm, -90.0);
        QCOMPARE(alarm.firstPass, 1402);
        QCOMPARE(alarm.utcOffsetSeconds, 3600);
        QCOMPARE(alarm.time, QDateTime(QDate(2026, 3, 28), QTime(23, 0, 30), Qt::UTC));
    }

    void theFileIsReadWithoutTrustingIt()
    {
        QTemporaryDir dir;
        const QString events = dir.filePath(QStringLiteral("r.events.jsonl"));
        QCOMPARE(readRecordingEvents(events).problems(events), QStringList{"r.events.jsonl is missing"});

        QVERIFY(writeFile(dir.filePath(QStringLiteral("elsewhere")), alarmLine("alarm-begin")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), events));
        const EventsReading linked = readRecordingEvents(events);
        QVERIFY(linked.alarms.empty());
        QCOMPARE(linked.problems(events), QStringList{"r.events.jsonl is a symbolic link (not followed)"});
        QVERIFY(QFile::remove(events));

        // A file past the cap is read up to the last whole line before it.
        QByteArray huge;
        const QByteArray line = alarmLine("alarm-begin");
        while (huge.size() <= EventsReading::SizeCap)
            huge += line;
        QVERIFY(writeFile(events, huge));
        const EventsReading cut = readRecordingEvents(events);
        QVERIFY(cut.cut);
        QCOMPARE(qint64(cut.alarms.size()), EventsReading::SizeCap / line.size());
        QCOMPARE(cut.damagedCount, 0);
        QVERIFY(cut.problems(events).join('\n').contains(QStringLiteral("only its first 32 MB were read")));
    }
};

QTEST_GUILESS_MAIN(RecordingEventsTest)
#include "RecordingEventsTest.moc"
