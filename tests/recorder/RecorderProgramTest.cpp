#include "RadioSimProcess.h"
#include "SoakChecks.h"
#include "WaitUntil.h"

#include "recordings/RecordingReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Carriers at their own steps, so a level recorded at the wrong step shows.
const QStringList LevelOptions{QStringLiteral("--signal"), QStringLiteral("903.0:-52"),
                               QStringLiteral("--signal"), QStringLiteral("915.0:-45:2"),
                               QStringLiteral("--signal"), QStringLiteral("926.4:-88:0.6")};
const QStringList Paced{QStringLiteral("--line-rate"), QStringLiteral("auto")};
constexpr int StepsPerPass = 128;
// A whole pass is the request of its last step followed by that of the
// next pass's first.
const QByteArray PassWrap = "RX 927.6\rRSSI!\rRX 902.2\rRSSI!\r";
const QRegularExpression DatedName(QStringLiteral(R"(^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_\d+)?\.dat$)"));
// A reconnection waits 1 s and 5 s and logs in again in about 2 s more.
constexpr int ReconnectedMs = 40000;
constexpr int ExitMs = 10000;

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// spectrumscope-record as a child of the test, with no display of any
// kind, its standard error in a file.
class Recorder {
public:
    Recorder()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "JOURNAL_STREAM"})
            environment.remove(QLatin1String(name));
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("out")));
        m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("err")));
        const pid_t test = ::getpid();
        m_process.setChildProcessModifier([test] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != test)
                ::_exit(1);
        });
    }
    ~Recorder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
        for (const int end : m_blockedPipe)
            if (end >= 0)
                ::close(end);
    }

    void setEnvironment(const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
    }
    // Every file the recorder writes ends at this many bytes.
    void limitFileSize(qint64 bytes)
    {
        const pid_t test = ::getpid();
        m_process.setChildProcessModifier([test, bytes] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != test)
                ::_exit(1);
            const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    // Standard error into a pipe that is full and that nobody reads.
    bool blockStandardError()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        m_blockedPipe = {ends[0], ends[1]};
        const int flags = ::fcntl(ends[1], F_GETFL);
        ::fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
        const QByteArray block(4096, 'x');
        while (::write(ends[1], block.constData(), size_t(block.size())) > 0) {
        }
        ::fcntl(ends[1], F_SETFL, flags);
        const pid_t test = ::getpid();
        const int writeEnd = ends[1];
        m_process.setChildProcessModifier([test, writeEnd] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != test)
                ::_exit(1);
            ::dup2(writeEnd, STDERR_FILENO);
        });
        return true;
    }
    QProcessEnvironment processEnvironment() const { return m_process.processEnvironment(); }

    bool start(const QStringList &arguments)
    {
        m_process.start(QStringLiteral(RECORDER_PATH), arguments);
        return m_process.waitForStarted();
    }
    // Runs to its end, for arguments that end it at once.
    int run(const QStringList &arguments)
    {
        if (!start(arguments) || !waitForExit())
            return -1;
        return exitCode();
    }

    QString log() const { return QString::fromUtf8(contents(m_dir.filePath(QStringLiteral("err")))); }
    QStringList logLines() const { return log().split(u'\n', Qt::SkipEmptyParts); }
    int linesWith(const QString &text) const { return int(logLines().filter(text).size()); }
    QString output() const { return QString::fromUtf8(contents(m_dir.filePath(QStringLiteral("out")))); }
    bool waitForLines(const QString &text, int count = 1, int timeoutMs = GenerousWaitMs) const
    {
        return waitUntil([&] { return linesWith(text) >= count; }, timeoutMs);
    }

    qint64 processId() const { return m_process.processId(); }
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }
    bool waitForExit(int timeoutMs = ExitMs)
    {
        return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    int exitCode() const
    {
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    std::array<int, 2> m_blockedPipe{-1, -1};
};

// A simulated radio at a link of its own, and a data directory.
struct Survey {
    QTemporaryDir dir;
    QString link = dir.filePath(QStringLiteral("radio"));
    QString data = dir.filePath(QStringLiteral("data"));
    RadioSimProcess radio;
    Soak::StepMagnitudes levels{};

    bool start(const QStringList &faults = {})
    {
        const std::optional<Soak::StepMagnitudes> magnitudes =
            Soak::magnitudesOf(RadioSimProcess::stepLevels(LevelOptions));
        if (!magnitudes)
            return false;
        levels = *magnitudes;
        return dir.isValid()
               && radio.start(LevelOptions + Paced + QStringList{QStringLiteral("--link"), link} + faults);
    }

    QStringList recorderArguments() const
    {
        return {QStringLiteral("--device"), link, QStringLiteral("--data"), data};
    }
    QString working() const { return QDir(data).filePath(QStringLiteral("lastScan.dat")); }
    QStringList dated() const
    {
        return QDir(data).entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name).filter(DatedName);
    }
    qint64 recordsIn(const QString &name) const
    {
        return QFileInfo(QDir(data).filePath(name)).size() / ScanRecord::Size;
    }
    qint64 requests() const { return radio.receivedBytes().count("RSSI!"); }
    // The passes the radio saw complete: the last step asked for, then the first.
    qint64 passesCompleted() const { return radio.receivedBytes().count(PassWrap); }
    bool waitForRequests(qint64 count) const
    {
        return waitUntil([&] { return requests() >= count; });
    }

    // Every recording in the data directory whole, numbered 1 ... n, and
    // the radio's own level at every step.
    QString unsoundRecording() const
    {
        for (const QString &name : dated()) {
            const Soak::RecordingCheck check = Soak::checkRecording(QDir(data).filePath(name), levels);
            if (!check.sound())
                return check.problems.join(u'\n');
        }
        return {};
    }
};

}  // namespace

class RecorderProgramTest : public QObject {
    Q_OBJECT

private slots:
    // The radio says CLOSED after two passes: the scan is saved under its
    // dated name with exactly those two, and the recorder logs in again and
    // scans on.
    void closedAfterTwoPassesKeepsThemAndScansAgain()
    {
        Survey s;
        QVERIFY(s.start({QStringLiteral("--closed-after"), QString::number(2 * StepsPerPass)}));
        Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments()));

        QVERIFY2(recorder.waitForLines(QStringLiteral("scan started"), 2, ReconnectedMs),
                 qPrintable(recorder.log()));
        QVERIFY(s.waitForRequests(2 * StepsPerPass + 1 + 10));
        QCOMPARE(s.dated().size(), 1);
        QCOMPARE(QFileInfo(QDir(s.data).filePath(s.dated().first())).size(), 2 * ScanRecord::Size);
        QCOMPARE(s.unsoundRecording(), QString());
        QCOMPARE(s.radio.receivedBytes().count("PASS RJ36\r"), 2);
        QVERIFY(QFileInfo::exists(s.working()));

        const QStringList log = recorder.logLines();
        for (const char *event :
             {"connected to", "logged in", "scan started at", "CLOSED", "reconnecting in 5 s"})
            QVERIFY2(!log.filter(QLatin1String(event)).isEmpty(), event);
        QCOMPARE(log.filter(QStringLiteral("saved ")).value(0).section(u' ', 3, 3), s.dated().first() + u',');
        // Each recording's start says the local time's offset from UTC.
        QVERIFY(QRegularExpression(QStringLiteral(R"(scan started at \S+ \S+ \(UTC[+-]\d\d:\d\d\))"))
                    .match(recorder.log())
                    .hasMatch());
        // No progress line where no terminal is.
        QVERIFY(!recorder.log().contains(u'\r'));

        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 0);
    }

    // A termination signal in the middle of a pass ends the scan at once:
    // every pass completed before it is saved under the scan's dated name.
    void terminationMidPassSavesEveryCompletedPass_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void terminationMidPassSavesEveryCompletedPass()
    {
        QFETCH(int, signal);
        Survey s;
        QVERIFY(s.start());
        Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments()));
        QVERIFY(s.waitForRequests(2 * StepsPerPass + 10));
        recorder.signal(signal);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 0);

        QVERIFY(!QFileInfo::exists(s.working()));
        QCOMPARE(s.dated().size(), 1);
        QVERIFY(s.passesCompleted() >= 2);
        QCOMPARE(s.recordsIn(s.dated().first()), s.passesCompleted());
        QCOMPARE(s.unsoundRecording(), QString());
        QCOMPARE(recorder.linesWith(QStringLiteral("saved ") + s.dated().first()), 1);
    }

    // SIGHUP: the running pass ends, the scan is saved, and a new recording
    // starts at once on the same login.
    void hangUpStartsANewRecordingOnTheSameLogin()
    {
        Survey s;
        QVERIFY(s.start());
        Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments()));
        QVERIFY(s.waitForRequests(StepsPerPass + 10));
        recorder.signal(SIGHUP);
        QVERIFY2(recorder.waitForLines(QStringLiteral("scan started"), 2), qPrintable(recorder.log()));
        QVERIFY(waitUntil([&] { return QFileInfo(s.working()).size() >= ScanRecord::Size; }));
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 0);

        QCOMPARE(s.radio.receivedBytes().count("PASS "), 1);
        const QStringList dated = s.dated();
        QCOMPARE(dated.size(), 2);
        QVERIFY(s.recordsIn(dated[0]) >= 2);
        QVERIFY(s.recordsIn(dated[1]) >= 1);
        QCOMPARE(s.recordsIn(dated[0]) + s.recordsIn(dated[1]), s.passesCompleted());
        QCOMPARE(s.unsoundRecording(), QString());
    }

    // A second recorder on the same data directory says who holds it and
    // ends, having made, renamed, written or deleted nothing there and
    // never opened the radio's device.
    void secondRecorderTouchesNothingOfTheFirsts()
    {
        Survey s;
        QVERIFY(s.start());
        Recorder first;
        QVERIFY(first.start(s.recorderArguments()));
        QVERIFY(s.waitForRequests(StepsPerPass + 10));
        const auto listing = [&] {
            QStringList entries;
            for (const QFileInfo &entry : QDir(s.data).entryInfoList(QDir::AllEntries | QDir::Hidden
                                                                     | QDir::System | QDir::NoDotAndDotDot)) {
                struct stat info {};
                ::lstat(QFile::encodeName(entry.filePath()).constData(), &info);
                entries.append(QStringLiteral("%1 %2").arg(entry.fileName()).arg(info.st_ino));
            }
            return entries;
        };
        const QStringList before = listing();
        const QByteArray workingBefore = contents(s.working());
        const qint64 loginsBefore = s.radio.receivedBytes().count("\x1b");

        Recorder second;
        QCOMPARE(second.run(s.recorderArguments()), 3);
        QCOMPARE(second.logLines().size(), 1);
        QVERIFY2(second.log().contains(QStringLiteral("process %1").arg(first.processId())),
                 qPrintable(second.log()));
        QCOMPARE(listing(), before);
        QVERIFY(contents(s.working()).startsWith(workingBefore));
        QCOMPARE(s.radio.receivedBytes().count("\x1b"), loginsBefore);

        // The first records on as if nothing had happened.
        const qint64 records = QFileInfo(s.working()).size() / ScanRecord::Size;
        QVERIFY(waitUntil([&] { return QFileInfo(s.working()).size() / ScanRecord::Size > records; }));
        first.signal(SIGTERM);
        QVERIFY(first.waitForExit());
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(s.unsoundRecording(), QString());
    }

    // A log nobody reads holds up neither the scans nor the end after a
    // signal.
    void blockedLogHoldsNothingUp()
    {
        Survey s;
        QVERIFY(s.start());
        Recorder recorder;
        QVERIFY(recorder.blockStandardError());
        QVERIFY(recorder.start(s.recorderArguments()));
        QVERIFY(s.waitForRequests(2 * StepsPerPass + 10));
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 0);
        QCOMPARE(s.dated().size(), 1);
        QCOMPARE(s.recordsIn(s.dated().first()), s.passesCompleted());
    }

    // A recording that takes no more passes (here a file size limit of
    // three) ends its scan with those it holds; a new one tries again later,
    // on the same login.
    void recordingThatTakesNoMoreIsSavedAndTriedAgain()
    {
        Survey s;
        QVERIFY(s.start());
        Recorder recorder;
        recorder.limitFileSize(3 * ScanRecord::Size);
        QVERIFY(recorder.start(s.recorderArguments()));
        QVERIFY2(recorder.waitForLines(QStringLiteral("saved "), 2, 2 * ReconnectedMs),
                 qPrintable(recorder.log()));
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 0);

        QVERIFY(s.dated().size() >= 2);
        for (const QString &name : s.dated())
            QCOMPARE(s.recordsIn(name), 3);
        QCOMPARE(s.unsoundRecording(), QString());
        QCOMPARE(s.radio.receivedBytes().count("PASS "), 1);
        // Said once, not for every scan that meets it.
        QCOMPARE(recorder.linesWith(QStringLiteral("error:")), 1);
        QVERIFY(recorder.linesWith(QStringLiteral("the recording cannot be written")) >= 2);
    }

    // --passes counts across reconnections, and the recorder ends by itself
    // at the end of the last.
    void passesAreCountedAcrossReconnections()
    {
        Survey s;
        QVERIFY(s.start({QStringLiteral("--closed-after"), QString::number(2 * StepsPerPass)}));
        Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments()
                               + QStringList{QStringLiteral("--passes"), QStringLiteral("3")}));
        QVERIFY2(recorder.waitForExit(ReconnectedMs), qPrintable(recorder.log()));
        QCOMPARE(recorder.exitCode(), 0);
        const QStringList dated = s.dated();
        QCOMPARE(dated.size(), 2);
        QCOMPARE(s.recordsIn(dated[0]), 2);
        QCOMPARE(s.recordsIn(dated[1]), 1);
        QCOMPARE(s.unsoundRecording(), QString());
        QVERIFY(!QFileInfo::exists(s.working()));
    }

    // --duration ends the recorder at the end of a pass, whichever it is.
    void durationEndsAtTheEndOfAPass()
    {
        Survey s;
        QVERIFY(s.start());
        Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments()
                               + QStringList{QStringLiteral("--duration"), QStringLiteral("4s")}));
        QVERIFY2(recorder.waitForExit(ReconnectedMs), qPrintable(recorder.log()));
        QCOMPARE(recorder.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(s.working()));
        qint64 records = 0;
        for (const QString &name : s.dated())
            records += s.recordsIn(name);
        // Nothing was asked after the last step of the last pass, and every
        // pass that reached it is recorded.
        const QByteArray received = s.radio.receivedBytes();
        QVERIFY(received.endsWith("RX 927.6\rRSSI!\r"));
        QCOMPARE(records, received.count("RX 927.6\rRSSI!\r"));
        QCOMPARE(s.unsoundRecording(), QString());
        QVERIFY(recorder.linesWith(QStringLiteral("the duration is over")) >= 1);
    }

    // The password comes from its file and reaches the radio, and neither
    // the log nor the command line ever shows it. A wrong one shows as
    // scans that end without a pass, and the log says what to check.
    void passwordIsSentButNeverShown()
    {
        Survey s;
        QVERIFY(s.start({QStringLiteral("--password"), QStringLiteral("Secret-42")}));
        const QString passwordFile = s.dir.filePath(QStringLiteral("password"));
        QVERIFY(writeFile(passwordFile, "Secret-42\n"));
        Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments()
                               + QStringList{QStringLiteral("--password-file"), passwordFile}));
        QVERIFY(s.waitForRequests(StepsPerPass + 1));
        QVERIFY(
            !contents(QStringLiteral("/proc/%1/cmdline").arg(recorder.processId())).contains("Secret-42"));
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QVERIFY(s.radio.receivedBytes().contains("PASS Secret-42\r"));
        QVERIFY(!recorder.log().contains(QStringLiteral("Secret-42")));
        QCOMPARE(s.dated().size(), 1);
    }

    void wrongPasswordShowsAsScansWithoutPasses()
    {
        Survey s;
        QVERIFY(s.start({QStringLiteral("--password"), QStringLiteral("Other-7")}));
        const QString passwordFile = s.dir.filePath(QStringLiteral("password"));
        QVERIFY(writeFile(passwordFile, "Secret-42\n"));
        Recorder recorder;
        QVERIFY(recorder.start(s.recorderArguments()
                               + QStringList{QStringLiteral("--password-file"), passwordFile}));
        QVERIFY2(recorder.waitForLines(QStringLiteral("no reply within 2 s, 0 passes")),
                 qPrintable(recorder.log()));
        QVERIFY(recorder.logLines()
                    .filter(QStringLiteral("0 passes"))
                    .first()
                    .contains(QStringLiteral("--password-file")));
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 0);
        QVERIFY(s.dated().isEmpty());
        QVERIFY(!recorder.log().contains(QStringLiteral("Secret-42")));
    }

    // Everything from a profile: the port it names and that port's device,
    // the speed, the password and the frequency limits. The profile is
    // never written.
    void profileGivesEverySetting()
    {
        Survey s;
        QVERIFY(s.start({QStringLiteral("--password"), QStringLiteral("Secret-42")}));
        const QString profile = s.dir.filePath(QStringLiteral("ArdenoRevoRe.ini"));
        const QByteArray profileText = "[Program]\nPort=2\nSpeed=3\nRadioPassword=Secret-42\n"
                                       "[SerialDevices]\nCom2="
                                       + QFile::encodeName(s.link)
                                       + "\n[DefaultSettings]\nFLL=2\nForever=0\n";
        QVERIFY(writeFile(profile, profileText));
        QVERIFY(::chmod(QFile::encodeName(profile).constData(), 0644) == 0);
        const QDateTime written = QFileInfo(profile).lastModified();
        Recorder recorder;
        QVERIFY(recorder.start({QStringLiteral("--profile"), profile, QStringLiteral("--data"), s.data}));
        QVERIFY2(s.radio.waitForReceived("RX 899.0\rRSSI!\r", GenerousWaitMs), qPrintable(recorder.log()));
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 0);

        QVERIFY(s.radio.receivedBytes().contains("PASS Secret-42\r"));
        // The port probe may come at any speed; the login and the scan at the profile's.
        const QStringList scanned =
            s.radio.traceLines().filter(QRegularExpression(QStringLiteral("PASS|RX ")));
        QVERIFY(!scanned.isEmpty());
        for (const QString &line : scanned)
            QVERIFY2(line.startsWith(QStringLiteral("57600 ")), qPrintable(line));
        QCOMPARE(contents(profile), profileText);
        QCOMPARE(QFileInfo(profile).lastModified(), written);
        QCOMPARE(QFileInfo(profile).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
    }

    // Each bad argument ends the recorder with exit code 2 and one line
    // that says what is wrong, before anything is made.
    void badArgumentsEndWithOneLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        QTest::newRow("unknown option") << QStringList{"--colour", "red"} << "--colour";
        QTest::newRow("speed") << QStringList{"--device", "/dev/ttyUSB0", "--speed", "9600"} << "9600";
        QTest::newRow("nothing to measure")
            << QStringList{"--device", "/dev/ttyUSB0", "--groups", "Hi1,Hi2", "--to", "927.6"}
            << "nothing would be measured";
        QTest::newRow("no device") << QStringList{} << "--device";
        QTest::newRow("missing password file")
            << QStringList{"--device", "/dev/ttyUSB0", "--password-file", "/nonexistent/password"}
            << "/nonexistent/password";
        QTest::newRow("missing profile")
            << QStringList{"--profile", "/nonexistent/ArdenoRevoRe.ini"} << "/nonexistent/ArdenoRevoRe.ini";
    }

    void badArgumentsEndWithOneLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        Recorder recorder;
        QCOMPARE(recorder.run(arguments + QStringList{QStringLiteral("--data"), data}), 2);
        QCOMPARE(recorder.logLines().size(), 1);
        QVERIFY2(recorder.log().startsWith(QStringLiteral("spectrumscope-record: ")),
                 qPrintable(recorder.log()));
        QVERIFY2(recorder.log().contains(said), qPrintable(recorder.log()));
        QVERIFY(!QFileInfo::exists(data));
    }

    // Without --data the window's own directory below the data home; with
    // none to be had the recorder refuses.
    void dataDirectoryIsTheWindowsOrNone()
    {
        QTemporaryDir home;
        Recorder recorder;
        QProcessEnvironment environment = recorder.processEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
        recorder.setEnvironment(environment);
        QVERIFY(recorder.start({QStringLiteral("--device"), home.filePath(QStringLiteral("absent"))}));
        const QString data = home.filePath(QStringLiteral("share/SpectrumScope/Data"));
        QVERIFY(waitUntil([&] { return QFileInfo::exists(QDir(data).filePath(QStringLiteral(".lock"))); }));
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 0);

        Recorder homeless;
        environment.remove(QStringLiteral("XDG_DATA_HOME"));
        environment.insert(QStringLiteral("HOME"), home.filePath(QStringLiteral("gone")));
        homeless.setEnvironment(environment);
        QCOMPARE(homeless.run({QStringLiteral("--device"), QStringLiteral("/dev/ttyUSB0")}), 2);
        QCOMPARE(homeless.logLines().size(), 1);
        QVERIFY2(homeless.log().contains(QStringLiteral("--data")), qPrintable(homeless.log()));
    }

    // --quiet: only errors, such as a device that is not there (said once,
    // however often it is tried).
    void quietLogsOnlyErrors()
    {
        QTemporaryDir dir;
        Recorder recorder;
        QVERIFY(recorder.start({QStringLiteral("--device"), dir.filePath(QStringLiteral("absent")),
                                QStringLiteral("--data"), dir.path(), QStringLiteral("--quiet")}));
        QVERIFY(recorder.waitForLines(QStringLiteral("error:")));
        recorder.signal(SIGTERM);
        QVERIFY(recorder.waitForExit());
        QCOMPARE(recorder.exitCode(), 0);
        QCOMPARE(recorder.logLines().size(), 1);
        QVERIFY2(recorder.log().contains(QStringLiteral("absent")), qPrintable(recorder.log()));
    }

    void helpAndVersion()
    {
        Recorder help;
        QCOMPARE(help.run({QStringLiteral("--help")}), 0);
        QVERIFY(help.output().contains(QStringLiteral("--password-file")));
        QVERIFY(help.output().contains(QStringLiteral("never checks")));
        QVERIFY(help.log().isEmpty());
        Recorder version;
        QCOMPARE(version.run({QStringLiteral("--version")}), 0);
        QVERIFY(version.output().startsWith(QStringLiteral("spectrumscope-record ")));
    }
};

QTEST_GUILESS_MAIN(RecorderProgramTest)
#include "RecorderProgramTest.moc"
