#include "RecordingFixture.h"
#include "WaitUntil.h"

#include "ReportOptions.h"
#include "recordings/ReportText.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace RecordingFixture;

class ReportToolTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    struct Run {
        int exitCode = -1;
        QByteArray out, err;
    };

    Run report(const QStringList &arguments, const QString &standardOutputFile = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));  // the tool picks its platform itself
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        process.setProcessEnvironment(environment);
        if (!standardOutputFile.isEmpty())
            process.setStandardOutputFile(standardOutputFile);
        process.start(QStringLiteral(REPORT_TOOL_PATH), arguments);
        Run run;
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return run;
        run.exitCode = process.exitCode();
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }

    QStringList filesIn(const QString &directory) const
    {
        return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase()
    {
        QList<ScanRecord> records;
        for (int n = 1; n <= 30; ++n)
            records << pass(n, timeAfter(n * 30), uint8_t(80 + n % 20));
        QVERIFY(writeFile(path("scan.dat"), encode(records)));
        QVERIFY(writeFile(path("damaged.dat"), encode(records.mid(0, 2)) + "partial"));
        QVERIFY(writeFile(path("empty.dat"), {}));
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
        QCOMPARE(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
        QVERIFY(writeFile(path("plainfile"), "x"));
    }

    void parsesArguments_data()
    {
        using C = ReportOptions::Command;
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");

        QTest::newRow("help") << QStringList{"--help"} << int(C::Help) << ""
                              << "";
        QTest::newRow("help of a command") << QStringList{"csv", "x.dat", "-h"} << int(C::Help) << ""
                                           << "";
        QTest::newRow("csv to standard output") << QStringList{"csv", "x.dat"} << int(C::Csv) << "x.dat"
                                                << "";
        QTest::newRow("csv with -o") << QStringList{"csv", "-o", "out.csv", "x.dat"} << int(C::Csv) << "x.dat"
                                     << "out.csv";
        QTest::newRow("--output=") << QStringList{"rtl-power", "x.dat", "--output=o.txt"} << int(C::RtlPower)
                                   << "x.dat"
                                   << "o.txt";
        QTest::newRow("- is standard output")
            << QStringList{"csv", "x.dat", "-o", "-"} << int(C::Csv) << "x.dat"
            << "";
        QTest::newRow("file after --") << QStringList{"csv", "--", "-odd.dat"} << int(C::Csv) << "-odd.dat"
                                       << "";
        QTest::newRow("waterfall") << QStringList{"waterfall", "x.dat", "-o", "w.png", "--level", "peak"}
                                   << int(C::Waterfall) << "x.dat"
                                   << "w.png";
        QTest::newRow("occupancy") << QStringList{"occupancy", "x.dat", "--threshold", "-85.5", "--csv"}
                                   << int(C::Occupancy) << "x.dat"
                                   << "";
    }

    void parsesArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, command);
        QFETCH(QString, input);
        QFETCH(QString, output);
        const ParsedArguments parsed = parseReportArguments(arguments);
        QVERIFY2(parsed.options, qPrintable(parsed.error));
        QCOMPARE(int(parsed.options->command), command);
        if (parsed.options->command != ReportOptions::Command::Help) {
            QCOMPARE(parsed.options->input, input);
            QCOMPARE(parsed.options->output, output);
        }
    }

    void parsesCommandOptions()
    {
        const auto waterfall =
            parseReportArguments({"waterfall", "x.dat", "-o", "w.png", "--from", "2009-10-30",
                                  "--to=2009-10-30T17:05", "--level", "average"});
        QVERIFY(waterfall.options);
        QCOMPARE(waterfall.options->level, LevelField::Average);
        QVERIFY(waterfall.options->from == (WallClock{2009, 10, 30, 0, 0, 0}));
        QVERIFY(waterfall.options->to == (WallClock{2009, 10, 30, 17, 5, 0}));

        const auto occupancy = parseReportArguments({"occupancy", "x.dat", "--threshold=-85.5", "--csv"});
        QVERIFY(occupancy.options);
        QCOMPARE(occupancy.options->thresholdDbm, -85.5);
        QVERIFY(occupancy.options->occupancyCsv);
        QCOMPARE(parseReportArguments({"occupancy", "x.dat"}).options->thresholdDbm, -90.0);
    }

    void refusesBadArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing") << QStringList{} << "no command";
        QTest::newRow("unknown command") << QStringList{"pdf", "x.dat"} << "unknown command \"pdf\"";
        QTest::newRow("no file") << QStringList{"csv"} << "needs a recording FILE";
        QTest::newRow("two files") << QStringList{"csv", "a.dat", "b.dat"} << "unexpected argument \"b.dat\"";
        QTest::newRow("unknown option")
            << QStringList{"csv", "x.dat", "--fast"} << "unknown option \"--fast\"";
        QTest::newRow("option of another command") << QStringList{"csv", "x.dat", "--csv"} << "not for csv";
        QTest::newRow("missing value") << QStringList{"csv", "x.dat", "-o"} << "needs a value";
        QTest::newRow("empty output") << QStringList{"csv", "x.dat", "--output="} << "needs a file name";
        QTest::newRow("value on a switch")
            << QStringList{"occupancy", "x.dat", "--csv=1"} << "takes no value";
        QTest::newRow("waterfall without -o") << QStringList{"waterfall", "x.dat"} << "needs -o";
        QTest::newRow("bad level") << QStringList{"waterfall", "x.dat", "-o", "w.png", "--level", "max"}
                                   << "none of last, peak, average";
        QTest::newRow("bad time") << QStringList{"waterfall", "x.dat", "-o", "w.png", "--from", "yesterday"}
                                  << "no time";
        QTest::newRow("no such day") << QStringList{"waterfall", "x.dat", "-o", "w.png", "--to", "2009-02-29"}
                                     << "no time";
        QTest::newRow("range backwards")
            << QStringList{"waterfall", "x.dat", "-o", "w.png", "--from", "2009-10-31", "--to", "2009-10-30"}
            << "before --from";
        QTest::newRow("threshold with a comma")
            << QStringList{"occupancy", "x.dat", "--threshold", "-90,5"} << "no level";
        QTest::newRow("threshold not a number")
            << QStringList{"occupancy", "x.dat", "--threshold", "nan"} << "no level";
        QTest::newRow("threshold above 0 dBm")
            << QStringList{"occupancy", "x.dat", "--threshold", "10"} << "no level";
        QTest::newRow("empty file name") << QStringList{"csv", ""} << "FILE is empty";
    }

    void refusesBadArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const ParsedArguments parsed = parseReportArguments(arguments);
        QVERIFY(!parsed.options);
        QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
    }

    void parsesTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("endOfRange");
        QTest::addColumn<QString>("expected");  // ISO, empty when refused
        QTest::newRow("date from") << "2009-10-30" << false << "2009-10-30T00:00:00";
        QTest::newRow("date to") << "2009-10-30" << true << "2009-10-30T23:59:59";
        QTest::newRow("minutes") << "2009-10-30T16:48" << true << "2009-10-30T16:48:00";
        QTest::newRow("seconds, space") << "2009-10-30 16:48:49" << false << "2009-10-30T16:48:49";
        QTest::newRow("hour 24") << "2009-10-30T24:00" << false << "";
        QTest::newRow("single digits") << "2009-1-3" << false << "";
        QTest::newRow("recording's own form") << "10-30-2009  16:48:49" << false << "";
        QTest::newRow("offset") << "2009-10-30T16:48:49Z" << false << "";
    }

    void parsesTimes()
    {
        QFETCH(QString, text);
        QFETCH(bool, endOfRange);
        QFETCH(QString, expected);
        const auto clock = parseTimeArgument(text, endOfRange);
        QCOMPARE(clock ? QString::fromLatin1(isoWallClock(*clock)) : QString(), expected);
    }

    void progressBar_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << qint64(0) << qint64(200) << "[          ]   0%";
        QTest::newRow("half") << qint64(100) << qint64(200) << "[#####     ]  50%";
        QTest::newRow("done") << qint64(200) << qint64(200) << "[##########] 100%";
        QTest::newRow("past the end") << qint64(300) << qint64(200) << "[##########] 100%";
        QTest::newRow("nothing to do") << qint64(0) << qint64(0) << "[##########] 100%";
    }

    void progressBar()
    {
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(QString, text);
        QCOMPARE(progressBarText(done, total, 10), text);
    }

    void exitCodes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString scan = path("scan.dat");
        QTest::newRow("done") << QStringList{"csv", scan} << 0 << "";
        QTest::newRow("help") << QStringList{"--help"} << 0 << "";
        QTest::newRow("no arguments") << QStringList{} << 2 << "no command";
        QTest::newRow("bad option") << QStringList{"csv", scan, "--bogus"} << 2 << "unknown option";
        QTest::newRow("missing file") << QStringList{"csv", path("nothing.dat")} << 1 << "no such file";
        QTest::newRow("directory") << QStringList{"rtl-power", path("folder")} << 1 << "is a directory";
        QTest::newRow("FIFO") << QStringList{"occupancy", path("fifo")} << 1 << "not a regular file";
        QTest::newRow("device") << QStringList{"csv", "/dev/zero"} << 1 << "not a regular file";
        QTest::newRow("damaged tail warns")
            << QStringList{"csv", path("damaged.dat")} << 0 << "7 bytes past the last whole record";
        QTest::newRow("output over the recording")
            << QStringList{"csv", scan, "-o", scan} << 2 << "would replace the recording";
        QTest::newRow("output in a missing directory")
            << QStringList{"csv", scan, "-o", path("no/such/dir/out.csv")} << 3 << "out.csv";
        QTest::newRow("output below a file")
            << QStringList{"waterfall", scan, "-o", path("plainfile/w.png")} << 3 << "w.png";
        QTest::newRow("output is a directory")
            << QStringList{"occupancy", scan, "-o", path("folder")} << 3 << "folder";
    }

    void exitCodes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const QStringList before = filesIn(m_dir.path());
        const QByteArray recording = readFile(path("scan.dat"));
        const Run run = report(arguments);
        QCOMPARE(run.exitCode, exitCode);
        if (message.isEmpty())
            QVERIFY2(run.err.isEmpty(), run.err.constData());
        else
            QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
        if (exitCode != 0)
            QCOMPARE(filesIn(m_dir.path()), before);
        QCOMPARE(readFile(path("scan.dat")), recording);
        QVERIFY(filesIn(path("folder")).isEmpty());
    }

    void writesOutputsThroughAFileRenamedIntoPlace_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("starts");
        QTest::newRow("csv") << QStringList{"csv"} << QByteArray("pass,time,mhz,state,");
        QTest::newRow("rtl-power") << QStringList{"rtl-power"}
                                   << QByteArray("2009-10-30, 16:49:19, 902200000, ");
        QTest::newRow("occupancy table")
            << QStringList{"occupancy"} << QByteArray("Occupancy from the last levels of 30 passes");
        QTest::newRow("occupancy csv")
            << QStringList{"occupancy", "--csv", "--threshold", "-85"} << QByteArray("kind,channel,");
    }

    void writesOutputsThroughAFileRenamedIntoPlace()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, starts);
        const Run toStandardOutput = report(arguments + QStringList{path("scan.dat")});
        QCOMPARE(toStandardOutput.exitCode, 0);
        QVERIFY(toStandardOutput.out.startsWith(starts));
        QVERIFY(!toStandardOutput.out.contains("902,2"));

        QTemporaryDir outputs;
        const QString file = outputs.filePath(QStringLiteral("out.txt"));
        const Run toFile = report(arguments + QStringList{path("scan.dat"), "-o", file});
        QCOMPARE(toFile.exitCode, 0);
        QVERIFY(toFile.out.isEmpty());
        QCOMPARE(readFile(file), toStandardOutput.out);
        QCOMPARE(filesIn(outputs.path()), QStringList{"out.txt"});
    }

    void waterfallNeedsNoDisplay()
    {
        QTemporaryDir outputs;
        const QString file = outputs.filePath(QStringLiteral("w.png"));
        const Run run = report(
            {"waterfall", path("scan.dat"), "-o", file, "--from", "2009-10-30T16:50", "--level", "peak"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        QImage image;
        QVERIFY(image.load(file, "PNG"));
        QVERIFY(image.width() > 768);
        QCOMPARE(filesIn(outputs.path()), QStringList{"w.png"});
    }

    void emptyRecordingGivesHeaderOnlyOutput_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("csv") << QStringList{
            "csv"} << QByteArray("pass,time,mhz,state,last_dbm,peak_dbm,average_dbm,attenuation\r\n");
        QTest::newRow("rtl-power") << QStringList{"rtl-power"} << QByteArray();
        QTest::newRow("occupancy csv")
            << QStringList{"occupancy", "--csv"}
            << QByteArray("kind,channel,low_mhz,high_mhz,passes_measured,threshold_dbm,"
                          "percent_at_or_above,max_dbm,median_dbm,p90_dbm,strongest_time\r\n");
    }

    void emptyRecordingGivesHeaderOnlyOutput()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, output);
        const Run run = report(arguments + QStringList{path("empty.dat")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, output);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
    }

    void emptyRecordingGivesAnEmptyWaterfall()
    {
        QTemporaryDir outputs;
        const Run run = report({"waterfall", path("empty.dat"), "-o", outputs.filePath("w.png")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.err.contains("no passes to draw"));
        QVERIFY(!QImage(outputs.filePath("w.png")).isNull());
    }

    void outputToAFifoWritesIntoIt()
    {
        QTemporaryDir outputs;
        const QByteArray fifo = QFile::encodeName(outputs.filePath(QStringLiteral("pipe")));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        // Held open for reading, so the report's writing end opens at once.
        const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        const Run run = report({"occupancy", path("scan.dat"), "--csv", "-o", QFile::decodeName(fifo)});
        QByteArray received(1 << 16, '\0');
        const ssize_t got = ::read(reader, received.data(), size_t(received.size()));
        ::close(reader);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(got > 0);
        QVERIFY(received.startsWith("kind,channel,"));
        struct stat status {};
        QCOMPARE(::stat(fifo.constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
        QCOMPARE(filesIn(outputs.path()), QStringList{"pipe"});
    }

    void fullStandardOutputIsOutputNotWritten()
    {
        const Run run = report({"csv", path("scan.dat")}, QStringLiteral("/dev/full"));
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.err.contains("standard output"), run.err.constData());
    }

    void interruptedReportLeavesNoFile()
    {
        QTemporaryDir outputs;
        // Seconds of reading, and no disk space: a sparse file of zero bytes.
        const QString recording = outputs.filePath(QStringLiteral("long.dat"));
        QVERIFY(writeFile(recording, {}));
        QVERIFY(QFile::resize(recording, qint64(4) << 30));

        QProcess process;
        process.start(QStringLiteral(REPORT_TOOL_PATH),
                      {"occupancy", recording, "-o", outputs.filePath(QStringLiteral("occupancy.txt"))});
        QVERIFY(process.waitForStarted());
        const qint64 pid = process.processId();
        QVERIFY(pid > 0);
        // The report is under way once it holds the recording open.
        auto readingRecording = [&] {
            const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
            for (const QFileInfo &fd :
                 fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
                if (fd.symLinkTarget() == QFileInfo(recording).canonicalFilePath())
                    return true;
            return false;
        };
        QVERIFY(waitUntil([&] { return readingRecording(); }, 20000));
        ::kill(pid_t(pid), SIGTERM);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 3);
        QVERIFY(process.readAllStandardError().contains("interrupted"));
        QCOMPARE(filesIn(outputs.path()), QStringList{"long.dat"});
    }

    void unwritableOutputReplacesNothing()
    {
        if (::geteuid() == 0)
            QSKIP("root writes into read-only directories");
        QTemporaryDir outputs;
        const QString file = outputs.filePath(QStringLiteral("old.csv"));
        QVERIFY(writeFile(file, "previous export"));
        QFile::setPermissions(outputs.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const Run run = report({"csv", path("scan.dat"), "-o", file});
        QFile::setPermissions(outputs.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(run.exitCode, 3);
        QCOMPARE(readFile(file), QByteArray("previous export"));
        QCOMPARE(filesIn(outputs.path()), QStringList{"old.csv"});
    }
};

QTEST_GUILESS_MAIN(ReportToolTest)
#include "ReportToolTest.moc"
