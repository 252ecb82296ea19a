/*
 * Runs the built program as a separate process and checks how it ends and what it leaves on disk
 * or says on standard error. Each test copies the program into a fresh temporary directory,
 * prepares the files around it, and starts it on Qt's offscreen platform. It then waits for a
 * visible sign that start-up has got far enough: a directory, a caught signal in /proc, or a line
 * of text. Only then does it send the signal, since one sent too early would kill the process
 * before its own handler is in place.
 */
#include "ProgramCopy.h"
#include "WaitUntil.h"

#include "settings/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <grp.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only launches the program; callers follow with waitForStarted(). The test's own environment is
// kept, and just the platform plugin is replaced, so no display is needed.
void startOffscreen(QProcess &process, const QString &program)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    // The working directory differs from the program's own, so files that the tests find beside
    // the program cannot have got there through a relative path.
    process.setWorkingDirectory(QDir::tempPath());
    process.start(program, {});
}

QByteArray contents(const QString &path)
{
    // A file that cannot be opened reads as empty. catchesSignal() relies on this: once the
    // process is gone it finds no line and returns false.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the process has a handler of its own for the signal.
bool catchesSignal(qint64 pid, int signalNumber)
{
    const QByteArray status = contents(QStringLiteral("/proc/%1/status").arg(pid));
    for (const QByteArray &line : status.split('\n')) {
        // SigCgt is a hexadecimal mask in which bit n-1 stands for signal n. SIGTERM is 15, so a
        // mask of 4001 shifted right by 14 leaves 1, while SIGHUP, signal 1, is read from bit 0
        // without a shift.
        if (line.startsWith("SigCgt:"))
            return (line.sliced(7).trimmed().toULongLong(nullptr, 16) >> (signalNumber - 1)) & 1;
    }
    return false;
}

}  // namespace

// The built program, copied with its libraries into an empty directory and
// run there as a user would run it.
class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void terminationSignalShutsDownInOrder_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void terminationSignalShutsDownInOrder()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir dir;
        const QString program = copyBuiltWindow(dir.path());
        QVERIFY(!program.isEmpty());

        // Declared after the directory and so destroyed first: when a check fails early, QProcess
        // kills the program before its files are removed.
        QProcess process;
        startOffscreen(process, program);
        QVERIFY(process.waitForStarted());

        QVERIFY(waitUntil([&] { return QFileInfo(dir.filePath(QStringLiteral("Data"))).isDir(); }, 20000));
        // With no settings file yet, the values read further down can only have been written after
        // this point.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("ArdenoRevoRe.ini"))));
        ::kill(static_cast<pid_t>(process.processId()), signalNumber);
        QVERIFY(process.waitForFinished(20000));
        // A signal without a handler would end the process too, but Qt reports that as CrashExit.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);

        const Profile profile(dir.filePath(QStringLiteral("ArdenoRevoRe.ini")));
        const QList<std::pair<const char *, const char *>> defaults{
            {"LUL", "-40"},   {"LLL", "-120"},       {"FUL", "1"},     {"FLL", "3"},
            {"Mode", "0"},    {"Peak", "1"},         {"Average", "1"}, {"Spectrum", "1"},
            {"Channel", "0"}, {"AutoSaveScan", "0"}, {"Legend", "0"},
        };
        for (const auto &[key, value] : defaults)
            QCOMPARE(profile.readProfileValue(QStringLiteral("DefaultSettings"), QLatin1String(key)),
                     QLatin1String(value));
        // No port was chosen, so none is stored.
        QCOMPARE(profile.readProfileValue(QStringLiteral("Program"), QStringLiteral("Port")),
                 Profile::NotSet);
    }

    // The data directory is blocked by a file, so the start-up stops at its
    // message; a signal then ends the program before the stored settings
    // were applied, and they must stay as they were.
    void terminationDuringAStartUpMessageKeepsTheSettings_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void terminationDuringAStartUpMessageKeepsTheSettings()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir dir;
        const QString program = copyBuiltWindow(dir.path());
        QVERIFY(!program.isEmpty());
        QFile blocker(dir.filePath(QStringLiteral("Data")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString profilePath = dir.filePath(QStringLiteral("ArdenoRevoRe.ini"));
        // These values differ from the defaults, for example LUL=-60 against -40, so defaults
        // written over them would show in the byte comparison at the end.
        const QByteArray stored = "[DefaultSettings]\nLUL=-60\nMode=1\nLegend=1\n[Program]\nPort=1\n";
        QFile profile(profilePath);
        QVERIFY(profile.open(QIODevice::WriteOnly));
        profile.write(stored);
        profile.close();

        QProcess process;
        startOffscreen(process, program);
        QVERIFY(process.waitForStarted());
        // However early it comes once caught, the signal is taken in the
        // first event loop, the message's.
        QVERIFY(waitUntil([&] { return catchesSignal(process.processId(), signalNumber); }, 20000));
        ::kill(static_cast<pid_t>(process.processId()), signalNumber);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(contents(profilePath), stored);
    }

    // Run by a user the device does not let in, the program says at start-up
    // why the port is not offered, in the system's words and with what to do.
    void deviceTheUserMayNotOpenIsExplained()
    {
        // The child process gives up its user and groups below, which only root may do.
        if (::geteuid() != 0)
            QSKIP("running as another user needs root");
        // A pseudo-terminal takes the place of the serial device; openpty() puts the path of its
        // slave end in name, which the profile then gives as Com1.
        int master = -1;
        int slave = -1;
        char name[256] = {};
        QVERIFY(::openpty(&master, &slave, name, nullptr, nullptr) == 0);
        QVERIFY(::chmod(name, 0600) == 0);
        QTemporaryDir dir;
        const QString program = copyBuiltWindow(dir.path());
        QVERIFY(!program.isEmpty());
        // QTemporaryDir creates its directory for the owner alone, so the other user could neither
        // reach the program nor create files there.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
        QFile profile(dir.filePath(QStringLiteral("ArdenoRevoRe.ini")));
        QVERIFY(profile.open(QIODevice::WriteOnly));
        profile.write("[Program]\nPort=1\n[SerialDevices]\nCom1=" + QByteArray(name) + "\n");
        profile.close();
        QVERIFY(profile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                       | QFileDevice::ReadOther | QFileDevice::WriteOther));

        QProcess process;
        // Runs in the child between fork and exec. The order matters: after setuid() the process
        // may no longer change its groups. If a step fails, _exit() ends the child so the program
        // never runs with root's rights, which would open the device.
        process.setChildProcessModifier([] {
            constexpr uid_t nobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(125);
        });
        startOffscreen(process, program);
        QVERIFY(process.waitForStarted());
        const QByteArray expected =
            "spectrumscope: port 1 is not offered: " + QByteArray(name) + ": Permission denied.";
        QByteArray errors;
        // Output may arrive in pieces and each read empties the buffer, so the pieces are
        // collected and the whole is searched.
        QVERIFY(
            waitUntil([&] { return (errors += process.readAllStandardError()).contains(expected); }, 20000));
        // Cut from the start of the expected text to the end of its line, so the advice must stand
        // on the same line as the reason.
        const QByteArray line = errors.mid(errors.indexOf(expected)).split('\n').first();
        QVERIFY2(line.contains("\"dialout\"") && line.contains("usermod -aG dialout"), line.constData());
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        // The terminal is closed only after the program has ended, so the device path stays valid
        // while it runs.
        QVERIFY(process.waitForFinished(20000));
        ::close(slave);
        ::close(master);
    }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "ProgramTest.moc"
