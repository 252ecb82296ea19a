/*
 * Runs the report tool as a separate process on small recordings and checks its exit code, its
 * output and its error text. initTestCase() writes the recordings and one mask into a temporary
 * directory shared by all tests; report() starts the tool and gathers the results in a Run. Some
 * tests add files to that directory, and these stay there for the tests after them. The expected
 * times, levels and pass numbers all follow from the ten passes that recording() makes, so a
 * change there changes them too.
 */
#include "RecordingFixture.h"

#include "alarms/EventsReport.h"
#include "alarms/MaskFile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace RecordingFixture;

namespace {

// 910.0 MHz, in Grp 3.
constexpr int CarrierStep = 71;

// Ten passes 30 s apart around -90 dBm, with a carrier of -60 dBm at 910.0 MHz in passes 3 to 6
// when asked for.
QByteArray recording(bool carrier)
{
    QList<ScanRecord> records;
    for (int number = 1; number <= 10; ++number) {
        // The levels go through 89, 90, 91, 88 and round again. Over ten passes -88 dBm is the
        // strongest and occurs twice, in passes 4 and 8, which settles the levels of the masks
        // made from this recording.
        ScanRecord record = pass(number, timeAfter(number * 30), static_cast<uint8_t>(88 + number % 4));
        // Written over the noise once the pass is filled. The carrier lasts four passes, so an
        // alarm can both begin and end within the ten.
        if (carrier && number >= 3 && number <= 6)
            record.LastLevels[CarrierStep] = 60;
        records << record;
    }
    return encode(records);
}

// What the default rule finds with a mask at -80 dBm. Pass 4 is the second above the mask, so the
// alarm begins at its time with passes 3 and 4. Passes 7, 8 and 9 are all at least 3 dB below, so
// the end is found at pass 9, 150 s later, but names pass 6 as the last. The 120 matches four
// passes of 30 s.
constexpr char CarrierEvents[] = "alarm-begin,2009-10-30T15:50:49Z,+01:00,Grp3,910.0,-60,-80,3,4,,\r\n"
                                 "alarm-end,2009-10-30T15:53:19Z,+01:00,Grp3,910.0,-60,-80,3,6,120,\r\n";

}  // namespace

class ReportEventsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // An exit code of -1 stands for a run that crashed or did not finish in time; no test expects
    // it, so such a run fails at the first check of the code.
    struct Run {
        int exitCode = -1;
        QByteArray out, err;
    };

    Run report(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Pass times are local times; the events give them in UTC.
        environment.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
        // German writes decimals with a comma, which would break both the CSV columns and the
        // masks. Under this locale the output must still say 910.0.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        process.setProcessEnvironment(environment);
        // The arguments are passed as a list with no shell in between, so paths need no quoting.
        process.start(QStringLiteral(REPORT_TOOL_PATH), arguments);
        Run run;
        // An exit code means something only after a normal exit, so a crash is told apart first.
        // While it waits, QProcess takes in the tool's output, so a full pipe cannot stall the
        // tool.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return run;
        run.exitCode = process.exitCode();
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }

private slots:
    // Qt Test runs this once before the other slots, which rely on these files by name. The mask
    // at -80 lies 20 dB under the carrier and 8 dB above the strongest noise; empty.dat holds no
    // pass at all.
    void initTestCase()
    {
        QVERIFY(writeFile(path("carrier.dat"), recording(true)));
        QVERIFY(writeFile(path("quiet.dat"), recording(false)));
        QVERIFY(writeFile(path("flat.mask"), "910.0 -80\n"));
        QVERIFY(writeFile(path("empty.dat"), {}));
    }

    void aMaskWorksTheEventsOutFromTheRecording()
    {
        const Run run = report({"events", path("carrier.dat"), "--mask", path("flat.mask")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, QByteArray(EventsCsvHeader) + CarrierEvents);

        // With K and M of 1 the alarm begins at pass 3 itself, 30 s earlier than by default. Only
        // passes 7 to 10 follow the carrier, one fewer than the C of 5, so no end is reported. The
        // options are given both as "--mask-k=1" and as two words.
        const Run longer = report({"events", path("carrier.dat"), "--mask", path("flat.mask"), "--mask-c",
                                   "5", "--mask-k=1", "--mask-m", "1", "--mask-h", "0"});
        QCOMPARE(longer.exitCode, 0);
        QCOMPARE(longer.out, QByteArray(EventsCsvHeader)
                                 + "alarm-begin,2009-10-30T15:50:19Z,+01:00,Grp3,910.0,-60,-80,3,3,,\r\n");
    }

    void theEventsFileAsCsv()
    {
        // Without --mask the events come from the file beside the recording, named after it:
        // carrier.dat has carrier.events.jsonl. The event has no time, so its time columns stay
        // empty, and the damaged second line costs a warning but not the run.
        QVERIFY(writeFile(
            path("carrier.events.jsonl"),
            "{\"kind\":\"alarm-begin\",\"group\":\"Grp3\",\"mhz\":910.0,\"dbm\":-60,\"mask_dbm\":-80,"
            "\"first_pass\":3,\"last_pass\":4}\n"
            "damaged\n"));
        const Run run = report({"events", path("carrier.dat")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray(EventsCsvHeader) + "alarm-begin,,,Grp3,910.0,-60,-80,3,4,,\r\n");
        QCOMPARE(run.err, QByteArray("spectrumscope-report: warning: ") + path("carrier.dat").toUtf8()
                              + ": carrier.events.jsonl:2: not a JSON object, skipped\n");

        // quiet.dat has no such file. That is no failure: the header is still printed, the exit
        // code is 0 and the reason goes to the error output.
        const Run none = report({"events", path("quiet.dat")});
        QCOMPARE(none.exitCode, 0);
        QCOMPARE(none.out, QByteArray(EventsCsvHeader));
        QVERIFY2(none.err.contains("there is no events file quiet.events.jsonl beside the recording"),
                 none.err);
    }

    void aMaskFromARecordingWithoutTheCarrierFindsIt()
    {
        const QString mask = path("made.mask");
        const Run made = report({"mask", path("quiet.dat"), "-o", mask});
        QCOMPARE(made.exitCode, 0);
        const MaskFileResult read = readLimitMaskFile(mask);
        QVERIFY2(read.mask, qPrintable(read.error.text()));
        // The 90th percentile of the noise is -88 dBm, as two of the ten passes reach it, and the
        // margin of 6 makes -82.
        QCOMPARE(read.mask->stepLevel(CarrierStep), std::optional(-82.0));
        QVERIFY(readFile(mask).contains("# Made by spectrumscope-report from quiet.dat:\n# per step the 90th "
                                        "percentile of the last levels of 10 passes, plus 6 dB.\n"));

        // An events file for carrier.dat may still lie in the directory from the test before. The
        // times and the mask level of -82 show that the events are worked out with the mask and
        // not read from there.
        const Run events = report({"events", path("carrier.dat"), "--mask", mask});
        QCOMPARE(events.exitCode, 0);
        QCOMPARE(events.out, QByteArray(EventsCsvHeader)
                                 + "alarm-begin,2009-10-30T15:50:49Z,+01:00,Grp3,910.0,-60,-82,3,4,,\r\n"
                                   "alarm-end,2009-10-30T15:53:19Z,+01:00,Grp3,910.0,-60,-82,3,6,120,\r\n");
        QCOMPARE(report({"events", path("quiet.dat"), "--mask", mask}).out, QByteArray(EventsCsvHeader));

        // Without -o the mask goes to the standard output. A margin of 0 leaves the strongest
        // level, -88, as it is.
        const Run strongest = report({"mask", path("quiet.dat"), "--statistic", "max", "--margin", "0"});
        QCOMPARE(strongest.exitCode, 0);
        QVERIFY(strongest.out.contains("\n910 -88\n"));
        const Run nothing = report({"mask", path("empty.dat")});
        // A recording with nothing measured gives 3, unlike the 2 of a refused mask or option.
        QCOMPARE(nothing.exitCode, 3);
        QVERIFY2(nothing.err.contains("no step of " + path("empty.dat").toUtf8()
                                      + " was measured, so no mask can be made"),
                 nothing.err);
    }

    void badMasksAreRefusedWithTheirLine_data()
    {
        QTest::addColumn<QByteArray>("mask");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("error");  // %1 the mask's path
        QTest::newRow("a frequency outside the band")
            << QByteArray("910.0 -90\n999 -90\n") << QStringList{}
            << "%1:2: the frequency 999 MHz lies outside the band, 895.8 to 934.0 MHz";
        QTest::newRow("K above M") << QByteArray("K 4\n910 -90\n") << QStringList{}
                                   << "%1:1: K (4) is more than M (3): no alarm could begin";
        QTest::newRow("not a line of a mask")
            << QByteArray("910 -90 dBm\n") << QStringList{}
            << "%1:1: \"910 -90 dBm\" is no point (MHZ DBM), no group level "
               "(group NAME DBM) and no key of the rule (K, M, C or H and its value)";
        // K comes from the command line, so the message names the options instead of a line of the
        // file. M is left at its default of 3.
        QTest::newRow("K above M from the command line")
            << QByteArray("910 -90\n") << QStringList{"--mask-k", "4"}
            << "%1 with the --mask options given: K (4) is more than M (3): no alarm could begin";
    }

    void badMasksAreRefusedWithTheirLine()
    {
        QFETCH(QByteArray, mask);
        QFETCH(QStringList, options);
        QFETCH(QString, error);
        const QString maskPath = path("bad.mask");
        QVERIFY(writeFile(maskPath, mask));
        // No other test writes this file, so if it exists afterwards, the tool opened its output
        // before it had judged the mask.
        const QString output = path("out.csv");
        const Run run =
            report(QStringList{"events", path("carrier.dat"), "--mask", maskPath, "-o", output} + options);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(QString::fromUtf8(run.err),
                 QStringLiteral("spectrumscope-report: ") + error.arg(maskPath) + '\n');
        QVERIFY(!QFile::exists(output));
    }

    // Neither x.dat nor the mask "m" is ever created, so the options have to be judged before any
    // file is opened.
    void badOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("a key without the mask")
            << QStringList{"events", "x.dat", "--mask-k", "1"}
            << "--mask-k, --mask-m, --mask-c and --mask-h need --mask FILE";
        // The -1 has to be taken as the value of --mask-c and not as an option of its own.
        QTest::newRow("a negative C") << QStringList{"events", "x.dat", "--mask", "m", "--mask-c", "-1"}
                                      << "--mask-c \"-1\": C must be a whole number from 1 to 1000000";
        QTest::newRow("H in words") << QStringList{"events", "x.dat", "--mask", "m", "--mask-h", "loud"}
                                    << "--mask-h \"loud\": H must be from 0 to 200 dB";
        QTest::newRow("a mask for another command")
            << QStringList{"csv", "x.dat", "--mask", "m"} << "option --mask is not for csv";
        QTest::newRow("no such statistic") << QStringList{"mask", "x.dat", "--statistic", "p50"}
                                           << "--statistic \"p50\" is neither p90 nor max";
        QTest::newRow("a margin too wide") << QStringList{"mask", "x.dat", "--margin", "150"}
                                           << "--margin \"150\" is no level difference from -100 to 100 dB";
    }

    void badOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const Run run = report(arguments);
        QCOMPARE(run.exitCode, 2);
        // Only a part of the error output is compared, so it may hold more than this message.
        QVERIFY2(run.err.contains(error.toUtf8()), run.err.constData());
    }
};

QTEST_GUILESS_MAIN(ReportEventsTest)
#include "ReportEventsTest.moc"
