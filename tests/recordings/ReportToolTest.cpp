/*
 * Tests the report tool from its argument parser to the behaviour of the finished program. The
 * parser, the time reader and the progress bar are called directly; the rest runs the built tool,
 * through QProcess where its output matters and through ReportChild where a signal must reach it
 * in a known state. initTestCase writes the recordings that the tests read, and they must leave
 * scan.dat as it is. Tests that look for leftovers work in a directory of their own, because they
 * compare its whole listing. The exit codes checked are part of what the tool promises to scripts.
 */
#include "DiskFaults.h"
#include "RecordingFixture.h"

#include "ReportOptions.h"
#include "alarms/EventsReport.h"
#include "alarms/MaskFile.h"
#include "recordings/RecordingMeta.h"
#include "recordings/ReportText.h"
#include "recordings/SidecarFiles.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace RecordingFixture;

namespace {

// How long a report may take to end after a termination signal: it promises
// a second, the rest is room for a loaded machine.
constexpr int SignalDeadlineMs = 3000;
// Only bounds the wait for the tool to reach the state a test needs. Waiting stops as soon as the
// state is there, so a generous value costs time only when the test fails.
constexpr int StartDeadlineMs = 20000;

// Where the tool's output goes when the signal arrives. Opening a FIFO without a reader blocks,
// writing into a full pipe blocks, and a regular file does neither, so the signal meets the tool
// at work.
enum class Output { FifoWithoutReader, FullPipe, RegularFile };
// What the test must see the tool doing before it sends the signal: reading, held in an open, or
// held in a write to standard output.
enum class Waiting { Running, InOpen, InWriteToStandardOutput };

// Writes into the pipe until it takes no more.
bool fillPipe(int fd)
{
    // The flags are kept to be put back at the end. Without O_NONBLOCK the write that finds the
    // pipe full would wait for a reader and hang the test.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return false;
    // Linux takes a write of up to 4096 bytes into a pipe whole or not at all, so the loop ends
    // with a pipe that has no room left for a block of this size.
    const QByteArray block(4096, 'x');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    // errno is read before the next fcntl, which could change it. EAGAIN is the one reason to stop
    // that means "full"; another error makes the function return false.
    const bool full = errno == EAGAIN;
    // O_NONBLOCK belongs to the open pipe and not to the descriptor, so the child would share it.
    // Left set, the tool's write would fail at once instead of waiting, and the test would not see
    // the state it is about.
    return ::fcntl(fd, F_SETFL, flags) == 0 && full;
}

// The report tool as a child of the test: standard output into a given
// descriptor (or /dev/null), standard error into a file.
class ReportChild {
public:
    // Uses posix_spawn and not QProcess because the test needs to hand over a pipe it has filled
    // itself. A failure to start is not thrown but told by started().
    ReportChild(const QStringList &arguments, int standardOutput, const QString &errorFile)
    {
        QList<QByteArray> argumentBytes{QByteArrayLiteral(REPORT_TOOL_PATH)};
        for (const QString &argument : arguments)
            argumentBytes << QFile::encodeName(argument);
        // The pointers lead into argumentBytes, so that list must live unchanged until posix_spawn
        // has returned. The closing null pointer is what ends the list for the new program.
        std::vector<char *> argv;
        for (QByteArray &argument : argumentBytes)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copy made by dup2 stays open in the new program even when the original is marked
        // close-on-exec. With a negative descriptor the output is thrown away into /dev/null.
        if (standardOutput >= 0)
            posix_spawn_file_actions_adddup2(&actions, standardOutput, STDOUT_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const QByteArray errorPath = QFile::encodeName(errorFile);
        // O_TRUNC empties the file, so a row does not find the message of the row before it.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // posix_spawn returns its error number and does not set errno. The pid is then not to be
        // relied on, so it is put back to -1, on which started() and the destructor depend.
        if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ReportChild()
    {
        // Ends a child that is still running when a check fails and the test returns early, and
        // reaps it so that no zombie stays. A child already reaped is left out, as its pid may
        // belong to another process by then.
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // Must be checked before the other methods are used, since they work with the pid.
    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // The system call the report waits in, as the system shows it.
    bool waitsIn(Waiting waiting) const
    {
        // Linux shows here the number of the system call a process is blocked in, followed by its
        // arguments. A process that is on the processor shows the single word "running", which has
        // fewer than two fields and so counts as not waiting.
        QFile file(QStringLiteral("/proc/%1/syscall").arg(m_pid));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
        if (fields.size() < 2)
            return false;
        // Opening a file goes through openat here. Its path is not compared, so what the tool
        // waits for is given by the test's setup: a FIFO without a reader.
        if (waiting == Waiting::InOpen)
            return fields[0].toLong() == SYS_openat;
        // The first argument of write is the descriptor, shown in hexadecimal. Comparing it with
        // standard output keeps a write to standard error from being taken for the blocked one.
        return fields[0].toLong() == SYS_write && fields[1].toLong(nullptr, 16) == STDOUT_FILENO;
    }

    bool holdsOpen(const QString &path) const
    {
        // Each entry is a link from a descriptor number to the file it has open. The links name
        // real paths, so the path given must be canonical, or a temporary directory behind a link
        // would not match.
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(m_pid));
        // QDir::System is needed for entries whose target is no file on disk, such as pipes.
        for (const QFileInfo &fd : fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget() == path)
                return true;
        return false;
    }

    // Polls until the condition holds, while the report runs.
    bool waitUntil(const std::function<bool()> &condition)
    {
        QDeadlineTimer deadline(StartDeadlineMs);
        while (!deadline.hasExpired()) {
            // Asked before looking whether the report ended.
            if (condition())
                return true;
            // A report that has ended will not reach the state any more, so this fails at once
            // instead of using up the deadline.
            if (ended())
                return false;
            QThread::msleep(2);
        }
        return false;
    }

    // The exit code, when the report exited by itself within the time.
    std::optional<int> exitCodeWithin(int milliseconds)
    {
        QDeadlineTimer deadline(milliseconds);
        while (!ended() && !deadline.hasExpired())
            QThread::msleep(2);
        // Empty both when the time ran out and when the signal itself killed the process. The tool
        // has to catch the signal and exit with a code of its own, and death by the default action
        // must not pass for that.
        if (!m_ended || !WIFEXITED(m_status))
            return std::nullopt;
        return WEXITSTATUS(m_status);
    }

private:
    // Reaps the child without waiting for it. Once waitpid has returned its pid the status is gone
    // from the system, so m_ended remembers it and waitpid is not called again.
    bool ended()
    {
        if (!m_ended && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_ended = true;
        return m_ended;
    }

    // -1 until the child was started, and again when starting failed.
    pid_t m_pid = -1;
    // Holds the raw status of waitpid and means something only once m_ended is true.
    int m_status = 0;
    bool m_ended = false;
};

// Three passes over a floor of -90 dBm: a carrier at 906.4 MHz at -80 dBm in the last, one at
// 921.6 MHz that reached -70 dBm in the second pass only (so the peak field holds it), and a
// reading of -75 dBm at 915.0 MHz in the first that the peaks were reset after.
QList<ScanRecord> surveyFixture()
{
    QList<ScanRecord> records;
    // The passes fall at 16:49:49, 16:50:49 and 16:51:49, which the expected rows of measuresAPass
    // repeat. The namespace has no name, so this copy and the one in ReportMeasuresTest.cpp are
    // separate: a change to one does not reach the other.
    for (int n = 1; n <= 3; ++n) {
        ScanRecord record = pass(n, timeAfter(60 * n), 90);
        // Taken before the carriers are set, so the peak levels begin at the floor.
        record.PeakLevels = record.LastLevels;
        records << record;
    }
    // The index counts steps of 0.2 MHz from 895.8 MHz: 96 * 0.2 = 19.2 gives 915.0 MHz. The
    // number is the level without its minus sign. As the peak levels of this pass are not raised,
    // the reading shows in the last levels only.
    records[0].LastLevels[96] = 75;
    records[1].LastLevels[129] = 70;
    // Raised in the last pass, so this is the one carrier found when no pass is named.
    records[2].LastLevels[53] = 80;
    // The third pass keeps the peak reached in the second, though its last level there is back at
    // the floor. From this the tool must find the earlier pass and print its time.
    records[1].PeakLevels[129] = records[2].PeakLevels[129] = 70;
    records[2].PeakLevels[53] = 80;
    return records;
}

}  // namespace

class ReportToolTest : public QObject {
    Q_OBJECT

private:
    // Shared by the tests, so a file added here shows up in the listings that exitCodes compares
    // before and after each run.
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The exit code stays -1 when the tool crashed or did not end in time, which no row expects.
    struct Run {
        int exitCode = -1;
        QByteArray out, err;
    };

    // Runs the tool to its end and collects what it printed. With a file given for standard output
    // the text goes there and out stays empty; the mode then decides whether the file is emptied
    // or added to.
    Run report(const QStringList &arguments, const QString &standardOutputFile = {},
               QIODevice::OpenMode standardOutputMode = QIODevice::Truncate)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));  // the tool picks its platform itself
        // German writes decimals with a comma, so a figure printed by the rules of the locale
        // would show up as wrong output.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        process.setProcessEnvironment(environment);
        if (!standardOutputFile.isEmpty())
            process.setStandardOutputFile(standardOutputFile, standardOutputMode);
        process.start(QStringLiteral(REPORT_TOOL_PATH), arguments);
        Run run;
        // A tool that is still running after 60 s is killed when the QProcess is destroyed.
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return run;
        run.exitCode = process.exitCode();
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }

    QStringList filesIn(const QString &directory) const
    {
        // Hidden and System are there so that nothing is missed: a temporary file may begin with a
        // dot, and FIFOs are listed only with System. Directories are left out, so a test must
        // list them separately.
        return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase()
    {
        QList<ScanRecord> records;
        // Thirty passes 30 s apart, the first at 16:49:19. The floor changes from pass to pass
        // between -80 and -99 dBm, as n % 20 runs through 0 to 19.
        for (int n = 1; n <= 30; ++n)
            records << pass(n, timeAfter(n * 30), uint8_t(80 + n % 20));
        QVERIFY(writeFile(path("scan.dat"), encode(records)));
        // Two whole passes and the 7 bytes of "partial", the number the warnings name.
        QVERIFY(writeFile(path("damaged.dat"), encode(records.mid(0, 2)) + "partial"));
        QVERIFY(writeFile(path("empty.dat"), {}));
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
        // Nobody writes into this FIFO, so a tool that opened it in the plain way would wait until
        // the time limit of report().
        QCOMPARE(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
        QVERIFY(writeFile(path("plainfile"), "x"));
        QVERIFY(writeFile(path("survey.dat"), encode(surveyFixture())));
        // Both come from the same function and differ only by the carrier, so a mask made from the
        // quiet one must find exactly that in the other.
        QVERIFY(writeFile(path("carrier.dat"), alarmRecording(true)));
        QVERIFY(writeFile(path("quiet.dat"), alarmRecording(false)));
        // A single point is enough: the floor stays between -88 and -91 dBm, below -80, and the
        // carrier of -60 dBm rises above it.
        QVERIFY(writeFile(path("flat.mask"), "910.0 -80\n"));
    }

    // An empty output column stands for standard output, which is also what "-o -" gives. After
    // "--" an argument is a file even when it begins with a dash. Options may stand before or
    // after the file.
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
        QTest::newRow("html") << QStringList{"html", "x.dat", "-o", "r.html", "--above-floor", "10"}
                              << int(C::Html) << "x.dat"
                              << "r.html";
        QTest::newRow("verify") << QStringList{"verify", "x.dat"} << int(C::Verify) << "x.dat"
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
        // For help the other arguments do not matter, so input and output are left unchecked.
        if (parsed.options->command != ReportOptions::Command::Help) {
            QCOMPARE(parsed.options->input, input);
            QCOMPARE(parsed.options->output, output);
        }
    }

    // Options of a single command and their defaults. A date without a time given to --from begins
    // at midnight, and a time without seconds gets 0 for them.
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
        // The default of -90 dBm holds when no threshold is given.
        QCOMPARE(parseReportArguments({"occupancy", "x.dat"}).options->thresholdDbm, -90.0);

        const auto html = parseReportArguments({"html", "x.dat", "--above-floor=12.5"});
        QVERIFY(html.options);
        QCOMPARE(html.options->aboveFloorDb, 12.5);
        QCOMPARE(parseReportArguments({"html", "x.dat", "--threshold", "-95"}).options->thresholdDbm, -95.0);
        // An unset margin stays empty instead of becoming 0, so that "not given" can be told from
        // a margin of 0 dB.
        QCOMPARE(parseReportArguments({"html", "x.dat"}).options->aboveFloorDb, std::nullopt);
    }

    // The same options as ReportMeasuresTest checks: values after a space or an equals sign,
    // defaults, and a group or a span turned into steps.
    void parsesTheOptionsOfPeaksAndPower()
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
        // "grp3" is found despite the missing space and capital, and the reports print the proper
        // name. Its steps are those of index 4 in the list of groups.
        QCOMPARE(group.options->powerGroup, QStringLiteral("Grp 3"));
        QCOMPARE(group.options->powerSteps, groupSteps(4));
        const auto span =
            parseReportArguments({"power", "x.dat", "--from", "906.3", "--to=907", "--trace", "average"});
        QVERIFY2(span.options, qPrintable(span.error));
        QVERIFY(span.options->powerGroup.isEmpty());
        // 906.3 MHz is no step, so the span begins at the next one above, 906.4 MHz or step 53.
        // 907.0 MHz is (907.0 - 895.8) / 0.2 = step 56, which is included.
        QCOMPARE(span.options->powerSteps, (StepRange{53, 56}));
        QCOMPARE(span.options->level, LevelField::Average);
    }

    // One mistake per row, with the part of the message that names it. The same option may be
    // judged differently by different commands: --above-floor -3 is "no margin" for html and "no
    // number of dB" for peaks, and occupancy does not take it at all.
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
        // 2009 was no leap year, so the date has the right form but does not exist.
        QTest::newRow("no such day") << QStringList{"waterfall", "x.dat", "-o", "w.png", "--to", "2009-02-29"}
                                     << "no time";
        QTest::newRow("range backwards")
            << QStringList{"waterfall", "x.dat", "-o", "w.png", "--from", "2009-10-31", "--to", "2009-10-30"}
            << "before --from";
        QTest::newRow("threshold with a comma")
            << QStringList{"occupancy", "x.dat", "--threshold", "-90,5"} << "no level";
        // "nan" can be read as a floating-point number, so a check that the text converts is not
        // enough: no level compares with it in a useful way.
        QTest::newRow("threshold not a number")
            << QStringList{"occupancy", "x.dat", "--threshold", "nan"} << "no level";
        QTest::newRow("threshold above 0 dBm")
            << QStringList{"occupancy", "x.dat", "--threshold", "10"} << "no level";
        QTest::newRow("empty file name") << QStringList{"csv", ""} << "FILE is empty";
        QTest::newRow("two thresholds")
            << QStringList{"html", "x.dat", "--threshold", "-90", "--above-floor", "10"}
            << "exclude each other";
        QTest::newRow("margin below the floor")
            << QStringList{"html", "x.dat", "--above-floor", "-3"} << "no margin from 0 to 100 dB";
        QTest::newRow("floor for occupancy")
            << QStringList{"occupancy", "x.dat", "--above-floor", "10"} << "not for occupancy";
        QTest::newRow("output of verify")
            << QStringList{"verify", "x.dat", "-o", "v.txt"} << "not for verify";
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
        // The steps nearest to this span are 906.2 and 906.4 MHz, and both lie outside it. Such a
        // span is refused here instead of being reported as a measurement of no steps.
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
        // The rule's options change the rule that comes with a mask, so without a mask they have
        // nothing to act on.
        QTest::newRow("a key without the mask")
            << QStringList{"events", "x.dat", "--mask-k", "1"}
            << "--mask-k, --mask-m, --mask-c and --mask-h need --mask FILE";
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

    void refusesBadArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const ParsedArguments parsed = parseReportArguments(arguments);
        // A refusal gives no options at all, so a caller cannot go on with half of them.
        QVERIFY(!parsed.options);
        QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
    }

    // endOfRange fills in a missing time of day: a bare date becomes 23:59:59, so that --to
    // includes the whole day. It does not touch a time that is there, and 16:48 becomes 16:48:00
    // at either end. An offset or Z is refused, since recordings hold local times without one.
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

    // Progress past the total stays at 100%, which a growing file can cause. A total of 0 counts
    // as done, where dividing by it would give no percentage.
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
        // The last argument is the width of the bar in characters: at half of the work 5 of the 10
        // are filled.
        QCOMPARE(progressBarText(done, total, 10), text);
    }

    // The codes sort failures by what has to change: 1 is a recording that cannot be read or holds
    // nothing to measure, 2 a mistake in the command line, 3 an output that could not be written.
    // Warnings keep the code at 0.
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
        // A device that gives zero bytes without end, so reading it to the end would not finish.
        // It has to be refused for what it is before any reading.
        QTest::newRow("device") << QStringList{"csv", "/dev/zero"} << 1 << "not a regular file";
        QTest::newRow("damaged tail warns")
            << QStringList{"csv", path("damaged.dat")} << 0 << "7 bytes past the last whole record";
        // Counted as a mistake in the command line, since the recording would be lost by writing
        // its own export over it.
        QTest::newRow("output over the recording")
            << QStringList{"csv", scan, "-o", scan} << 2 << "would replace the recording";
        QTest::newRow("output in a missing directory")
            << QStringList{"csv", scan, "-o", path("no/such/dir/out.csv")} << 3 << "out.csv";
        // A regular file stands where a directory is needed, so nothing can be created below it.
        QTest::newRow("output below a file")
            << QStringList{"waterfall", scan, "-o", path("plainfile/w.png")} << 3 << "w.png";
        QTest::newRow("output is a directory")
            << QStringList{"occupancy", scan, "-o", path("folder")} << 3 << "folder";
        QTest::newRow("a pass the recording does not hold")
            << QStringList{"peaks", scan, "--pass", "31"} << 2 << "holds passes 1 to 30";
        QTest::newRow("a recording without a pass to measure")
            << QStringList{"power", path("empty.dat"), "--group", "Grp1"} << 1 << "holds no whole pass";
        QTest::newRow("a damaged tail warns of a pass measured")
            << QStringList{"peaks", path("damaged.dat")} << 0 << "7 bytes past the last whole record";
    }

    void exitCodes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // Taken before the run, so that a temporary file left by a failed one shows up as a
        // difference, whatever its name.
        const QStringList before = filesIn(m_dir.path());
        const QByteArray recording = readFile(path("scan.dat"));
        const Run run = report(arguments);
        QCOMPARE(run.exitCode, exitCode);
        // Every text contains the empty one, so for a row without a message standard error is
        // required to be empty instead.
        if (message.isEmpty())
            QVERIFY2(run.err.isEmpty(), run.err.constData());
        else
            QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
        if (exitCode != 0)
            QCOMPARE(filesIn(m_dir.path()), before);
        QCOMPARE(readFile(path("scan.dat")), recording);
        // The listing of the main directory does not look into "folder", where a temporary file
        // for an output of that name could have been left.
        QVERIFY(filesIn(path("folder")).isEmpty());
    }

    // Each row gives a command without its file and the bytes its output begins with. The first
    // time is 16:49:19, pass 1 of scan.dat, and 902200000 is 902.2 MHz in Hz.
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
        QTest::newRow("html") << QStringList{"html"} << QByteArray("<!DOCTYPE html>");
        QTest::newRow("peaks") << QStringList{"peaks", "--trace", "peak"}
                               << QByteArray("mhz,dbm,group,time\r\n");
        QTest::newRow("power") << QStringList{"power", "--group", "Grp1"} << QByteArray("channel,low_mhz,");
    }

    void writesOutputsThroughAFileRenamedIntoPlace()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, starts);
        // The recording is put last here, behind the options, and straight after the command
        // elsewhere. The parser takes both.
        const Run toStandardOutput = report(arguments + QStringList{path("scan.dat")});
        QCOMPARE(toStandardOutput.exitCode, 0);
        QVERIFY(toStandardOutput.out.startsWith(starts));
        // The child runs with a German locale, under which 902.2 would become "902,2" if a number
        // were formatted by it.
        QVERIFY(!toStandardOutput.out.contains("902,2"));

        // A fresh directory, so the final listing holds only what this run left: the output, and
        // no temporary file beside it.
        QTemporaryDir outputs;
        const QString file = outputs.filePath(QStringLiteral("out.txt"));
        const Run toFile = report(arguments + QStringList{path("scan.dat"), "-o", file});
        QCOMPARE(toFile.exitCode, 0);
        QVERIFY(toFile.out.isEmpty());
        // The HTML says when it was made: the two runs may differ there alone.
        const auto withoutFooter = [](const QByteArray &text) { return text.left(text.indexOf("<footer>")); };
        QCOMPARE(withoutFooter(readFile(file)), withoutFooter(toStandardOutput.out));
        QCOMPARE(filesIn(outputs.path()), QStringList{"out.txt"});
    }

    // Here the exit codes carry the answer for scripts: 0 for as saved, 1 for different, 2 when
    // nothing can be said, either for want of an account or of the recording. The answer goes to
    // standard output and a missing recording to standard error.
    void verifySaysWhetherTheRecordingIsAsSaved()
    {
        QTemporaryDir place;
        const QString recording = place.filePath(QStringLiteral("saved.dat"));
        QByteArray bytes = readFile(path("scan.dat"));
        QVERIFY(writeFile(recording, bytes));
        const Run noAccount = report({"verify", recording});
        QCOMPARE(noAccount.exitCode, 2);
        QVERIFY2(noAccount.out.contains("saved.meta.json is missing"), noAccount.out.constData());

        // complete is enough to write the account of an existing recording; start and notePass are
        // needed only while a scan runs.
        RecordingMetaWriter writer(sidecarPaths(recording).meta, {});
        QCOMPARE(writer.complete(recording), QString());
        const Run asSaved = report({"verify", recording});
        QCOMPARE(asSaved.exitCode, 0);
        QVERIFY(asSaved.out.startsWith("saved.dat is as it was saved"));

        // XOR with one bit changes the byte for certain and leaves the size as it was, so the
        // difference can be found by the checksum but not by the length.
        bytes[1000] = char(bytes[1000] ^ 0x20);
        QVERIFY(writeFile(recording, bytes));
        const Run changed = report({"verify", recording});
        QCOMPARE(changed.exitCode, 1);
        QVERIFY(changed.out.startsWith("saved.dat differs from the recording that was saved"));

        const Run missing = report({"verify", place.filePath(QStringLiteral("none.dat"))});
        QCOMPARE(missing.exitCode, 2);
        QVERIFY(missing.err.contains("none.dat: no such file"));
    }

    // Expected outputs worked out by hand from surveyFixture. Powers are added in mW and not in
    // dB: one step at -80 dBm (1e-8 mW) and 15 at -90 dBm (1e-9 mW each) make 2.5e-8 mW, which is
    // -76.0 dBm.
    void measuresAPass_data()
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
        // The carrier of the last pass stands 10 dB over the floor, half a dB too little here. The
        // header is still printed, so a reader of the CSV finds the same columns.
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
        // Zero steps were measured in this group, and the empty columns say "no figure" where a 0
        // would read as a very strong signal.
        QTest::newRow("power outside the limits")
            << QStringList{"power", "--group", "Hi2"}
            << powerHeader + "Hi 2,931.0,934.0,3,2009-10-30T16:51:49,last,0,,\r\n";
    }

    void measuresAPass()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, output);
        // The rows hold the command and its options, and the recording goes between them.
        arguments.insert(1, path("survey.dat"));
        const Run run = report(arguments);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        QCOMPARE(run.out, output);
    }

    // Draws an image in a process that is not told which Qt platform to use, as report() takes
    // QT_QPA_PLATFORM away. An empty standard error shows that neither Qt nor the tool complained,
    // and loading the file as PNG shows that it was written whole.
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

    // A recording without passes is valid input for these commands. CSV still begins with its
    // header so that programs can read it, while the rtl-power form has no header and is therefore
    // empty.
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

    // An image cannot be left empty like a table, so one is written all the same. Standard error
    // says why there is nothing on it, and the exit code stays 0.
    void emptyRecordingGivesAnEmptyWaterfall()
    {
        QTemporaryDir outputs;
        const Run run = report({"waterfall", path("empty.dat"), "-o", outputs.filePath("w.png")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.err.contains("no passes to draw"));
        QVERIFY(!QImage(outputs.filePath("w.png")).isNull());
    }

    // A FIFO given as output must be written into, where a regular file is replaced by renaming a
    // new one over it. Renaming here would leave the reader waiting on a FIFO that no longer has a
    // name.
    void outputToAFifoWritesIntoIt()
    {
        QTemporaryDir outputs;
        const QByteArray fifo = QFile::encodeName(outputs.filePath(QStringLiteral("pipe")));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        // Held open for reading, so the report's writing end opens at once.
        const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
        // O_NONBLOCK lets this side open before there is a writer. Without it the open above would
        // wait for the report, which is started only afterwards.
        QVERIFY(reader >= 0);
        const Run run = report({"occupancy", path("scan.dat"), "--csv", "-o", QFile::decodeName(fifo)});
        // The report has ended by the time this is read, so its whole output had to fit into the
        // pipe's buffer; a longer one would have blocked it. That is why the short occupancy table
        // is used and not the csv of all passes.
        QByteArray received(1 << 16, '\0');
        const ssize_t got = ::read(reader, received.data(), size_t(received.size()));
        ::close(reader);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(got > 0);
        QVERIFY(received.startsWith("kind,channel,"));
        // The path must still be a FIFO and not a regular file that took its name.
        struct stat status {};
        QCOMPARE(::stat(fifo.constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
        QCOMPARE(filesIn(outputs.path()), QStringList{"pipe"});
    }

    // An output that takes nothing says so in one line that names it and why.
    void fullOutputIsOutputNotWritten_data()
    {
        // On Linux /dev/full can be opened like any file, but each write to it fails with ENOSPC.
        // The failure therefore comes only while writing, once through standard output and once
        // through -o, for text and for an image.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("standardOutput");
        QTest::addColumn<QString>("named");
        QTest::newRow("csv to standard output") << QStringList{"csv"} << "/dev/full"
                                                << "standard output";
        QTest::newRow("csv -o /dev/full") << QStringList{"csv", "-o", "/dev/full"} << ""
                                          << "/dev/full";
        QTest::newRow("waterfall -o /dev/full") << QStringList{"waterfall", "-o", "/dev/full"} << ""
                                                << "/dev/full";
    }

    void fullOutputIsOutputNotWritten()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, standardOutput);
        QFETCH(QString, named);
        // An empty name leaves standard output captured by report().
        const Run run = report(arguments + QStringList{path("scan.dat")}, standardOutput);
        QCOMPARE(run.exitCode, 3);
        // Compared as a whole and not by a fragment, so a second line or a message from a library
        // would fail the test.
        QCOMPARE(run.err, QStringLiteral("spectrumscope-report: %1: %2\n")
                              .arg(named, QString::fromLocal8Bit(std::strerror(ENOSPC)))
                              .toUtf8());
    }

    // Whatever the output does, even wait for a reader that never comes, a
    // termination signal ends the report within a second and leaves no file.
    void aSignalEndsTheReportWhateverItsOutputDoes_data()
    {
        QTest::addColumn<Output>("output");
        QTest::addColumn<int>("signal");
        // Two signals with three outputs each give six rows. The name of the signal goes into the
        // row's name only.
        for (const auto &[signal, name] : {std::pair{SIGINT, "SIGINT"}, std::pair{SIGTERM, "SIGTERM"}}) {
            QTest::addRow("FIFO nobody reads, %s", name) << Output::FifoWithoutReader << signal;
            QTest::addRow("full pipe as standard output, %s", name) << Output::FullPipe << signal;
            QTest::addRow("regular file, %s", name) << Output::RegularFile << signal;
        }
    }

    void aSignalEndsTheReportWhateverItsOutputDoes()
    {
        QFETCH(Output, output);
        QFETCH(int, signal);
        // Without this file the test cannot see whether the tool is already waiting, and a signal
        // sent too early would test something else.
        if (!QFile::exists(QStringLiteral("/proc/self/syscall")))
            QSKIP("the system does not show where a process waits");
        QTemporaryDir outputs;
        // Kept outside the directory of the outputs, whose listing is compared at the end.
        const QString errors = m_dir.filePath(QStringLiteral("signal-stderr.txt"));
        QStringList arguments{"csv", path("scan.dat")};
        // What may be in the directory after the signal: the files the test made itself, and
        // nothing of the report's.
        QStringList expectedFiles;
        // Both stay -1 unless the row needs a pipe, and ReportChild then sends standard output to
        // /dev/null.
        int pipeEnds[2] = {-1, -1};
        // A failed check returns from the middle of the function, so the closing is left to the
        // guard, which skips ends that were not opened.
        const auto closePipe = qScopeGuard([&] {
            for (const int end : pipeEnds)
                if (end >= 0)
                    ::close(end);
        });
        Waiting waiting = Waiting::Running;
        switch (output) {
        case Output::FifoWithoutReader: {
            // Nobody opens this FIFO for reading, so the report's own open for writing waits. The
            // FIFO must outlast the report, as the test made it.
            const QString fifo = outputs.filePath(QStringLiteral("pipe"));
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
            arguments << "-o" << fifo;
            expectedFiles << "pipe";
            waiting = Waiting::InOpen;
            break;
        }
        case Output::FullPipe:
            // O_CLOEXEC keeps the child from inheriting both ends as extra descriptors; it gets
            // only its standard output. The test holds the reading end open and does not read, so
            // the child's write waits instead of failing with EPIPE.
            QCOMPARE(::pipe2(pipeEnds, O_CLOEXEC), 0);
            QVERIFY(fillPipe(pipeEnds[1]));
            waiting = Waiting::InWriteToStandardOutput;
            break;
        case Output::RegularFile: {
            // Seconds of reading, and no disk space: a sparse file of zero bytes.
            const QString recording = outputs.filePath(QStringLiteral("long.dat"));
            QVERIFY(writeFile(recording, {}));
            // 4 << 30 bytes are 4 GiB, more than an int holds, hence the qint64 before the shift.
            QVERIFY(QFile::resize(recording, qint64(4) << 30));
            // Replaces the arguments set above but keeps the recording at position 1, where it is
            // looked up further down.
            arguments =
                QStringList{"occupancy", recording, "-o", outputs.filePath(QStringLiteral("out.txt"))};
            // out.txt is missing here on purpose: an interrupted report must leave neither it nor
            // a temporary file.
            expectedFiles << "long.dat";
            break;
        }
        }

        ReportChild child(arguments, pipeEnds[1], errors);
        QVERIFY(child.started());
        // Nothing blocks in this case, so there is no system call to wait for and the open
        // recording is taken as the sign instead.
        if (waiting == Waiting::Running) {
            // The report is under way once it holds the recording open.
            const QString recording = QFileInfo(arguments[1]).canonicalFilePath();
            QVERIFY(child.waitUntil([&] { return child.holdsOpen(recording); }));
        } else {
            // Only when the tool is seen blocked is the signal sent, so the test shows that the
            // wait itself is broken off.
            QVERIFY(child.waitUntil([&] { return child.waitsIn(waiting); }));
        }
        ::kill(child.pid(), signal);
        // Empty if the report is still running or was killed by the signal; either fails the next
        // check. An exit of its own with code 3, output not written, is asked for.
        const std::optional<int> exitCode = child.exitCodeWithin(SignalDeadlineMs);
        QVERIFY2(exitCode, "the report went on after the signal");
        QCOMPARE(*exitCode, 3);
        QVERIFY(readFile(errors).contains("interrupted"));
        QCOMPARE(filesIn(outputs.path()), expectedFiles);
    }

    // spectrumscope-report csv REC >> REC, and the like: nothing is written
    // into the recording.
    void standardOutputThatIsTheRecordingIsRefused_data()
    {
        // The shell may have opened the recording as standard output before the tool starts, under
        // any of its names. The tool sees just a descriptor then, so comparing names would not
        // find it.
        QTest::addColumn<QString>("standardOutput");  // a name of the recording
        QTest::addColumn<QStringList>("options");
        QTest::newRow("appended to the recording") << "rec.dat" << QStringList();
        QTest::newRow("-o /dev/stdout, appended") << "rec.dat" << QStringList{"-o", "/dev/stdout"};
        QTest::newRow("appended to a hard link of it") << "hard-link.dat" << QStringList();
        QTest::newRow("appended to a symbolic link to it") << "symbolic-link.dat" << QStringList();
    }

    void standardOutputThatIsTheRecordingIsRefused()
    {
        QFETCH(QString, standardOutput);
        QFETCH(QStringList, options);
        QTemporaryDir place;
        const QString recording = place.filePath(QStringLiteral("rec.dat"));
        const QByteArray bytes = readFile(path("scan.dat"));
        QVERIFY(writeFile(recording, bytes));
        // A hard link is a second name of the same file, with nothing in the path to show it. Only
        // the identity of the file, not its name, tells that both are one.
        QCOMPARE(::link(QFile::encodeName(recording).constData(),
                        QFile::encodeName(place.filePath(QStringLiteral("hard-link.dat"))).constData()),
                 0);
        QVERIFY(QFile::link(recording, place.filePath(QStringLiteral("symbolic-link.dat"))));

        // Append is essential: opening with Truncate would empty the recording before the tool
        // could refuse anything.
        const Run run = report(QStringList{"csv", recording} + options, place.filePath(standardOutput),
                               QIODevice::Append);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("recording"), run.err.constData());
        // The content is compared as well as the exit code, since a header added before the
        // refusal would already have damaged the recording.
        QCOMPARE(readFile(recording), bytes);
    }

    // -o names the recording by another path: nothing is written, and the
    // recording stays as it was.
    void outputThatIsTheRecordingByAnotherPathIsRefused_data()
    {
        // Paths that differ as text and lead to the same file: by a link to the file, by a link to
        // its directory, or by the directory being visible in two places.
        QTest::addColumn<QString>("output");  // below the directory "a" holding rec.dat
        QTest::newRow("a hard link to it") << "a/hard-link.dat";
        QTest::newRow("a symbolic link to it") << "a/symbolic-link.dat";
        QTest::newRow("a symbolic link to its directory") << "linked/rec.dat";
        QTest::newRow("its directory mounted elsewhere") << "b/rec.dat";
    }

    void outputThatIsTheRecordingByAnotherPathIsRefused()
    {
        QFETCH(QString, output);
        QTemporaryDir place;
        const QDir root(place.path());
        // "b" stays empty and serves as the place where "a" is mounted for the last row.
        QVERIFY(root.mkdir(QStringLiteral("a")) && root.mkdir(QStringLiteral("b")));
        const QString recording = place.filePath(QStringLiteral("a/rec.dat"));
        const QByteArray bytes = readFile(path("scan.dat"));
        QVERIFY(writeFile(recording, bytes));
        QCOMPARE(::link(QFile::encodeName(recording).constData(),
                        QFile::encodeName(place.filePath(QStringLiteral("a/hard-link.dat"))).constData()),
                 0);
        QVERIFY(QFile::link(recording, place.filePath(QStringLiteral("a/symbolic-link.dat"))));
        QVERIFY(QFile::link(place.filePath(QStringLiteral("a")), place.filePath(QStringLiteral("linked"))));
        // Declared after place and therefore destroyed before it, so the mount object is gone
        // before the temporary directory is deleted.
        ScratchMount mount;
        if (output.startsWith(QLatin1String("b/"))) {
            // Checked only for the row that mounts, so the link rows run without root as well.
            if (!mountsPossible())
                QSKIP("mounting a directory elsewhere needs root");
            QVERIFY(mount.bind(place.filePath(QStringLiteral("a")), place.filePath(QStringLiteral("b"))));
        }
        // Listed after the links are made, so they belong to the expected state.
        const QStringList before = filesIn(place.filePath(QStringLiteral("a")));

        // One command that writes text and one that writes an image, as both must refuse the
        // output before they touch it.
        for (const QString &command : {QStringLiteral("csv"), QStringLiteral("waterfall")}) {
            const Run run = report({command, recording, "-o", place.filePath(output)});
            QCOMPARE(run.exitCode, 2);
            QVERIFY2(run.err.contains("would replace the recording"), run.err.constData());
            QCOMPARE(readFile(recording), bytes);
            // Not even a temporary file may stay beside the recording.
            QCOMPARE(filesIn(place.filePath(QStringLiteral("a"))), before);
        }
    }

    void unwritableOutputReplacesNothing()
    {
        // Permissions do not hold root back, so the write would succeed and the test would fail
        // for the wrong reason.
        if (::geteuid() == 0)
            QSKIP("root writes into read-only directories");
        QTemporaryDir outputs;
        const QString file = outputs.filePath(QStringLiteral("old.csv"));
        QVERIFY(writeFile(file, "previous export"));
        // Without write permission on the directory no new file can be created in it or renamed
        // into place, though the old file itself could still be written. The export must then fail
        // and leave the old one, not write over it directly.
        QFile::setPermissions(outputs.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const Run run = report({"csv", path("scan.dat"), "-o", file});
        // Given back before the checks, because a failed check returns at once and the temporary
        // directory could then not be deleted.
        QFile::setPermissions(outputs.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(run.exitCode, 3);
        QCOMPARE(readFile(file), QByteArray("previous export"));
        QCOMPARE(filesIn(outputs.path()), QStringList{"old.csv"});
    }

private:
    // A recording of ten passes 30 s apart around -90 dBm, with a carrier of -60 dBm at 910.0 MHz
    // (in Grp 3) in passes 3 to 6 when asked for.
    static constexpr int CarrierStep = 71;
    // The lines the default rule gives for the carrier. It begins at pass 4, the second over the
    // mask, at 16:50:49 local or 15:50:49 UTC, and names pass 3 as its first. It ends at pass 9,
    // the third pass clear again. The 120 in the last column is not the 150 s between the two
    // lines' times.
    static constexpr char CarrierEvents[] =
        "alarm-begin,2009-10-30T15:50:49Z,+01:00,Grp3,910.0,-60,-80,3,4,,\r\n"
        "alarm-end,2009-10-30T15:53:19Z,+01:00,Grp3,910.0,-60,-80,3,6,120,\r\n";

    static QByteArray alarmRecording(bool carrier)
    {
        // The floor runs through four levels, 88 + number % 4, so over ten passes a step holds -88
        // twice, -89 and -90 three times each and -91 twice. The masks made from the quiet
        // recording rest on this spread.
        QList<ScanRecord> records;
        for (int number = 1; number <= 10; ++number) {
            ScanRecord record = pass(number, timeAfter(number * 30), static_cast<uint8_t>(88 + number % 4));
            if (carrier && number >= 3 && number <= 6)
                record.LastLevels[CarrierStep] = 60;
            records << record;
        }
        return encode(records);
    }

    // The report of alarms in a time zone of its own: pass times are local times, events UTC.
    Run reportWithAlarms(const QStringList &arguments)
    {
        // Remembers whether TZ was set at all, since an empty TZ is not the same as none and must
        // be put back as it was.
        const std::optional<QByteArray> zone =
            qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt;
        // Set in the test's own environment, because report() copies that for the child. In
        // October 2009 Berlin is at +01:00, so 16:50:49 in the recording becomes 15:50:49Z in the
        // events.
        qputenv("TZ", "Europe/Berlin");
        const Run run = report(arguments);
        if (zone)
            qputenv("TZ", *zone);
        else
            qunsetenv("TZ");
        return run;
    }

private slots:
    // With --mask the alarms are worked out from the passes of the recording and need no events
    // file beside it. The first run uses the rule's defaults, the second sets all four of its
    // values.
    void aMaskWorksTheEventsOutFromTheRecording()
    {
        const Run run = reportWithAlarms({"events", path("carrier.dat"), "--mask", path("flat.mask")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.out, QByteArray(EventsCsvHeader) + CarrierEvents);

        const Run longer =
            reportWithAlarms({"events", path("carrier.dat"), "--mask", path("flat.mask"), "--mask-c", "5",
                              "--mask-k=1", "--mask-m", "1", "--mask-h", "0"});
        // With K and M at 1 the alarm begins at once, in pass 3 at 15:50:19Z, one pass earlier
        // than by default. C asks for 5 clear passes, and after pass 6 only 4 are left, so no end
        // is printed.
        QCOMPARE(longer.exitCode, 0);
        QCOMPARE(longer.out, QByteArray(EventsCsvHeader)
                                 + "alarm-begin,2009-10-30T15:50:19Z,+01:00,Grp3,910.0,-60,-80,3,3,,\r\n");
    }

    // Without a mask the tool prints the events file named after the recording. What a line leaves
    // out, here its times, becomes an empty column. A line that is no JSON is skipped with a
    // warning that gives its number, and the exit code stays 0.
    void theEventsFileAsCsv()
    {
        QVERIFY(writeFile(
            path("carrier.events.jsonl"),
            "{\"kind\":\"alarm-begin\",\"group\":\"Grp3\",\"mhz\":910.0,\"dbm\":-60,\"mask_dbm\":-80,"
            "\"first_pass\":3,\"last_pass\":4}\n"
            "damaged\n"));
        const Run run = reportWithAlarms({"events", path("carrier.dat")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray(EventsCsvHeader) + "alarm-begin,,,Grp3,910.0,-60,-80,3,4,,\r\n");
        QCOMPARE(run.err, QByteArray("spectrumscope-report: warning: ") + path("carrier.dat").toUtf8()
                              + ": carrier.events.jsonl:2: not a JSON object, skipped\n");

        // No events file is not an error: the header is printed alone, and standard error says
        // that the file is missing, so it cannot be taken for a scan without alarms.
        const Run none = reportWithAlarms({"events", path("quiet.dat")});
        QCOMPARE(none.exitCode, 0);
        QCOMPARE(none.out, QByteArray(EventsCsvHeader));
        QVERIFY2(none.err.contains("there is no events file quiet.events.jsonl beside the recording"),
                 none.err);
    }

    // Goes the whole way of a mask: made from a recording without the carrier, read back by the
    // parser the program uses, and then applied to the recording that has it.
    void aMaskFromARecordingWithoutTheCarrierFindsIt()
    {
        const QString mask = path("made.mask");
        const Run made = reportWithAlarms({"mask", path("quiet.dat"), "-o", mask});
        QCOMPARE(made.exitCode, 0);
        const MaskFileResult read = readLimitMaskFile(mask);
        QVERIFY2(read.mask, qPrintable(read.error.text()));
        // Of the ten levels at this step the 90th percentile is -88 dBm, and the default margin of
        // 6 dB lifts it to -82.
        QCOMPARE(read.mask->stepLevel(CarrierStep), std::optional(-82.0));
        QVERIFY(readFile(mask).contains("# Made by spectrumscope-report from quiet.dat:\n# per step the 90th "
                                        "percentile of the last levels of 10 passes, plus 6 dB.\n"));

        // The same two events as with the flat mask, at the same passes; only the mask's level in
        // each line is now -82.
        const Run events = reportWithAlarms({"events", path("carrier.dat"), "--mask", mask});
        QCOMPARE(events.exitCode, 0);
        QCOMPARE(events.out, QByteArray(EventsCsvHeader)
                                 + "alarm-begin,2009-10-30T15:50:49Z,+01:00,Grp3,910.0,-60,-82,3,4,,\r\n"
                                   "alarm-end,2009-10-30T15:53:19Z,+01:00,Grp3,910.0,-60,-82,3,6,120,\r\n");
        // The recording a mask was made from must raise no alarm under it: its strongest level,
        // -88 dBm, lies 6 dB below.
        QCOMPARE(reportWithAlarms({"events", path("quiet.dat"), "--mask", mask}).out,
                 QByteArray(EventsCsvHeader));

        // The strongest of the ten levels, with nothing added, is -88 dBm itself. Without -o the
        // mask goes to standard output.
        const Run strongest =
            reportWithAlarms({"mask", path("quiet.dat"), "--statistic", "max", "--margin", "0"});
        QCOMPARE(strongest.exitCode, 0);
        QVERIFY(strongest.out.contains("\n910 -88\n"));
        // A mask without any point would say nothing, so none is written and the code is 3,
        // although commands such as csv accept the same empty recording.
        const Run nothing = reportWithAlarms({"mask", path("empty.dat")});
        QCOMPARE(nothing.exitCode, 3);
        QVERIFY2(nothing.err.contains("no step of " + path("empty.dat").toUtf8()
                                      + " was measured, so no mask can be made"),
                 nothing.err);
    }

    // A mistake in the file is told with path and line number, as compilers do, so an editor can
    // go there. M is 3 unless set, so a K of 4 alone is too much. Given on the command line, the
    // same mistake has no line, and the message points to the options instead.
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
        const QString output = path("out.csv");
        // The options of the row come last, after the output, and are empty for mistakes within
        // the file.
        const Run run = reportWithAlarms(
            QStringList{"events", path("carrier.dat"), "--mask", maskPath, "-o", output} + options);
        QCOMPARE(run.exitCode, 2);
        // The whole of standard error is compared, so exactly one line is allowed. arg puts the
        // path of the mask where the row has %1.
        QCOMPARE(QString::fromUtf8(run.err),
                 QStringLiteral("spectrumscope-report: ") + error.arg(maskPath) + '\n');
        // The mask is checked before any output is made, so a refused one leaves no CSV behind,
        // not even one with just the header.
        QVERIFY(!QFile::exists(output));
    }
};

// Runs with a QCoreApplication and needs no display; the waterfalls are drawn by the tool in its
// own process. The .moc file comes last because the test class is defined in this .cpp.
QTEST_GUILESS_MAIN(ReportToolTest)
#include "ReportToolTest.moc"
