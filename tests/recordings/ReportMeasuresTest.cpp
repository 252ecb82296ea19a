/*
 * Checks the peaks and power commands of the report tool at two levels. parseReportArguments is
 * called directly to see how options are read or refused, and the built tool is run as a child
 * process to compare its printed figures and exit codes. The figures come from a small made
 * recording, surveyFixture, whose levels are simple enough to work out by hand. initTestCase
 * writes it whole, with a torn end and empty, and the tests that run the tool read these files.
 */
#include "RecordingFixture.h"

#include "ReportOptions.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace RecordingFixture;

namespace {

// Stays at -1 when the tool did not end by itself, a value no row expects, so a crash or a timeout
// fails the comparison of exit codes.
struct Run {
    int exitCode = -1;
    QByteArray out, err;
};

Run report(const QStringList &arguments)
{
    // Starts the tool with the test's environment apart from the locale. REPORT_TOOL_PATH must be
    // defined by the build as a string literal, since QStringLiteral accepts nothing else.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));  // no decimal commas
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(REPORT_TOOL_PATH), arguments);
    Run run;
    // After 60 s without an end the result is given up, and the QProcess kills the child when it
    // is destroyed. A crash counts as no result too, because its exit code means nothing.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Three passes over a floor of -90 dBm: a carrier at 906.4 MHz at -80 dBm in the last, one at
// 921.6 MHz that reached -70 dBm in the second pass only (so the peak field holds it), and a
// reading of -75 dBm at 915.0 MHz in the first that the peaks were reset after.
QList<ScanRecord> surveyFixture()
{
    QList<ScanRecord> records;
    for (int n = 1; n <= 3; ++n) {
        ScanRecord record = pass(n, timeAfter(60 * n), 90);
        // Copied while all levels are still at the floor, so what is raised below in the last
        // levels reaches the peaks only where it is set there as well. The average levels are left
        // as pass() makes them.
        record.PeakLevels = record.LastLevels;
        records << record;
    }
    // Levels are stored as dB below 0 dBm, so 75 stands for -75 dBm. The index is the step of 0.2
    // MHz from 895.8 MHz: 96 gives 915.0, 129 gives 921.6 and 53 gives 906.4 MHz. The peak at step
    // 96 is left at the floor.
    records[0].LastLevels[96] = 75;
    records[1].LastLevels[129] = 70;
    records[2].LastLevels[53] = 80;
    records[1].PeakLevels[129] = records[2].PeakLevels[129] = 70;
    records[2].PeakLevels[53] = 80;
    return records;
}

}  // namespace

// spectrumscope-report peaks and power: their options, and the figures they print, hand-computed.
class ReportMeasuresTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(writeFile(path("survey.dat"), encode(surveyFixture())));
        QVERIFY(writeFile(path("damaged.dat"), encode(surveyFixture()) + "torn"));
        QVERIFY(writeFile(path("empty.dat"), {}));
    }

    // Values may follow an option as the next argument or after an equals sign, and both forms are
    // mixed here. What is not given falls back to the defaults, and an absent --pass stays empty
    // instead of naming a pass.
    void parsesOptions()
    {
        const auto peaks = parseReportArguments(
            {"peaks", "x.dat", "--pass", "12", "--trace", "peak", "--above-floor=6.5", "--prominence", "2"});
        QVERIFY2(peaks.options, qPrintable(peaks.error));
        QCOMPARE(peaks.options->command, ReportOptions::Command::Peaks);
        QCOMPARE(peaks.options->pass, std::optional<qint64>(12));
        QCOMPARE(peaks.options->level, LevelField::Peak);
        QCOMPARE(peaks.options->peaks.aboveFloorDb, 6.5);
        QCOMPARE(peaks.options->peaks.prominenceDb, 2.0);
        QCOMPARE(peaks.options->peaks.count, PeakTableRows);
        const auto defaults = parseReportArguments({"peaks", "x.dat"});
        QVERIFY(defaults.options && !defaults.options->pass);
        QCOMPARE(defaults.options->peaks.aboveFloorDb, DefaultPeakAboveFloorDb);
        QCOMPARE(defaults.options->level, LevelField::Last);

        const auto group = parseReportArguments({"power", "x.dat", "--group", "grp3"});
        QVERIFY2(group.options, qPrintable(group.error));
        // The name is matched without regard to capitals and spaces, and the options then carry
        // its proper form. Grp 3 has index 4 in the list of groups, so the number in a name is not
        // its index.
        QCOMPARE(group.options->powerGroup, QStringLiteral("Grp 3"));
        QCOMPARE(group.options->powerSteps, groupSteps(4));
        const auto span =
            parseReportArguments({"power", "x.dat", "--from", "906.3", "--to=907", "--trace", "average"});
        QVERIFY2(span.options, qPrintable(span.error));
        QVERIFY(span.options->powerGroup.isEmpty());
        // The span is narrowed to the steps inside it: 906.3 lies between two steps, so it begins
        // at step 53 (906.4 MHz), and 907.0 MHz is step 56 itself. The outer parentheses keep the
        // comma in the braces from splitting the macro's arguments.
        QCOMPARE(span.options->powerSteps, (StepRange{53, 56}));
        QCOMPARE(span.options->level, LevelField::Average);
    }

    // Each row holds one mistake, and the expected text is the part of the message that tells it
    // from the others. --from is a frequency for power and a time for waterfall, so the command
    // must be known before its value is read. "inf" can be read as a number but is refused as a
    // prominence.
    void refusesBadOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("pass 0") << QStringList{"peaks", "x.dat", "--pass", "0"} << "no pass number";
        QTest::newRow("pass not a number")
            << QStringList{"power", "x.dat", "--group", "Grp1", "--pass", "last"} << "no pass number";
        QTest::newRow("unknown trace")
            << QStringList{"peaks", "x.dat", "--trace", "min"} << "none of last, peak";
        QTest::newRow("negative threshold")
            << QStringList{"peaks", "x.dat", "--above-floor", "-3"} << "no number of dB";
        QTest::newRow("prominence not a number")
            << QStringList{"peaks", "x.dat", "--prominence", "inf"} << "no number of dB";
        QTest::newRow("power of nothing") << QStringList{"power", "x.dat"} << "either --group";
        QTest::newRow("a group and a span")
            << QStringList{"power", "x.dat", "--group", "Grp1", "--from", "902.2", "--to", "905"}
            << "either --group";
        QTest::newRow("a span without its end")
            << QStringList{"power", "x.dat", "--from", "902.2"} << "both --from";
        QTest::newRow("a span backwards")
            << QStringList{"power", "x.dat", "--from", "910", "--to", "905"} << "below --from";
        QTest::newRow("a span between steps")
            << QStringList{"power", "x.dat", "--from", "906.3", "--to", "906.35"} << "no step lies";
        QTest::newRow("below the band")
            << QStringList{"power", "x.dat", "--from", "800", "--to", "905"} << "no frequency from 895.8";
        QTest::newRow("a frequency as a time")
            << QStringList{"waterfall", "x.dat", "-o", "w.png", "--from", "906.4"} << "no time";
        QTest::newRow("unknown group")
            << QStringList{"power", "x.dat", "--group", "Grp 9"} << "no channel group";
        QTest::newRow("group of peaks")
            << QStringList{"peaks", "x.dat", "--group", "Grp1"} << "not for peaks";
        QTest::newRow("pass of csv") << QStringList{"csv", "x.dat", "--pass", "1"} << "not for csv";
    }

    void refusesBadOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const ParsedArguments parsed = parseReportArguments(arguments);
        QVERIFY(!parsed.options);
        QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
    }

    // Passes lie a minute apart from 16:49:49, and without --pass the last one, 16:51:49, is
    // measured. Its carrier stands 10 dB above the floor, so a threshold of 10.5 dB leaves the
    // header alone. A group spans 3.0 MHz, which is 16 steps with both ends counted.
    void printsTheFigures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("output");
        const QByteArray peaksHeader = "mhz,dbm,group,time\r\n";
        const QByteArray powerHeader =
            "channel,low_mhz,high_mhz,pass,time,trace,steps,power_dbm,floor_dbm\r\n";
        QTest::newRow("peaks of the last pass")
            << QStringList{"peaks"} << peaksHeader + "906.4,-80,Grp 2,2009-10-30T16:51:49\r\n";
        QTest::newRow("peaks of the first pass")
            << QStringList{"peaks", "--pass", "1"} << peaksHeader + "915.0,-75,Grp 5,2009-10-30T16:49:49\r\n";
        QTest::newRow("a peak below the floor threshold")
            << QStringList{"peaks", "--above-floor", "10.5"} << peaksHeader;
        // The peak trace's 921.6 MHz was reached in the second pass.
        QTest::newRow("peaks of the peak trace")
            << QStringList{"peaks", "--trace", "peak"}
            << peaksHeader + "921.6,-70,Grp 7,2009-10-30T16:50:49\r\n906.4,-80,Grp 2,2009-10-30T16:51:49\r\n";
        QTest::newRow("peaks of the average trace")
            << QStringList{"peaks", "--trace", "average"} << peaksHeader;
        // 10 log10(1e-8 + 15 * 1e-9 mW)
        QTest::newRow("power of a group")
            << QStringList{"power", "--group", "Grp 2"}
            << powerHeader + "Grp 2,905.4,908.4,3,2009-10-30T16:51:49,last,16,-76.0,-90\r\n";
        // 10 log10(1e-8 + 2 * 1e-9 mW)
        QTest::newRow("power of a span")
            << QStringList{"power", "--from", "906.4", "--to", "906.8"}
            << powerHeader + "span,906.4,906.8,3,2009-10-30T16:51:49,last,3,-79.2,-90\r\n";
        // 10 log10(10^-7 + 15 * 1e-9 mW)
        QTest::newRow("power of the peak trace")
            << QStringList{"power", "--group", "grp7", "--trace", "peak", "--pass", "2"}
            << powerHeader + "Grp 7,921.4,924.4,2,2009-10-30T16:50:49,peak,16,-69.4,-90\r\n";
        // No step of this group was measured, so the count is 0 and both level columns stay blank
        // instead of holding a number that could be taken for a reading.
        QTest::newRow("power outside the limits")
            << QStringList{"power", "--group", "Hi2"}
            << powerHeader + "Hi 2,931.0,934.0,3,2009-10-30T16:51:49,last,0,,\r\n";
    }

    void printsTheFigures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, output);
        // The file goes right after the command and before the options, as the rows leave it out.
        arguments.insert(1, path("survey.dat"));
        const Run run = report(arguments);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        QCOMPARE(run.out, output);
        // And through a file renamed into place.
        const QString out = path("out.csv");
        // out.csv remains from one row to the next, so later rows also show that an older output
        // is replaced.
        QCOMPARE(report(arguments + QStringList{"-o", out}).exitCode, 0);
        QCOMPARE(readFile(out), output);
    }

    void exitCodes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("a pass the recording does not hold")
            << QStringList{"peaks", path("survey.dat"), "--pass", "4"} << 2 << "holds passes 1 to 3";
        QTest::newRow("a recording without a pass")
            << QStringList{"power", path("empty.dat"), "--group", "Grp1"} << 1 << "holds no whole pass";
        QTest::newRow("a damaged tail warns")
            << QStringList{"peaks", path("damaged.dat")} << 0 << "4 bytes past the last whole record";
        QTest::newRow("no recording") << QStringList{"peaks", path("none.dat")} << 1 << "none.dat";
    }

    // Code 2 stands for a request the recording cannot meet, 1 for a recording that cannot be
    // used, and 0 also for a damaged end, which only warns: "torn" is the 4 bytes of the message.
    // The output file must exist after success alone, so it is removed for the next row.
    void exitCodes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Run run = report(arguments + QStringList{"-o", path("result.csv")});
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
        QCOMPARE(QFile::exists(path("result.csv")), exitCode == 0);
        QFile::remove(path("result.csv"));
    }
};

QTEST_GUILESS_MAIN(ReportMeasuresTest)
#include "ReportMeasuresTest.moc"
