/*
 * Holds alarm events to their written forms: the JSON line of the events file, the fields for the
 * hook and the journal, and the log sentence. beginEvent and endEvent build the samples, and the
 * data functions pair them, or changed copies, with the exact text expected. The JSON line is
 * tested in both directions against the same fixed bytes, so writer and reader cannot drift
 * together unnoticed. A further test gives the reader damaged lines and lines of other kinds, and
 * checks that it returns no event and what it says of each.
 */
#include "alarms/AlarmEvent.h"
#include "alarms/AlarmJournal.h"

#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

// Needed for AlarmEvent to be a column type of the data functions below.
Q_DECLARE_METATYPE(AlarmEvent)

namespace {

// 910.0 MHz, in Grp 3.
constexpr int CarrierStep = 71;

AlarmEvent beginEvent()
{
    AlarmEvent event;
    event.kind = AlarmEvent::Kind::Begin;
    // This is an index, not the number in the group's name: 4 is written as "Grp3", and 11 further
    // down as "Hi2".
    event.group = 4;
    event.strongest = {CarrierStep, -70, -90};
    event.firstPass = 12;
    event.lastPass = 13;
    // The zone is 7200 s east of UTC, so 12:00:05 here is written as 10:00:05Z with the offset
    // "+02:00".
    event.time = QDateTime(QDate(2024, 5, 1), QTime(12, 0, 5), QTimeZone(7200));
    return event;
}

AlarmEvent endEvent()
{
    // Group and first pass stay those of beginEvent; what follows replaces the rest.
    AlarmEvent event = beginEvent();
    event.kind = AlarmEvent::Kind::End;
    // Two steps above the carrier's 910.0 MHz is 910.4 MHz, so a step is 0.2 MHz. The mask's half
    // dB shows that its fraction is kept.
    event.strongest = {CarrierStep + 2, -61, -87.5};
    event.lastPass = 130;
    // The offset is -12600 s, or -03:30, so 06:30:00 here is 10:00:00Z. An offset that is negative
    // and no whole hour tests both the sign and the minutes.
    event.time = QDateTime(QDate(2024, 1, 15), QTime(6, 30, 0), QTimeZone(-3 * 3600 - 1800));
    event.durationSeconds = 62;
    return event;
}

QJsonObject objectOf(const QByteArray &line)
{
    // Text that is not valid JSON gives an empty object here, which a reader sees as a line
    // without a kind.
    return QJsonDocument::fromJson(line).object();
}

}  // namespace

class AlarmEventTest : public QObject {
    Q_OBJECT

private slots:
    void eventsAsLinesOfTheEventsFile_data()
    {
        QTest::addColumn<AlarmEvent>("event");
        QTest::addColumn<QByteArray>("line");
        // The bytes are compared, so the order of the keys and the decimal in 910.0 belong to the
        // format. QJsonDocument would sort the keys and write 910.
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
        // Without a time, both "time" and "utc_offset" are expected to be left out, not written
        // empty.
        AlarmEvent undated = beginEvent();
        undated.time.reset();
        undated.group = 11;
        // Step 191 is 120 steps above the carrier's 71, and 910.0 + 120 * 0.2 = 934.0 MHz. The
        // mask at 0 checks that a zero level is still written.
        undated.strongest = {191, -1, 0};
        QTest::newRow("no time, the band's last step")
            << undated
            << QByteArray(
                   "{\"kind\":\"alarm-begin\",\"group\":\"Hi2\",\"mhz\":934.0,\"dbm\":-1,\"mask_dbm\":0,"
                   "\"first_pass\":12,\"last_pass\":13}");
    }

    void eventsAsLinesOfTheEventsFile()
    {
        QFETCH(AlarmEvent, event);
        QFETCH(QByteArray, line);
        QCOMPARE(alarmEventJson(event), line);
        QString problem;
        const std::optional<AlarmEvent> read = alarmEventFromJson(objectOf(line), &problem);
        QCOMPARE(problem, QString());
        // A failing QVERIFY returns from the function, so the optional is not dereferenced when it
        // is empty.
        QVERIFY(read);
        QCOMPARE(*read, event);
        // QDateTime's equality compares instants only: 12:00:05 at +02:00 equals 10:00:05Z. A lost
        // offset would pass the comparison above, so it is checked by itself.
        if (event.time)
            QCOMPARE(read->time->offsetFromUtc(), event.time->offsetFromUtc());
    }

    void damagedAlarmLinesAreSaidAndOtherKindsLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("problem");  // empty: not an alarm's
        // The end event is the base because its line has every key the rows below damage, the
        // duration included.
        const QByteArray good = alarmEventJson(endEvent());
        const auto replaced = [&](const char *from, const char *to) {
            // replace changes every occurrence, so a pattern must stand in the line just once, as
            // each one below does. A pattern that no longer matched would leave a good line, and
            // its row would fail.
            return QByteArray(good).replace(from, to);
        };
        // An empty problem means that the line is not an alarm's: no event is returned, but
        // nothing is wrong with it either.
        QTest::newRow("an outage") << QByteArray("{\"kind\":\"outage\",\"cause\":\"CLOSED\"}") << QString();
        QTest::newRow("no kind") << QByteArray("{\"group\":\"Grp3\"}") << QString();
        QTest::newRow("no such group") << replaced("Grp3", "Grp9") << "alarm-end without a sound \"group\"";
        // The steps nearby are 910.4 and 910.6 MHz, so 910.5 belongs to none and is refused, not
        // rounded.
        QTest::newRow("a frequency between steps")
            << replaced("910.4", "910.5") << "alarm-end without a sound \"mhz\"";
        QTest::newRow("a frequency as text")
            << replaced("910.4", "\"910.4\"") << "alarm-end without a sound \"mhz\"";
        // The measured level has to be a whole number, while the mask's level in the same line is
        // -87.5.
        QTest::newRow("a fraction of a dB")
            << replaced("-61", "-61.5") << "alarm-end without a sound \"dbm\"";
        QTest::newRow("no mask level")
            << replaced("\"mask_dbm\"", "\"mask\"") << "alarm-end without a sound \"mask_dbm\"";
        // Passes are counted from 1.
        QTest::newRow("pass 0") << replaced("\"first_pass\":12", "\"first_pass\":0")
                                << "alarm-end without a sound \"first_pass\"";
        // The first pass is 12, so 11 is a valid pass number by itself and fails only against the
        // other key.
        QTest::newRow("the last pass before the first")
            << replaced("\"last_pass\":130", "\"last_pass\":11") << "alarm-end without a sound \"last_pass\"";
        QTest::newRow("a negative duration")
            << replaced("62", "-62") << "alarm-end without a sound \"duration_s\"";
        QTest::newRow("a local time")
            << replaced("10:00:00Z", "10:00:00") << "\"time\" is no UTC time such as 2024-05-01T10:00:00Z";
    }

    void damagedAlarmLinesAreSaidAndOtherKindsLeftAlone()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, problem);
        // Filled beforehand, so that the rows with an empty problem prove that the reader clears
        // the text.
        QString said = QStringLiteral("not cleared");
        QVERIFY(!alarmEventFromJson(objectOf(line), &said));
        QCOMPARE(said, problem);
    }

    void fieldsForTheHookAndTheJournal_data()
    {
        QTest::addColumn<AlarmEvent>("event");
        QTest::addColumn<QByteArrayList>("hook");
        QTest::addColumn<QByteArrayList>("journal");
        const QByteArray recording = "/var/lib/spectrumscope/ttyUSB0/2024-05-01_12-00-00.dat";
        // PRIORITY 4 is syslog's level for a warning, expected for the begin and the end alike.
        // MESSAGE has the wording that logLines expects of alarmEventText.
        QTest::newRow("begin")
            << beginEvent()
            << QByteArrayList{"SPECTRUMSCOPE_EVENT=alarm-begin",
                              "SPECTRUMSCOPE_GROUP=Grp3",
                              "SPECTRUMSCOPE_MHZ=910.0",
                              "SPECTRUMSCOPE_DBM=-70",
                              "SPECTRUMSCOPE_MASK_DBM=-90",
                              "SPECTRUMSCOPE_TIME=2024-05-01T10:00:05Z",
                              "SPECTRUMSCOPE_RECORDING=" + recording}
            << QByteArrayList{
                   "MESSAGE=alarm in Grp 3 begins: 910.0 MHz at -70 dBm, 20 dB above the mask's -90 dBm "
                   "(passes 12-13)",
                   "PRIORITY=4",
                   "SYSLOG_IDENTIFIER=spectrumscope-record",
                   "SPECTRUMSCOPE_EVENT=alarm-begin",
                   "SPECTRUMSCOPE_GROUP=Grp3",
                   "SPECTRUMSCOPE_MHZ=910.0",
                   "SPECTRUMSCOPE_DBM=-70",
                   "SPECTRUMSCOPE_MASK_DBM=-90",
                   "SPECTRUMSCOPE_RECORDING=" + recording};
        AlarmEvent undated = endEvent();
        undated.time.reset();
        // With no duration the sentence reads "ends:" where logLines has "ends after 1m 2s:".
        undated.durationSeconds.reset();
        QTest::newRow("end without a time")
            << undated
            << QByteArrayList{"SPECTRUMSCOPE_EVENT=alarm-end",
                              "SPECTRUMSCOPE_GROUP=Grp3",
                              "SPECTRUMSCOPE_MHZ=910.4",
                              "SPECTRUMSCOPE_DBM=-61",
                              "SPECTRUMSCOPE_MASK_DBM=-87.5",
                              "SPECTRUMSCOPE_TIME=",
                              "SPECTRUMSCOPE_RECORDING=" + recording}
            << QByteArrayList{
                   "MESSAGE=alarm in Grp 3 ends: strongest 910.4 MHz at -61 dBm, 26.5 dB above the mask's "
                   "-87.5 dBm (passes 12-130)",
                   "PRIORITY=4",
                   "SYSLOG_IDENTIFIER=spectrumscope-record",
                   "SPECTRUMSCOPE_EVENT=alarm-end",
                   "SPECTRUMSCOPE_GROUP=Grp3",
                   "SPECTRUMSCOPE_MHZ=910.4",
                   "SPECTRUMSCOPE_DBM=-61",
                   "SPECTRUMSCOPE_MASK_DBM=-87.5",
                   "SPECTRUMSCOPE_RECORDING=" + recording};
    }

    void fieldsForTheHookAndTheJournal()
    {
        QFETCH(AlarmEvent, event);
        QFETCH(QByteArrayList, hook);
        QFETCH(QByteArrayList, journal);
        const QString recording = QStringLiteral("/var/lib/spectrumscope/ttyUSB0/2024-05-01_12-00-00.dat");
        QByteArrayList fields;
        for (const auto &[name, value] : alarmEventFields(event, recording))
            fields << name + '=' + value;
        QCOMPARE(fields, hook);
        QCOMPARE(alarmJournalFields(event, recording, "spectrumscope-record"), journal);
    }

    void logLines()
    {
        // The 62 s of endEvent become "1m 2s", and -61 - (-87.5) gives the 26.5 dB.
        QCOMPARE(alarmEventText(endEvent()),
                 QStringLiteral("alarm in Grp 3 ends after 1m 2s: strongest 910.4 MHz at "
                                "-61 dBm, 26.5 dB above the mask's -87.5 dBm (passes "
                                "12-130)"));
    }
};

// No window system is needed: this main sets up a QCoreApplication only.
QTEST_GUILESS_MAIN(AlarmEventTest)
#include "AlarmEventTest.moc"
