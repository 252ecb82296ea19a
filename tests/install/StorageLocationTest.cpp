/*
 * Checks how the program chooses where its settings and recordings live, and how it makes the
 * directories for them. The choice is tested as a table: strings describe an imaginary disk, which
 * chooseStorageLocation gets as the kindOf lookup of its facts. The creation tests work in a
 * temporary tree on the real disk and go in a fixed order: gather the facts, choose, create, then
 * look at problems and modes. The location is chosen before anything is created and
 * createStorageDirectories then works on that choice, so a change on the disk in between shows up
 * as a problem in the location.
 */
#include "settings/StorageLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

// A disk holding the given entries: a trailing slash marks a directory,
// and every folder above an entry is a directory too.
std::function<PathKind(const QString &)> diskWith(const QStringList &entries)
{
    // Entries must be absolute paths, because the walk up to the parents below ends at "/". With
    // an empty list even "/" counts as missing.
    QHash<QString, PathKind> kinds;
    for (const QString &entry : entries) {
        // The slash has to be looked at before cleanPath, which strips it.
        const bool isDirectory = entry.endsWith(QLatin1Char('/'));
        QString path = QDir::cleanPath(entry);
        kinds.insert(path, isDirectory ? PathKind::Directory : PathKind::Other);
        // For "/opt/ss/bin/portable" this adds /opt/ss/bin, /opt/ss, /opt and "/" as directories.
        // An insert replaces what an earlier entry said about the same path.
        while (path != QLatin1String("/")) {
            path = QFileInfo(path).path();
            kinds.insert(path, PathKind::Directory);
        }
    }
    // The table is captured by value, so the lookup stays valid after this function returns.
    return [kinds](const QString &path) { return kinds.value(path, PathKind::Missing); };
}

// Arguments come in the order of the table's first six columns. Five of them are strings in a row,
// so a swapped pair still compiles and only shows as a wrong result.
StorageFacts factsFor(const QString &programDir, const QString &home, const QString &accountHome,
                      const QString &xdgConfigHome, const QString &xdgDataHome, const QStringList &disk)
{
    StorageFacts facts;
    facts.programDir = programDir;
    facts.home = home;
    facts.accountHome = accountHome;
    facts.xdgConfigHome = xdgConfigHome;
    facts.xdgDataHome = xdgDataHome;
    facts.kindOf = diskWith(disk);
    return facts;
}

// Seen from /usr/bin this is ../share/applications/spectrumscope.desktop, the place where an entry
// marks the program as installed.
const QString InstalledEntry = QStringLiteral("/usr/share/applications/spectrumscope.desktop");

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky: a
// directory's 040700 becomes 0700. A failed stat gives -1, which equals no mode a test expects.
int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

}  // namespace

// QTest runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row.
class StorageLocationTest : public QObject {
    Q_OBJECT

private slots:
    void placeFollowsTheTreeAndTheEnvironment_data()
    {
        // Rows supply their values in the order of these calls, and each type has to match the
        // QFETCH or QTEST that reads the column. Plain string literals in a row are stored as
        // QString.
        QTest::addColumn<QString>("programDir");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("accountHome");
        QTest::addColumn<QString>("xdgConfigHome");
        QTest::addColumn<QString>("xdgDataHome");
        QTest::addColumn<QStringList>("disk");
        QTest::addColumn<bool>("besideProgram");
        QTest::addColumn<QString>("profilePath");
        QTest::addColumn<QString>("dataDir");
        QTest::addColumn<QStringList>("settingsMissing");
        QTest::addColumn<QStringList>("recordingsMissing");
        QTest::addColumn<QString>("settingsProblem");
        QTest::addColumn<QString>("recordingsProblem");

        const QString home = QStringLiteral("/home/ann");
        const QString profile = QStringLiteral("/home/ann/.config/SpectrumScope/ArdenoRevoRe.ini");
        const QString data = QStringLiteral("/home/ann/.local/share/SpectrumScope/Data");
        // Missing directories are listed from the outermost inwards, since each one needs its
        // parent before it can be made. The comparison is exact, so the order counts. The home
        // itself is not listed, because these rows have it on the disk.
        const QStringList freshSettings{"/home/ann/.config", "/home/ann/.config/SpectrumScope"};
        const QStringList freshRecordings{"/home/ann/.local", "/home/ann/.local/share",
                                          "/home/ann/.local/share/SpectrumScope", data};

        // No desktop entry stands in /src/build/share/applications, so everything stays beside the
        // program. Data is not on this disk either, yet the missing lists are empty: nothing is to
        // be created in this mode.
        QTest::newRow("build tree") << "/src/build/bin" << home << home << ""
                                    << "" << QStringList{"/src/build/bin/spectrumscope", "/home/ann/"} << true
                                    << "/src/build/bin/ArdenoRevoRe.ini"
                                    << "/src/build/bin/Data" << QStringList() << QStringList() << ""
                                    << "";
        // Only the program's own desktop entry counts; a shared prefix with some other program's
        // entry does not make this copy installed.
        QTest::newRow("copy beside another program's desktop entry")
            << "/opt/tools/bin" << home << home << ""
            << "" << QStringList{"/opt/tools/share/applications/other.desktop", "/home/ann/"} << true
            << "/opt/tools/bin/ArdenoRevoRe.ini"
            << "/opt/tools/bin/Data" << QStringList() << QStringList() << ""
            << "";
        QTest::newRow("installed, first start") << "/usr/bin" << home << home << ""
                                                << "" << QStringList{InstalledEntry, "/home/ann/"} << false
                                                << profile << data << freshSettings << freshRecordings << ""
                                                << "";
        QTest::newRow("installed, later start")
            << "/usr/bin" << home << home << ""
            << "" << QStringList{InstalledEntry, "/home/ann/.config/SpectrumScope/", data + "/"} << false
            << profile << data << QStringList() << QStringList() << ""
            << "";
        // /root/.config exists here, so the settings lack one directory while the recordings lack
        // all four.
        QTest::newRow("installed, run by root")
            << "/usr/bin"
            << "/root"
            << "/root"
            << ""
            << "" << QStringList{InstalledEntry, "/root/.config/"} << false
            << "/root/.config/SpectrumScope/ArdenoRevoRe.ini"
            << "/root/.local/share/SpectrumScope/Data" << QStringList{"/root/.config/SpectrumScope"}
            << QStringList{"/root/.local", "/root/.local/share", "/root/.local/share/SpectrumScope",
                           "/root/.local/share/SpectrumScope/Data"}
            << ""
            << "";
        // The file named portable in the program's directory outweighs the desktop entry. Without
        // it, the same tree in the next row keeps its files under the home.
        QTest::newRow("installed with a portable file beside it")
            << "/opt/ss/bin" << home << home << ""
            << ""
            << QStringList{"/opt/ss/share/applications/spectrumscope.desktop", "/opt/ss/bin/portable",
                           "/home/ann/"}
            << true << "/opt/ss/bin/ArdenoRevoRe.ini"
            << "/opt/ss/bin/Data" << QStringList() << QStringList() << ""
            << "";
        QTest::newRow("installed tree moved elsewhere")
            << "/opt/ss/bin" << home << home << ""
            << "" << QStringList{"/opt/ss/share/applications/spectrumscope.desktop", "/home/ann/"} << false
            << profile << data << freshSettings << freshRecordings << ""
            << "";
        // The trailing slash of the data value must not reach the resulting path. Nothing of /var
        // is on the disk, so the missing list starts right below "/".
        QTest::newRow("XDG directories given")
            << "/usr/bin" << home << home << "/cfg"
            << "/var/user/data/" << QStringList{InstalledEntry, "/cfg/"} << false
            << "/cfg/SpectrumScope/ArdenoRevoRe.ini"
            << "/var/user/data/SpectrumScope/Data" << QStringList{"/cfg/SpectrumScope"}
            << QStringList{"/var", "/var/user", "/var/user/data", "/var/user/data/SpectrumScope",
                           "/var/user/data/SpectrumScope/Data"}
            << ""
            << "";
        // One value of each kind: the config value is empty and the data value is relative. Both
        // fall back to the directories under the home.
        QTest::newRow("empty and relative XDG values count as unset")
            << "/usr/bin" << home << home << ""
            << "rel/data" << QStringList{InstalledEntry, "/home/ann/"} << false << profile << data
            << freshSettings << freshRecordings << ""
            << "";
        QTest::newRow("relative HOME: the account's home")
            << "/usr/bin"
            << "ann" << home << ""
            << "" << QStringList{InstalledEntry, "/home/ann/"} << false << profile << data << freshSettings
            << freshRecordings << ""
            << "";
        // With both XDG values usable, having no home is not a problem.
        QTest::newRow("no HOME but XDG directories")
            << "/usr/bin"
            << ""
            << ""
            << "/cfg"
            << "/dat" << QStringList{InstalledEntry, "/cfg/", "/dat/"} << false
            << "/cfg/SpectrumScope/ArdenoRevoRe.ini"
            << "/dat/SpectrumScope/Data" << QStringList{"/cfg/SpectrumScope"}
            << QStringList{"/dat/SpectrumScope", "/dat/SpectrumScope/Data"} << ""
            << "";
        // Unlike a missing XDG directory, a missing home is not put on the list to be created:
        // both lists stay empty and both problems name it.
        QTest::newRow("HOME does not exist")
            << "/usr/bin"
            << "/nonexistent"
            << "/nonexistent"
            << ""
            << "" << QStringList{InstalledEntry} << false
            << "/nonexistent/.config/SpectrumScope/ArdenoRevoRe.ini"
            << "/nonexistent/.local/share/SpectrumScope/Data" << QStringList() << QStringList()
            << "/nonexistent does not exist"
            << "/nonexistent does not exist";
        // The missing trailing slash makes /home/ann a file on this disk.
        QTest::newRow("HOME is a file")
            << "/usr/bin" << home << home << ""
            << "" << QStringList{InstalledEntry, "/home/ann"} << false << profile << data << QStringList()
            << QStringList() << "/home/ann is not a directory"
            << "/home/ann is not a directory";
        // Settings and recordings are judged apart: the file blocks the settings, while /home/ann,
        // a directory because it is the file's parent, still takes the recordings.
        QTest::newRow("XDG_CONFIG_HOME is a file")
            << "/usr/bin" << home << home << "/home/ann/settings.txt"
            << "" << QStringList{InstalledEntry, "/home/ann/settings.txt"} << false
            << "/home/ann/settings.txt/SpectrumScope/ArdenoRevoRe.ini" << data << QStringList()
            << freshRecordings << "/home/ann/settings.txt is not a directory"
            << "";
        QTest::newRow("a file where the data directory goes")
            << "/usr/bin" << home << home << ""
            << "" << QStringList{InstalledEntry, "/home/ann/.config/SpectrumScope/", data} << false << profile
            << data << QStringList() << QStringList() << "" << data + " is not a directory";
        // The account's home has to be absolute as well, so "relative" does not help. Both paths
        // come out empty and each problem names its own XDG variable.
        QTest::newRow("no home at all") << "/usr/bin"
                                        << ""
                                        << "relative"
                                        << ""
                                        << "" << QStringList{InstalledEntry} << false << ""
                                        << "" << QStringList() << QStringList()
                                        << "neither XDG_CONFIG_HOME nor HOME names an absolute directory"
                                        << "neither XDG_DATA_HOME nor HOME names an absolute directory";
    }

    void placeFollowsTheTreeAndTheEnvironment()
    {
        QFETCH(QString, programDir);
        QFETCH(QString, home);
        QFETCH(QString, accountHome);
        QFETCH(QString, xdgConfigHome);
        QFETCH(QString, xdgDataHome);
        QFETCH(QStringList, disk);

        const StorageLocation location =
            chooseStorageLocation(factsFor(programDir, home, accountHome, xdgConfigHome, xdgDataHome, disk));

        // QTEST compares with the named column of the current row and leaves the test at the first
        // difference, so later fields of that row go unchecked.
        QTEST(location.besideProgram, "besideProgram");
        QTEST(location.profilePath, "profilePath");
        QTEST(location.dataDir, "dataDir");
        QTEST(location.settings.missing, "settingsMissing");
        QTEST(location.recordings.missing, "recordingsMissing");
        QTEST(location.settings.problem, "settingsProblem");
        QTEST(location.recordings.problem, "recordingsProblem");
    }

    void problemsAreOneLineEach_data()
    {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QStringList>("lines");

        // The directories under /home/ann are still missing here, but they can be created, so
        // there is nothing to report.
        QTest::newRow("none") << "/home/ann" << QStringList();
        QTest::newRow("HOME does not exist")
            << "/gone"
            << QStringList{"spectrumscope: settings cannot be kept in /gone/.config/SpectrumScope: /gone "
                           "does not exist; running with the defaults",
                           "spectrumscope: recordings cannot be kept in "
                           "/gone/.local/share/SpectrumScope/Data: /gone does not exist"};
        // With no path to name, the "in ..." part of the message falls away.
        QTest::newRow("no home at all")
            << ""
            << QStringList{
                   "spectrumscope: settings cannot be kept: neither XDG_CONFIG_HOME nor HOME names an "
                   "absolute directory; running with the defaults",
                   "spectrumscope: recordings cannot be kept: neither XDG_DATA_HOME nor HOME names an "
                   "absolute directory"};
    }

    void problemsAreOneLineEach()
    {
        QFETCH(QString, home);
        // The account's home is empty, so an empty HOME has nothing to fall back on.
        const StorageLocation location =
            chooseStorageLocation(factsFor("/usr/bin", home, "", "", "", {InstalledEntry, "/home/ann/"}));
        QTEST(storageProblems(location), "lines");
    }

    void createdDirectoriesAreTheOwnersOnly_data()
    {
        QTest::addColumn<int>("umask");
        // A mode of 0700 passes through 022 unchanged. With no umask, a directory made with 0777
        // would keep all its bits and fail. With 0777, mkdir alone would leave mode 0, so the
        // owner's bits have to be set in spite of the umask.
        QTest::newRow("usual umask") << 022;
        QTest::newRow("no umask") << 0;
        QTest::newRow("umask taking the owner's bits") << 0777;
    }

    void createdDirectoriesAreTheOwnersOnly()
    {
        QFETCH(int, umask);
        QTemporaryDir root;
        const QDir home(root.filePath(QStringLiteral("home")));
        QVERIFY(QDir().mkdir(home.path()));
        QVERIFY(home.mkdir(QStringLiteral(".config")));
        // Set to 0755 outright, whatever umask the test runs under, so that the check below can
        // tell whether an existing directory was left as it was.
        QVERIFY(QFile::setPermissions(home.filePath(QStringLiteral(".config")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                          | QFile::ExeOther));
        StorageFacts facts = installedFacts(root);
        facts.home = home.path();

        // The umask belongs to the whole process, so it is put back before the first check: a
        // failing QVERIFY returns from the test at once. The local variable hides the function's
        // name, hence the leading colons.
        const mode_t previous = ::umask(mode_t(umask));
        StorageLocation location = chooseStorageLocation(facts);
        createStorageDirectories(location);
        ::umask(previous);

        QVERIFY(storageProblems(location).isEmpty());
        QCOMPARE(location.profilePath,
                 home.filePath(QStringLiteral(".config/SpectrumScope/ArdenoRevoRe.ini")));
        QCOMPARE(modeOf(home.filePath(QStringLiteral(".config"))), 0755);
        for (const QString &created : location.settings.missing + location.recordings.missing)
            QCOMPARE(modeOf(created), 0700);
        QCOMPARE(modeOf(location.dataDir), 0700);
        // Only directories are made at this stage, not the settings file.
        QVERIFY(!QFile::exists(location.profilePath));
    }

    void settingsAndRecordingsMayShareADirectory()
    {
        QTemporaryDir root;
        StorageFacts facts = installedFacts(root);
        // Both lists are made before anything exists, so xdg and xdg/SpectrumScope stand in each.
        // The second chain finds them already there and must not take that for a failure. The home
        // is never created, which does no harm with both XDG values set.
        facts.xdgConfigHome = facts.xdgDataHome = root.filePath(QStringLiteral("xdg"));

        StorageLocation location = chooseStorageLocation(facts);
        createStorageDirectories(location);

        QVERIFY(storageProblems(location).isEmpty());
        QVERIFY(QFileInfo(root.filePath(QStringLiteral("xdg/SpectrumScope/Data"))).isDir());
    }

    void aDirectoryThatCannotBeCreatedStopsItsChain()
    {
        QTemporaryDir root;
        StorageFacts facts = installedFacts(root);
        facts.home = root.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkdir(facts.home));
        StorageLocation location = chooseStorageLocation(facts);
        // Something else puts a file in the way after the choice was made.
        QFile blocker(facts.home + QStringLiteral("/.config"));
        // The choice saw .config as missing, so creating it now meets a file. An existing
        // directory would be accepted, but a file must be reported.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        createStorageDirectories(location);

        // The problem names the first directory that failed, not SpectrumScope below it, and the
        // recordings' chain still runs to its end.
        QCOMPARE(location.settings.problem,
                 QStringLiteral("cannot create %1: File exists").arg(blocker.fileName()));
        QVERIFY(location.recordings.problem.isEmpty());
        QVERIFY(QFileInfo(location.dataDir).isDir());
        // The Hidden flag is needed because both names start with a dot.
        QCOMPARE(QDir(facts.home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{".config", ".local"}));
    }

    void besideTheProgramNothingIsCreated()
    {
        QTemporaryDir root;
        // The temporary directory holds no desktop entry one level up in share/applications, so it
        // counts as a program's own directory.
        StorageFacts facts = StorageFacts::ofThisProcess(root.path());
        facts.home = root.filePath(QStringLiteral("home"));
        StorageLocation location = chooseStorageLocation(facts);
        createStorageDirectories(location);

        QVERIFY(location.besideProgram);
        QVERIFY(QDir(root.path()).isEmpty());
    }

private:
    // A real installed tree in root, run with root/home as its user's home.
    static StorageFacts installedFacts(const QTemporaryDir &root)
    {
        // The home is only named here, not created; a test that keeps files under it has to make
        // it first.
        const QDir tree(root.path());
        tree.mkpath(QStringLiteral("bin"));
        tree.mkpath(QStringLiteral("share/applications"));
        QFile entry(tree.filePath(QStringLiteral("share/applications/spectrumscope.desktop")));
        entry.open(QIODevice::WriteOnly);
        StorageFacts facts = StorageFacts::ofThisProcess(tree.filePath(QStringLiteral("bin")));
        facts.home = tree.filePath(QStringLiteral("home"));
        // Cleared so that the XDG variables of whoever runs the tests cannot lead the files out of
        // the temporary tree.
        facts.xdgConfigHome.clear();
        facts.xdgDataHome.clear();
        return facts;
    }
};

// The guiless main sets up a QCoreApplication, so the tests need no display. The class with
// Q_OBJECT is defined in a source file, which is why its moc output is included after it.
QTEST_GUILESS_MAIN(StorageLocationTest)
#include "StorageLocationTest.moc"
