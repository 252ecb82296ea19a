/*
 * Checks the CSV of alarm events made in two ways: worked out from a recording against a mask, and
 * copied from an events file of JSON lines. For the first, ten encoded passes go from memory
 * through RecordingReader into the AlarmEventsExport sink. For the second, a file in a temporary
 * directory is given to copyEventsFile, and the rows, the warnings for skipped lines and the
 * errors for refused paths are compared. The time zone is set before any test because the first
 * way turns local times into UTC.
 */
#include "RecordingFixture.h"

#include "alarms/EventsReport.h"
#include "alarms/MaskMaking.h"
#include "recordings/RecordingReader.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace RecordingFixture;

namespace {

// 910.0 MHz, in Grp 3.
constexpr int CarrierStep = 71;

// Ten passes 30 s apart at -90 dBm, with a carrier of -60 dBm at 910.0 MHz in passes 3 to 6.
QByteArray recordingWithACarrier()
{
    QList<ScanRecord> records;
    for (int number = 1; number <= 10; ++number) {
        ScanRecord record = pass(number, timeAfter(number * 30), 90);
        // Four passes above the mask, then four quiet ones, enough for an alarm both to begin and
        // to end within the recording.
        if (number >= 3 && number <= 6)
            record.LastLevels[CarrierStep] = 60;
        records << record;
    }
    return encode(records);
}

}  // namespace

class EventsReportTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test. Without a fixed zone the expected UTC times
    // and the +01:00 offset would depend on the machine, and tzset makes the C library take up the
    // changed variable.
    void initTestCase()
    {
        // Pass times are local times; the events give them in UTC.
        qputenv("TZ", "Europe/Berlin");
        ::tzset();
    }

    void alarmEventsOfARecordingWorkedOutAfterwards()
    {
        // The recording and the CSV both stay in memory; each buffer has to be open before the
        // reader or the sink uses it.
        QBuffer recordingBytes;
        recordingBytes.setData(recordingWithACarrier());
        QVERIFY(recordingBytes.open(QIODevice::ReadOnly));
        RecordingReader reader;
        QVERIFY(reader.open(&recordingBytes));
        QBuffer csv;
        QVERIFY(csv.open(QIODevice::WriteOnly));
        // At -80 dBm the mask lies 20 dB below the carrier and 10 dB above the noise, so each pass
        // is clearly above or clearly quiet.
        AlarmEventsExport sink(&csv, flatMask(-80));
        QCOMPARE(runRecording(reader, {&sink}).status, RunResult::Status::Done);
        // Pass 4 began at 16:50:49 local time, pass 9 at 16:53:19; the carrier from pass 3 at
        // 16:50:19 to pass 7, the first quiet one, at 16:52:19.
        QCOMPARE(csv.data(), QByteArray(EventsCsvHeader)
                                 + "alarm-begin,2009-10-30T15:50:49Z,+01:00,Grp3,910.0,-60,-80,3,4,,\r\n"
                                   "alarm-end,2009-10-30T15:53:19Z,+01:00,Grp3,910.0,-60,-80,3,6,120,\r\n");
    }

    void theEventsFileAsCsv()
    {
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("scan.events.jsonl"));
        QVERIFY(writeFile(
            path, "{\"kind\":\"alarm-begin\",\"time\":\"2024-05-01T10:00:05Z\",\"utc_offset\":\"+02:00\","
                  "\"group\":\"Grp3\",\"mhz\":910.0,\"dbm\":-70,\"mask_dbm\":-90,\"first_pass\":12,"
                  "\"last_pass\":13}\n"
                  "{\"kind\":\"outage\",\"time\":\"2024-05-01T10:01:00Z\",\"cause\":\"closed\"}\n"
                  "\n"
                  "{\"kind\":\"note\",\"time\":\"2024-05-01T10:02:00Z\",\"id\":\"n1\",\"pass\":14,"
                  "\"text\":\"=cmd|' /C calc'!A0, \\\"quoted\\\"\\nnote\"}\n"
                  "{\"kind\":\"alarm-end\",\"group\":\"Grp3\",\"dbm\":-70}\n"
                  "{\"kind\":\"=HYPERLINK(\\\"x\\\")\"}\n"
                  "{\"kind\":\"alarm-end\",\"ti\n"
                  "[1, 2]\n"
                  "{\"kind\":\"antenna-turned\",\"time\":\"2024-05-01T10:03:00Z\",\"degrees\":240}\n"
                  "{\"kind\":\"alarm-end\",\"group\":\"Grp3\",\"mhz\":910.0,\"dbm\":-70,\"mask_dbm\":-90,"
                  "\"first_pass\":12,\"last_pass\":30,\"duration_s\":90}"));
        QBuffer csv;
        QVERIFY(csv.open(QIODevice::WriteOnly));
        // Bad lines do not make the copy fail: both flags stay true and the skipped lines appear
        // only as warnings.
        const EventsFileResult result = copyEventsFile(path, &csv);
        QVERIFY(result.read);
        QVERIFY(result.written);
        // Text from the file stays inside its JSON, quoted as one cell that begins with a brace,
        // never as a formula.
        QCOMPARE(csv.data(),
                 QByteArray(EventsCsvHeader)
                     + "alarm-begin,2024-05-01T10:00:05Z,+02:00,Grp3,910.0,-70,-90,12,13,,\r\n"
                       "outage,2024-05-01T10:01:00Z,,,,,,,,,\"{\"\"cause\"\":\"\"closed\"\"}\"\r\n"
                       "note,2024-05-01T10:02:00Z,,,,,,,,,\"{\"\"id\"\":\"\"n1\"\",\"\"pass\"\":14,"
                       "\"\"text\"\":\"\"=cmd|' /C calc'!A0, \\\"\"quoted\\\"\"\\nnote\"\"}\"\r\n"
                       "antenna-turned,2024-05-01T10:03:00Z,,,,,,,,,\"{\"\"degrees\"\":240}\"\r\n"
                       "alarm-end,,,Grp3,910.0,-70,-90,12,30,90,\r\n");
        // An unknown kind such as antenna-turned is kept, its further fields going into the JSON
        // cell, while a kind that looks like a formula is skipped and not copied into the first
        // column.
        QCOMPARE(result.warnings,
                 (QStringList{"scan.events.jsonl:5: alarm-end without a sound \"mhz\", skipped",
                              "scan.events.jsonl:6: no kind of event, skipped",
                              "scan.events.jsonl:7: not a JSON object, skipped",
                              "scan.events.jsonl:8: not a JSON object, skipped"}));
    }

    void aLongLineIsSkippedAndTheRestRead()
    {
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("scan.events.jsonl"));
        // The first line is sound JSON apart from its 200,000 letters, so length alone is the
        // reason to skip it. Reading must then resume at the next line break, not in the middle of
        // the long text.
        QVERIFY(writeFile(path, "{\"kind\":\"note\",\"text\":\"" + QByteArray(200'000, 'x')
                                    + "\"}\n{\"kind\":\"antenna-turned\"}\n"));
        QBuffer csv;
        QVERIFY(csv.open(QIODevice::WriteOnly));
        const EventsFileResult result = copyEventsFile(path, &csv);
        // With only a kind in the line, the ten other columns stay empty, the JSON cell included.
        QCOMPARE(csv.data(), QByteArray(EventsCsvHeader) + "antenna-turned,,,,,,,,,,\r\n");
        QCOMPARE(result.warnings, QStringList{"scan.events.jsonl:1: a line longer than 64 kB, skipped"});
    }

    void anEventsFileThatIsNotThere()
    {
        QTemporaryDir directory;
        QBuffer csv;
        QVERIFY(csv.open(QIODevice::WriteOnly));
        const EventsFileResult missing =
            copyEventsFile(directory.filePath(QStringLiteral("scan.events.jsonl")), &csv);
        // A missing file counts as read: a recording need not have events, so the result is a CSV
        // of the header alone and a warning, not an error.
        QVERIFY(missing.read && missing.written);
        QCOMPARE(csv.data(), QByteArray(EventsCsvHeader));
        QCOMPARE(missing.warnings,
                 QStringList{"there is no events file scan.events.jsonl beside the recording"});

        const QString link = directory.filePath(QStringLiteral("link.events.jsonl"));
        // The target is a readable events file, so the refusal can only come from the path being a
        // link.
        QVERIFY(writeFile(directory.filePath(QStringLiteral("elsewhere")), "{\"kind\":\"note\"}\n"));
        QVERIFY(QFile::link(directory.filePath(QStringLiteral("elsewhere")), link));
        const EventsFileResult linked = copyEventsFile(link, &csv);
        QVERIFY(!linked.read);
        // Errors give the full path, while the warnings name only the file.
        QCOMPARE(linked.error, link + QStringLiteral(": is a symbolic link (not followed)"));

        // A directory does exist at its path, so it must end in an error and not pass as a missing
        // file.
        const QString folder = directory.filePath(QStringLiteral("folder.events.jsonl"));
        QVERIFY(QDir().mkdir(folder));
        const EventsFileResult notAFile = copyEventsFile(folder, &csv);
        QVERIFY(!notAFile.read);
        QCOMPARE(notAFile.error, folder + QStringLiteral(": is not a regular file"));
    }
};

QTEST_GUILESS_MAIN(EventsReportTest)
#include "EventsReportTest.moc"
