/*
 * Pins the exact name=value lists expected for the hook and for the journal, and the sentence
 * written to the log. The data function pairs each event with both lists, and the test of the same
 * name joins the pairs from alarmEventFields into the same form before comparing. Lists are
 * compared element by element, so the order of the fields counts as much as their text.
 */
#include "SampleAlarmEvents.h"

#include "alarms/AlarmEventFields.h"
#include "alarms/AlarmJournal.h"

#include <QTest>

// QTest keeps the values of a data row by meta type, so addColumn and QFETCH need this
// declaration, and it has to stand at global scope before their first use.
Q_DECLARE_METATYPE(AlarmEvent)

using namespace SampleAlarmEvents;

class AlarmEventFieldsTest : public QObject {
    Q_OBJECT

private slots:
    void fieldsForTheHookAndTheJournal_data()
    {
        QTest::addColumn<AlarmEvent>("event");
        QTest::addColumn<QByteArrayList>("hook");
        QTest::addColumn<QByteArrayList>("journal");
        // The test function spells out this path again; the two must change together, since each
        // expected list ends with it.
        const QByteArray recording = "/var/lib/spectrumscope/ttyUSB0/2024-05-01_12-00-00.dat";
        // The frequency keeps its decimal even when it is zero (910.0), while a level is written
        // as short as it can be: -70, but -87.5.
        QTest::newRow("begin") << beginEvent()
                               << QByteArrayList{"SPECTRUMSCOPE_EVENT=alarm-begin",
                                                 "SPECTRUMSCOPE_GROUP=Grp3",
                                                 "SPECTRUMSCOPE_MHZ=910.0",
                                                 "SPECTRUMSCOPE_DBM=-70",
                                                 "SPECTRUMSCOPE_MASK_DBM=-90",
                                                 "SPECTRUMSCOPE_TIME=2024-05-01T10:00:05Z",
                                                 "SPECTRUMSCOPE_RECORDING=" + recording}
                               << QByteArrayList{"SYSLOG_IDENTIFIER=spectrumscope-record",
                                                 "SPECTRUMSCOPE_EVENT=alarm-begin",
                                                 "SPECTRUMSCOPE_GROUP=Grp3",
                                                 "SPECTRUMSCOPE_MHZ=910.0",
                                                 "SPECTRUMSCOPE_DBM=-70",
                                                 "SPECTRUMSCOPE_MASK_DBM=-90",
                                                 "SPECTRUMSCOPE_RECORDING=" + recording};
        // Without a time, the hook's list is still expected to hold SPECTRUMSCOPE_TIME, with
        // nothing after the equals sign, so a script finds the variable set in either case.
        AlarmEvent undated = endEvent();
        undated.time.reset();
        undated.durationSeconds.reset();
        QTest::newRow("end without a time") << undated
                                            << QByteArrayList{"SPECTRUMSCOPE_EVENT=alarm-end",
                                                              "SPECTRUMSCOPE_GROUP=Grp3",
                                                              "SPECTRUMSCOPE_MHZ=910.4",
                                                              "SPECTRUMSCOPE_DBM=-61",
                                                              "SPECTRUMSCOPE_MASK_DBM=-87.5",
                                                              "SPECTRUMSCOPE_TIME=",
                                                              "SPECTRUMSCOPE_RECORDING=" + recording}
                                            << QByteArrayList{"SYSLOG_IDENTIFIER=spectrumscope-record",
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
        // The identifier passed here is the one expected back in SYSLOG_IDENTIFIER. This list
        // comes already joined, unlike the pairs above.
        QCOMPARE(alarmJournalFields(event, recording, "spectrumscope-record"), journal);
    }

    void logLines()
    {
        // The margin is the level less the mask's: -70 - (-90) = 20, and for the end -61 - (-87.5)
        // = 26.5. The sentence writes the group as "Grp 3", the fields as "Grp3".
        QCOMPARE(alarmEventText(beginEvent()),
                 QStringLiteral("alarm in Grp 3 begins: 910.0 MHz at -70 dBm, 20 dB above the mask's -90 dBm "
                                "(passes 12-13)"));
        QCOMPARE(alarmEventText(endEvent()),
                 QStringLiteral("alarm in Grp 3 ends after 1m 2s: strongest 910.4 MHz at "
                                "-61 dBm, 26.5 dB above the mask's -87.5 dBm (passes "
                                "12-130)"));
    }
};

// This main makes a QCoreApplication, so the test needs no display. The moc file is included below
// it because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(AlarmEventFieldsTest)
#include "AlarmEventFieldsTest.moc"
