#include "ProgramCopy.h"
#include "RadioSimProcess.h"
#include "SoakChecks.h"
#include "TestWindow.h"
#include "WaitUntil.h"

#include "platform/TerminationSignals.h"
#include "recordings/RecordingReader.h"
#include "settings/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include <sys/resource.h>

namespace {

const QString WorkingName = QStringLiteral("lastScan.dat");
// The program connects by itself ten seconds after it starts.
constexpr int ScanStartTimeoutMs = 40000;
constexpr int ExitTimeoutMs = 20000;
const QByteArray PassStart = "RX 902.2\rRSSI!\r";

const QStringList LevelOptions{
    QStringLiteral("--signal"),    QStringLiteral("903.0:-52"),   QStringLiteral("--signal"),
    QStringLiteral("915.0:-45:2"), QStringLiteral("--line-rate"), QStringLiteral("auto"),
};
// A second radio with carriers of its own, so its passes are told apart.
const QStringList OtherLevelOptions{
    QStringLiteral("--signal"),  QStringLiteral("910.0:-40"),   QStringLiteral("--signal"),
    QStringLiteral("925.0:-60"), QStringLiteral("--line-rate"), QStringLiteral("auto"),
};

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reading requests sent since the last pass began.
qint64 stepsIntoPass(const QByteArray &log)
{
    const qsizetype start = log.lastIndexOf(PassStart);
    return start < 0 ? 0 : log.sliced(start).count("RSSI!");
}

// Returns the moment the request has come, so a kill lands a few steps into
// a pass, not at its end.
bool waitForStep(const RadioSimProcess &radio, qint64 requests)
{
    return waitUntil([&] { return radio.receivedBytes().count("RSSI!") >= requests; }, ScanStartTimeoutMs);
}

qint64 recordsIn(const QString &path)
{
    return QFileInfo(path).size() / ScanRecord::Size;
}

// The seed of the random kill moments: SPECTRUMSCOPE_CRASH_SEED replays a run's, else a fresh one.
quint32 crashSeed()
{
    bool given = false;
    const uint seed = qEnvironmentVariable("SPECTRUMSCOPE_CRASH_SEED").toUInt(&given);
    return given ? seed : QRandomGenerator::system()->generate();
}

// The dated name a recording is kept under: its first pass's start time,
// as "2009-10-30_16-48-49.dat".
QString datedNameOf(const QString &path)
{
    RecordingReader reader;
    if (reader.open(path) != RecordingReader::OpenError::None)
        return {};
    const std::optional<ScanRecord> first = reader.readRecord(1);
    const std::optional<WallClock> clock = first ? parseWallClock(first->PassTime) : std::nullopt;
    if (!clock)
        return {};
    return QDateTime(clock->date(), clock->time()).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + ".dat";
}

// The built program with its libraries in a directory of its own, its port
// 1 the simulated radio, "Run Forever" on.
class InstalledProgram {
public:
    // Its settings and its recordings beside it.
    bool install(const QString &device) { return copyProgramTo(m_dir.path()) && writeRadioProfile(device); }

    // Installed in a tree (bin/ and share/applications/), as a package puts
    // it: its settings below a configuration home of its own, its
    // recordings below the data home every instance of the user shares.
    bool installInTree(const QString &device, const QString &dataHome)
    {
        m_configHome = m_dir.filePath(QStringLiteral("config"));
        m_dataHome = dataHome;
        const QString applications = m_dir.filePath(QStringLiteral("share/applications"));
        QFile desktopEntry(QDir(applications).filePath(QStringLiteral("spectrumscope.desktop")));
        return QDir().mkpath(applications) && desktopEntry.open(QIODevice::WriteOnly)
               && QDir().mkpath(QFileInfo(profilePath()).path())
               && copyProgramTo(m_dir.filePath(QStringLiteral("bin"))) && writeRadioProfile(device);
    }

    bool writeProfile(const QByteArray &text)
    {
        QFile file(profilePath());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
    }

    // Every file the program writes ends at this many bytes.
    void limitFileSize(qint64 bytes)
    {
        m_process.setChildProcessModifier([bytes] {
            const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }

    bool start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (!m_configHome.isEmpty()) {
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_configHome);
            environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome);
        }
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(QDir::tempPath());
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(m_program, {});
        return m_process.waitForStarted();
    }

    void signal(int number) { ::kill(static_cast<pid_t>(m_process.processId()), number); }
    bool waitForExit() { return m_process.waitForFinished(ExitTimeoutMs); }
    QProcess &process() { return m_process; }

    QString profilePath() const
    {
        if (m_configHome.isEmpty())
            return m_dir.filePath(QStringLiteral("ArdenoRevoRe.ini"));
        return QDir(m_configHome).filePath(QStringLiteral("SpectrumScope/ArdenoRevoRe.ini"));
    }
    QString dataPath(const QString &name = {}) const
    {
        const QString data = m_dataHome.isEmpty()
                                 ? m_dir.filePath(QStringLiteral("Data"))
                                 : QDir(m_dataHome).filePath(QStringLiteral("SpectrumScope/Data"));
        return QDir(data).filePath(name);
    }
    QStringList recordings() const
    {
        return QDir(dataPath()).entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name);
    }

private:
    bool copyProgramTo(const QString &directory)
    {
        m_program = m_dir.isValid() ? copyBuiltWindow(directory) : QString();
        return !m_program.isEmpty();
    }

    bool writeRadioProfile(const QString &device)
    {
        return writeProfile(Soak::radioProfile(
            device, "[Program]\nPort=1\nSpeed=4\n[DefaultSettings]\nForever=1\nLUL=-55\n"));
    }

    QTemporaryDir m_dir;
    QString m_configHome;
    QString m_dataHome;
    QString m_program;
    QProcess m_process;
};

}  // namespace

// The recording when the program dies: killed outright in the middle of a
// pass, or stopped by a termination signal during a scan.
class CrashSafetyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const quint32 seed = crashSeed();
        m_random.seed(seed);
        qInfo("crash-safety: seed %u (SPECTRUMSCOPE_CRASH_SEED=%u replays its kill delays)", seed, seed);
        const std::optional<Soak::StepMagnitudes> levels =
            Soak::magnitudesOf(RadioSimProcess::stepLevels(LevelOptions));
        QVERIFY(levels);
        m_levels = *levels;
        const std::optional<Soak::StepMagnitudes> otherLevels =
            Soak::magnitudesOf(RadioSimProcess::stepLevels(OtherLevelOptions));
        QVERIFY(otherLevels);
        m_otherLevels = *otherLevels;
        QVERIFY(m_otherLevels != m_levels);
    }

    void killedMidPassLosesAtMostThatPass()
    {
        RadioSimProcess radio;
        QVERIFY(radio.start(LevelOptions));
        InstalledProgram program;
        QVERIFY(program.install(radio.devicePath()));
        const QString working = program.dataPath(WorkingName);

        // Killed a few steps into the third pass.
        QVERIFY(program.start());
        QVERIFY(waitUntil([&] { return recordsIn(working) >= 2; }, ScanStartTimeoutMs));
        const qint64 started = radio.receivedBytes().count(PassStart);
        QVERIFY(waitForStep(radio, 128 * started + 10));
        program.signal(SIGKILL);
        QVERIFY(program.waitForExit());
        QCOMPARE(program.process().exitStatus(), QProcess::CrashExit);

        const qint64 passesStarted = radio.receivedBytes().count(PassStart);
        const qint64 steps = stepsIntoPass(radio.receivedBytes());
        QVERIFY2(steps > 0 && steps < 128, qPrintable(QString::number(steps)));
        const Soak::RecordingCheck killed = Soak::checkRecording(working, m_levels);
        QVERIFY2(killed.sound(), qPrintable(killed.problems.join(u'\n')));
        QCOMPARE(killed.records, passesStarted - 1);
        const QByteArray killedBytes = contents(working);

        // A write the kill cut short leaves part of a record behind.
        QFile torn(working);
        QVERIFY(torn.open(QIODevice::Append));
        QVERIFY(torn.write(encodeScanRecord(ScanRecord()).first(ScanRecord::Size / 3)) > 0);
        torn.close();

        // The next scan keeps the passes under the first one's dated name
        // before it starts a working file of its own.
        const QString keptName = datedNameOf(working);
        QVERIFY(!keptName.isEmpty());
        const qint64 logBefore = radio.receivedBytes().size();
        QVERIFY(program.start());
        QVERIFY(waitUntil([&] { return program.recordings().contains(keptName) && recordsIn(working) >= 1; },
                          ScanStartTimeoutMs));
        QCOMPARE(program.recordings(), QStringList({keptName, WorkingName}));
        QCOMPARE(contents(program.dataPath(keptName)), killedBytes);

        // Killed again at any moment, a random wait's point: every completed
        // pass is on disk.
        const int killDelayMs = m_random.bounded(1500);
        qInfo("crash-safety: killed again %d ms after the new working file held a pass", killDelayMs);
        QTest::qWait(killDelayMs);
        program.signal(SIGKILL);
        QVERIFY(program.waitForExit());
        const qint64 secondPasses = radio.receivedBytes().sliced(logBefore).count(PassStart);
        const Soak::RecordingCheck second = Soak::checkRecording(working, m_levels);
        QVERIFY2(second.sound(), qPrintable(second.problems.join(u'\n')));
        QVERIFY2(
            second.records == secondPasses - 1 || second.records == secondPasses,
            qPrintable(QStringLiteral("%1 passes begun, %2 on disk").arg(secondPasses).arg(second.records)));
    }

    void terminationDuringAScanShutsDownInOrder()
    {
        RadioSimProcess radio;
        QVERIFY(radio.start(LevelOptions));
        InstalledProgram program;
        QVERIFY(program.install(radio.devicePath()));
        const QString working = program.dataPath(WorkingName);
        QVERIFY(program.start());
        QVERIFY(waitUntil([&] { return recordsIn(working) >= 1; }, ScanStartTimeoutMs));

        // Settings written at the login are taken away, so only the
        // shutdown can bring them back.
        const QByteArray stored = contents(program.profilePath());
        QVERIFY(stored.contains("[DefaultSettings]"));
        QVERIFY(program.writeProfile(Soak::radioProfile(radio.devicePath(), "[Program]\nPort=1\nSpeed=4\n")));
        QVERIFY(waitForStep(radio, 128 * radio.receivedBytes().count(PassStart) + 10));
        program.signal(SIGTERM);
        QVERIFY(program.waitForExit());
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process().exitCode(), 0);

        const Profile profile(program.profilePath());
        QCOMPARE(profile.readProfileValue(QStringLiteral("DefaultSettings"), QStringLiteral("Mode")),
                 QStringLiteral("0"));
        QCOMPARE(profile.readProfileValue(QStringLiteral("DefaultSettings"), QStringLiteral("LUL")),
                 QStringLiteral("-55"));
        const Soak::RecordingCheck check = Soak::checkRecording(working, m_levels);
        QVERIFY2(check.sound(), qPrintable(check.problems.join(u'\n')));
        QVERIFY(stepsIntoPass(radio.receivedBytes()) < 128);
        QCOMPARE(check.records, radio.receivedBytes().count(PassStart) - 1);
        QCOMPARE(program.recordings(), QStringList{WorkingName});
    }

    // A file size limit refuses the fourth pass: the program lives on with
    // the three before it whole, and still shuts down in order.
    void fileSizeLimitEndsNothing()
    {
        RadioSimProcess radio;
        QVERIFY(radio.start(LevelOptions));
        InstalledProgram program;
        QVERIFY(program.install(radio.devicePath()));
        program.limitFileSize(3 * ScanRecord::Size + 200);
        const QString working = program.dataPath(WorkingName);
        QVERIFY(program.start());
        // The fourth pass has had all its readings, so its write is over.
        QVERIFY(waitUntil(
            [&] {
                return radio.receivedBytes().count("RSSI!") >= 4 * 128
                       || program.process().state() == QProcess::NotRunning;
            },
            ScanStartTimeoutMs));
        // It must not die of the refusal: a bounded wait for what must not come.
        QTest::qWait(500);
        QCOMPARE(program.process().state(), QProcess::Running);
        QCOMPARE(QFileInfo(working).size(), 3 * ScanRecord::Size);

        program.signal(SIGTERM);
        QVERIFY(program.waitForExit());
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process().exitCode(), 0);
        const Soak::RecordingCheck check = Soak::checkRecording(working, m_levels);
        QVERIFY2(check.sound(), qPrintable(check.problems.join(u'\n')));
        QCOMPARE(check.records, 3);
    }

    // Two programs of one user, each on a radio of its own, with one data
    // directory: the second records nothing there while the first does,
    // takes over once the first has ended, and every pass of each radio is
    // found whole.
    void twoProgramsOnOneDataDirectoryKeepEachRadiosPasses()
    {
        RadioSimProcess firstRadio;
        RadioSimProcess secondRadio;
        QVERIFY(firstRadio.start(LevelOptions));
        QVERIFY(secondRadio.start(OtherLevelOptions));
        QTemporaryDir dataHome;
        InstalledProgram first;
        InstalledProgram second;
        QVERIFY(first.installInTree(firstRadio.devicePath(), dataHome.path()));
        QVERIFY(second.installInTree(secondRadio.devicePath(), dataHome.path()));
        const QString working = first.dataPath(WorkingName);
        QCOMPARE(second.dataPath(WorkingName), working);

        QVERIFY(first.start());
        QVERIFY(waitUntil([&] { return recordsIn(working) >= 2; }, ScanStartTimeoutMs));
        // The second logs in twice, the connection retried ten seconds
        // after the first attempt, and asks its radio for no reading.
        QVERIFY(second.start());
        QVERIFY(waitUntil([&] { return secondRadio.receivedBytes().count("PASS ") >= 2; },
                          2 * ScanStartTimeoutMs));
        QVERIFY(!secondRadio.receivedBytes().contains("RSSI!"));
        QCOMPARE(first.recordings(), QStringList{WorkingName});

        first.signal(SIGTERM);
        QVERIFY(first.waitForExit());
        QCOMPARE(first.process().exitStatus(), QProcess::NormalExit);
        const QByteArray firstPasses = contents(working);
        const Soak::RecordingCheck firstCheck = Soak::checkRecording(working, m_levels);
        QVERIFY2(firstCheck.sound(), qPrintable(firstCheck.problems.join(u'\n')));
        QCOMPARE(firstCheck.records, firstRadio.receivedBytes().count(PassStart) - 1);
        const QString kept = datedNameOf(working);
        QVERIFY(!kept.isEmpty());

        QVERIFY(waitUntil([&] { return first.recordings().contains(kept) && recordsIn(working) >= 2; },
                          2 * ScanStartTimeoutMs));
        second.signal(SIGTERM);
        QVERIFY(second.waitForExit());
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.recordings(), (QStringList{kept, WorkingName}));
        QCOMPARE(contents(first.dataPath(kept)), firstPasses);
        const Soak::RecordingCheck secondCheck = Soak::checkRecording(working, m_otherLevels);
        QVERIFY2(secondCheck.sound(), qPrintable(secondCheck.problems.join(u'\n')));
        QCOMPARE(secondCheck.records, secondRadio.receivedBytes().count(PassStart) - 1);
    }

    // The same signal delivered to the window in this process, where the
    // port and the file can be seen closed.
    void terminationClosesTheRecordingAndThePort()
    {
        RadioSimProcess radio;
        QVERIFY(radio.start(LevelOptions));
        TestWindow t(
            Soak::radioProfile(radio.devicePath(), "[Program]\nPort=1\n[DefaultSettings]\nForever=1\n"),
            TwipsLayout(15, 15), 0.1);
        TerminationSignals termination;
        connect(&termination, &TerminationSignals::terminationRequested, t.window.get(), &MainWindow::unload);
        t.window->load();
        const QString working = QDir(t.window->dataDirectory()).filePath(WorkingName);
        QVERIFY(waitUntil([&] { return recordsIn(working) >= 1; }, ScanStartTimeoutMs));
        QVERIFY(waitForStep(radio, 128 * radio.receivedBytes().count(PassStart) + 10));
        QVERIFY(t.window->scanStatus().recordingOpen());
        QVERIFY(t.window->engine().portState().open);

        ::raise(SIGTERM);
        QVERIFY(waitUntil([&] { return t.window->hasShutDown(); }));
        QVERIFY(!t.window->engine().portState().open);
        QVERIFY(!t.window->scanStatus().recordingOpen());
        QVERIFY(!t.window->recording().isOpen());
        QVERIFY(t.profileBytes().contains("[DefaultSettings]"));
        const Soak::RecordingCheck check = Soak::checkRecording(working, m_levels);
        QVERIFY2(check.sound(), qPrintable(check.problems.join(u'\n')));
        QVERIFY(stepsIntoPass(radio.receivedBytes()) < 128);
        QCOMPARE(check.records, radio.receivedBytes().count(PassStart) - 1);
    }

private:
    QRandomGenerator m_random;
    Soak::StepMagnitudes m_levels{};
    Soak::StepMagnitudes m_otherLevels{};
};

QTEST_MAIN(CrashSafetyTest)
#include "CrashSafetyTest.moc"
