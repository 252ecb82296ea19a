/*
 * Starts a copy of the installed program as a real process and checks where it keeps settings and
 * recordings, and what it does when it can keep them nowhere. A test copies the tree, builds a
 * scratch directory with the folders it needs, and passes an environment that points into it to
 * runUntilTerminated(). That helper starts the program, waits until it can be asked to stop, sends
 * SIGTERM and returns a Run. The test then looks at what is left on disk; the starting directory
 * and, without a portable marker, the program's own must be as they were.
 */
#include "settings/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The user database must give this account /nonexistent as its home: the row without HOME expects
// that path in the error lines.
constexpr uid_t Nobody = 65534;
// A user id no account has.
constexpr uid_t NoAccount = 54321;

// Permission bits without the file type, or -1 for a path that cannot be examined, so that a
// missing directory fails the comparison with 0700.
int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Hidden and system entries count too, so a stray dot directory shows up. The names come sorted,
// which lets callers compare them with a fixed list.
QStringList entriesOf(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// True once the process catches SIGTERM, so that the signal asks it to shut
// down instead of killing it.
bool catchesTermination(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // A process that is gone has no status file and counts as not catching the signal.
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // The SigCgt line is a hexadecimal mask in which signal n is bit n - 1. SIGTERM is 15, so bit
    // 14 decides: a mask of 4000 gives true. The 7 skips the label.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// Sets owner and group to the same id. Handing a file to another user takes root, so the tests
// that call this skip themselves first when not run as root.
void giveTo(const QString &path, uid_t user)
{
    QVERIFY(::chown(QFile::encodeName(path).constData(), user, user) == 0);
}

// The installed tree copied into a directory of its own, as a package or
// a moved tree puts it.
struct InstalledCopy {
    // QTemporaryDir creates it with mode 0700, so the constructor has to open it up before another
    // user can start the program. It is deleted with the copy, which must therefore outlive the
    // runs.
    QTemporaryDir root;
    QString program;

    InstalledCopy()
    {
        const QDir prefix(QStringLiteral(INSTALL_PREFIX));
        const QDir tree(root.path());
        // INSTALL_LIBDIR has to be relative to the prefix: filePath() hands an absolute path back
        // unchanged, and source and target would then be the same file.
        const QString library = QStringLiteral(INSTALL_LIBDIR "/libspanbar.so.1");
        const QString entry = QStringLiteral("share/applications/spectrumscope.desktop");
        // The files keep their places relative to each other, so what the program looks up from
        // its own location is found in the copy.
        for (const QString &path : {QStringLiteral("bin/spectrumscope"), library, entry}) {
            tree.mkpath(QFileInfo(path).path());
            QFile::copy(prefix.filePath(path), tree.filePath(path));
        }
        program = tree.filePath(QStringLiteral("bin/spectrumscope"));
        // Readable by every user, as an installed tree is.
        for (const QString &path : {root.path(), tree.filePath(QStringLiteral("bin"))})
            ::chmod(QFile::encodeName(path).constData(), 0755);
    }

    QString binDir() const { return QFileInfo(program).path(); }
};

struct Run {
    // True only for a normal exit with code 0 within the time allowed after SIGTERM.
    bool ended = false;
    // Just the lines that begin with the program's own prefix, so that messages from libraries do
    // not upset a test that expects none.
    QStringList errorLines;
    // How it ended and all it wrote on standard error, for a run that did not end well.
    QString account;
};

// In a sanitizer build the leak checker of a program run as another user
// must read its suppressions, which lie in a tree that user may not enter;
// it gets a copy it can read, or it fails every run that leaks.
void giveReadableSuppressions(QProcessEnvironment &environment, const QTemporaryDir &copyDir)
{
    const QString options = environment.value(QStringLiteral("LSAN_OPTIONS"));
    const QString key = QStringLiteral("suppressions=");
    const qsizetype start = options.indexOf(key);
    if (start < 0)
        return;
    const qsizetype end = options.indexOf(QLatin1Char(':'), start);
    // The options are separated by colons. In "suppressions=/a/b.supp:x=1" start is 0, the key has
    // 13 characters and end is 22, so 9 characters are taken: "/a/b.supp". With no colon after it,
    // -1 takes the rest.
    const QString path = options.mid(start + key.size(), end < 0 ? -1 : end - start - key.size());
    const QString copy = QDir(copyDir.path()).filePath(QStringLiteral("lsan.supp"));
    if (!QFile::copy(path, copy))
        return;
    ::chmod(QFile::encodeName(copyDir.path()).constData(), 0755);
    ::chmod(QFile::encodeName(copy).constData(), 0644);
    // Only the path changes; the other options stay as they were.
    environment.insert(QStringLiteral("LSAN_OPTIONS"), QString(options).replace(path, copy));
}

// Starts the program as the desktop's menu would, lets it come up, and ends
// it with SIGTERM.
Run runUntilTerminated(const QString &program, QProcessEnvironment environment, const QString &workingDir,
                       std::optional<uid_t> user = std::nullopt)
{
    // Lives until the run is over, because the program under test reads the copied file from it.
    QTemporaryDir suppressionsDir;
    if (user)
        giveReadableSuppressions(environment, suppressionsDir);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDir);
    // setpriv executes the program in its own place, so the process id stays the same and the
    // signal below reaches the program itself. Clearing the groups drops root's supplementary
    // groups, which could still open files to the user.
    if (user) {
        const QString id = QString::number(*user);
        process.start(QStringLiteral("setpriv"),
                      {QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                       QStringLiteral("--clear-groups"), program});
    } else {
        process.start(program, {});
    }
    Run run;
    if (!process.waitForStarted()) {
        run.account = QStringLiteral("did not start: ") + process.errorString();
        return run;
    }
    const qint64 pid = process.processId();
    QDeadlineTimer deadline(20000);
    // The wait ends when the handler is in place, after 20 s, or when the program has left by
    // itself. The short waitForFinished() is both the pause and what keeps the process state up to
    // date.
    while (!catchesTermination(pid) && !deadline.hasExpired() && process.state() == QProcess::Running)
        process.waitForFinished(20);
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    const bool finished = process.waitForFinished(20000);
    // Death by a signal is a CrashExit, so a program killed by SIGTERM does not count as ended
    // well.
    run.ended = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    // The unfinished case comes first, since exit status and code mean nothing while the program
    // still runs.
    run.account = !finished ? QStringLiteral("still running 20 s after SIGTERM\n")
                  : process.exitStatus() == QProcess::CrashExit
                      ? QStringLiteral("crashed\n")
                      : QStringLiteral("exit code %1\n").arg(process.exitCode());
    run.account += errors;
    for (const QString &line : errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("spectrumscope: ")))
            run.errorLines.append(line);
    return run;
}

// The ctest environment without its own XDG directories, on the offscreen
// platform.
QProcessEnvironment userEnvironment(const QString &home, const QString &runtimeDir)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "HOME"})
        environment.remove(QLatin1String(name));
    // A null home leaves HOME unset, so that the program has to fall back on the account's entry,
    // if there is one.
    if (!home.isNull())
        environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

}  // namespace

class InstalledProgramTest : public QObject {
    Q_OBJECT

private slots:
    void settingsAndRecordingsGoToTheirPlace_data()
    {
        // An empty column leaves the variable out of the environment.
        QTest::addColumn<QString>("xdgConfigHome");  // below the scratch directory
        QTest::addColumn<QString>("xdgDataHome");
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QString>("profile");  // "bin/" beside the program, else below the scratch directory
        QTest::addColumn<QString>("data");

        QTest::newRow("user's home") << ""
                                     << "" << false << "home/.config/SpectrumScope/ArdenoRevoRe.ini"
                                     << "home/.local/share/SpectrumScope/Data";
        // Neither directory is created by the test, so the program has to make the whole path
        // itself.
        QTest::newRow("XDG directories") << "config"
                                         << "share" << false << "config/SpectrumScope/ArdenoRevoRe.ini"
                                         << "share/SpectrumScope/Data";
        // With the marker, settings and recordings both go beside the program, although a usable
        // home exists.
        QTest::newRow("portable file beside the program") << ""
                                                          << "" << true << "bin/ArdenoRevoRe.ini"
                                                          << "bin/Data";
    }

    void settingsAndRecordingsGoToTheirPlace()
    {
        QFETCH(QString, xdgConfigHome);
        QFETCH(QString, xdgDataHome);
        QFETCH(bool, portable);
        QFETCH(QString, profile);
        QFETCH(QString, data);

        InstalledCopy tree;
        QTemporaryDir scratch;
        const QDir place(scratch.path());
        for (const char *folder : {"home", "runtime", "cwd"})
            QVERIFY(place.mkdir(QLatin1String(folder)));
        QProcessEnvironment environment = userEnvironment(place.filePath("home"), place.filePath("runtime"));
        if (!xdgConfigHome.isEmpty())
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), place.filePath(xdgConfigHome));
        if (!xdgDataHome.isEmpty())
            environment.insert(QStringLiteral("XDG_DATA_HOME"), place.filePath(xdgDataHome));
        if (portable) {
            // The marker is an empty file: its presence is what counts.
            QFile marker(QDir(tree.binDir()).filePath(QStringLiteral("portable")));
            QVERIFY(marker.open(QIODevice::WriteOnly));
        }
        // "bin/Data" becomes Data in the copied tree's bin directory, the 4 cutting off "bin/";
        // other paths lie below the scratch directory.
        const auto resolve = [&](const QString &path) {
            return path.startsWith(QLatin1String("bin/")) ? QDir(tree.binDir()).filePath(path.mid(4))
                                                          : place.filePath(path);
        };

        const Run first = runUntilTerminated(tree.program, environment, place.filePath("cwd"));
        QVERIFY2(first.ended, qPrintable(first.account));
        QCOMPARE(first.errorLines, QStringList());
        QVERIFY(QFileInfo(resolve(data)).isDir());
        const Profile settings(resolve(profile));
        // The first run has to leave a settings file with the defaults already written into it.
        QCOMPARE(settings.readProfileValue(QStringLiteral("DefaultSettings"), QStringLiteral("LUL")),
                 QStringLiteral("-40"));
        // A value other than the default shows whether the second start reads the file or writes
        // the defaults over it.
        QVERIFY(settings.writeProfileValue(QStringLiteral("DefaultSettings"), QStringLiteral("LUL"),
                                           QStringLiteral("-60")));

        const Run second = runUntilTerminated(tree.program, environment, place.filePath("cwd"));
        QVERIFY2(second.ended, qPrintable(second.account));
        QCOMPARE(settings.readProfileValue(QStringLiteral("DefaultSettings"), QStringLiteral("LUL")),
                 QStringLiteral("-60"));

        // The portable row is left out, because its marker, settings and recordings belong in the
        // program's directory.
        if (!portable) {
            QCOMPARE(entriesOf(tree.binDir()), QStringList{"spectrumscope"});
            // Both directories must be open to their owner alone.
            QCOMPARE(modeOf(QFileInfo(resolve(profile)).path()), 0700);
            QCOMPARE(modeOf(resolve(data)), 0700);
        }
        QVERIFY(entriesOf(place.filePath("cwd")).isEmpty());
    }

    void withNowhereToKeepSettingsItRunsWithTheDefaults_data()
    {
        QTest::addColumn<QString>("home");  // below the scratch directory
        QTest::addColumn<QString>("xdgConfigHome");
        // One entry for each error line expected, in the order the program writes them: settings
        // first, then recordings.
        QTest::addColumn<QStringList>("reported");  // where, below the scratch directory
        QTest::addColumn<QString>("data");          // created anyway

        // The program must report both places and not create the missing home.
        QTest::newRow("HOME does not exist")
            << "gone"
            << "" << QStringList{"gone/.config/SpectrumScope", "gone/.local/share/SpectrumScope/Data"} << "";
        // No directory can be made below a plain file, so the settings fail, while the recordings
        // still find their place in the home.
        QTest::newRow("XDG_CONFIG_HOME is a file")
            << "home"
            << "home/settings.txt" << QStringList{"home/settings.txt/SpectrumScope"}
            << "home/.local/share/SpectrumScope/Data";
    }

    void withNowhereToKeepSettingsItRunsWithTheDefaults()
    {
        QFETCH(QString, home);
        QFETCH(QString, xdgConfigHome);
        QFETCH(QStringList, reported);
        QFETCH(QString, data);

        InstalledCopy tree;
        QTemporaryDir scratch;
        const QDir place(scratch.path());
        for (const char *folder : {"home", "runtime", "cwd"})
            QVERIFY(place.mkdir(QLatin1String(folder)));
        // Created in both rows, though only the second points XDG_CONFIG_HOME at it.
        QFile settingsFile(place.filePath("home/settings.txt"));
        QVERIFY(settingsFile.open(QIODevice::WriteOnly));
        settingsFile.close();
        QProcessEnvironment environment = userEnvironment(place.filePath(home), place.filePath("runtime"));
        if (!xdgConfigHome.isEmpty())
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), place.filePath(xdgConfigHome));
        // Taken before the start, to show later that a run with nowhere to keep things added
        // nothing here.
        const QStringList before = entriesOf(place.filePath("home"));

        const Run run = runUntilTerminated(tree.program, environment, place.filePath("cwd"));
        QVERIFY2(run.ended, qPrintable(run.account));
        // Compared first, so that the loop below stays within the list.
        QCOMPARE(run.errorLines.size(), reported.size());
        for (int i = 0; i < reported.size(); ++i)
            QVERIFY2(run.errorLines[i].contains(place.filePath(reported[i]) + QStringLiteral(": ")),
                     qPrintable(run.errorLines[i]));

        QCOMPARE(entriesOf(tree.binDir()), QStringList{"spectrumscope"});
        QVERIFY(entriesOf(place.filePath("cwd")).isEmpty());
        // The file standing in the way must be neither replaced nor written to.
        QCOMPARE(QFileInfo(place.filePath("home/settings.txt")).size(), 0);
        if (data.isEmpty())
            QCOMPARE(entriesOf(place.filePath("home")), before);
        else
            QVERIFY(QFileInfo(place.filePath(data)).isDir());
        QVERIFY(!QFileInfo::exists(place.filePath("gone")));
    }

    // Root may write anywhere; the program's users may not.
    void anUnprivilegedUserKeepsSettingsInTheirHome_data()
    {
        QTest::addColumn<QString>("home");
        // This column also decides whether the home is given to the user. Of the home names the
        // test reads only "unset"; the others are labels.
        QTest::addColumn<QString>("reason");  // why nothing can be kept; empty when it can
        QTest::newRow("fresh home of their own") << "own"
                                                 << "";
        QTest::newRow("home not writable") << "root's"
                                           << "Permission denied";
        QTest::newRow("no HOME: the account's, which does not exist") << "unset"
                                                                      << "/nonexistent does not exist";
    }

    void anUnprivilegedUserKeepsSettingsInTheirHome()
    {
        QFETCH(QString, home);
        QFETCH(QString, reason);
        const bool homeWritable = reason.isEmpty();
        // Only root can change to another user id and give files away.
        if (::geteuid() != 0)
            QSKIP("needs root to start the program as another user");
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("setpriv is missing");

        InstalledCopy tree;
        QTemporaryDir scratch;
        const QDir place(scratch.path());
        ::chmod(QFile::encodeName(scratch.path()).constData(), 0755);
        for (const char *folder : {"home", "runtime", "cwd"})
            QVERIFY(place.mkdir(QLatin1String(folder)));
        giveTo(place.filePath("runtime"), Nobody);
        ::chmod(QFile::encodeName(place.filePath("runtime")).constData(), 0700);
        // The user could write here, so an empty directory afterwards means that the program chose
        // not to.
        giveTo(place.filePath("cwd"), Nobody);
        // Otherwise the home stays root's, and the user cannot create anything in it.
        if (homeWritable)
            giveTo(place.filePath("home"), Nobody);
        const QProcessEnvironment environment = userEnvironment(
            home == QLatin1String("unset") ? QString() : place.filePath("home"), place.filePath("runtime"));
        const QString profile = place.filePath("home/.config/SpectrumScope/ArdenoRevoRe.ini");
        const QString data = place.filePath("home/.local/share/SpectrumScope/Data");

        // The first start meets an empty home, the second what the first one left. Where nothing
        // can be kept, both must report the same trouble and still end well.
        for (int start = 1; start <= 2; ++start) {
            const Run run = runUntilTerminated(tree.program, environment, place.filePath("cwd"), Nobody);
            QVERIFY2(run.ended, qPrintable(run.account));
            if (homeWritable) {
                QCOMPARE(run.errorLines, QStringList());
            } else {
                // One line for the settings and one for the recordings.
                QCOMPARE(run.errorLines.size(), 2);
                for (const QString &line : run.errorLines)
                    QVERIFY2(line.contains(reason), qPrintable(line));
            }
            if (start == 1 && homeWritable) {
                QVERIFY(Profile(profile).writeProfileValue(QStringLiteral("DefaultSettings"),
                                                           QStringLiteral("LLL"), QStringLiteral("-110")));
                // The test has just written the file as root; the program must own it again before
                // the second start.
                giveTo(profile, Nobody);
            }
        }

        QCOMPARE(entriesOf(tree.binDir()), QStringList{"spectrumscope"});
        QVERIFY(entriesOf(place.filePath("cwd")).isEmpty());
        if (homeWritable) {
            // The value written between the two starts has survived the second.
            QCOMPARE(
                Profile(profile).readProfileValue(QStringLiteral("DefaultSettings"), QStringLiteral("LLL")),
                QStringLiteral("-110"));
            QVERIFY(QFileInfo(data).isDir());
            QCOMPARE(QFileInfo(data).ownerId(), Nobody);
            QCOMPARE(modeOf(data), 0700);
        } else {
            QVERIFY(entriesOf(place.filePath("home")).isEmpty());
        }
    }

    // No HOME and no account entry: there is nowhere to keep anything, and
    // the directory the program was started in, with its recordings, is
    // left alone.
    void withoutAnyHomeTheStartingDirectoryIsLeftAlone()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to start the program as a user without an account");
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("setpriv is missing");
        // An account with this id would bring a home directory with it, and the case under test
        // would not arise.
        if (::getpwuid(NoAccount))
            QSKIP("the user id meant to have no account has one here");

        InstalledCopy tree;
        QTemporaryDir scratch;
        const QDir place(scratch.path());
        ::chmod(QFile::encodeName(scratch.path()).constData(), 0755);
        // There is no home folder here, since the environment names none.
        for (const char *folder : {"runtime", "cwd"}) {
            QVERIFY(place.mkdir(QLatin1String(folder)));
            giveTo(place.filePath(QLatin1String(folder)), NoAccount);
        }
        ::chmod(QFile::encodeName(place.filePath("runtime")).constData(), 0700);
        // Listed in the order entriesOf() returns them, digits before letters, as they are
        // compared directly below.
        const QStringList recordings{"2009-10-30_16-48-49.dat", "lastScan.dat"};
        for (const QString &name : recordings) {
            QFile file(place.filePath(QStringLiteral("cwd/") + name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(2 * 604, '\x50'));
            file.close();
            // The files belong to the user who runs the program, so permissions are not what keeps
            // them unchanged.
            giveTo(file.fileName(), NoAccount);
        }

        const Run run =
            runUntilTerminated(tree.program, userEnvironment(QString(), place.filePath("runtime")),
                               place.filePath("cwd"), NoAccount);
        QVERIFY2(run.ended, qPrintable(run.account));
        QCOMPARE(run.errorLines.size(), 2);
        for (const QString &line : run.errorLines)
            QVERIFY2(line.contains(QStringLiteral("nor HOME names an absolute directory")), qPrintable(line));
        QCOMPARE(entriesOf(place.filePath("cwd")), recordings);
        // The names alone would not show a recording that was cut short or added to.
        for (const QString &name : recordings)
            QCOMPARE(QFileInfo(place.filePath(QStringLiteral("cwd/") + name)).size(), 2 * 604);
        QCOMPARE(entriesOf(tree.binDir()), QStringList{"spectrumscope"});
    }
};

// The test itself needs no GUI application: the windows belong to the processes it starts.
QTEST_GUILESS_MAIN(InstalledProgramTest)
#include "InstalledProgramTest.moc"
