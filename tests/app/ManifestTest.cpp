/*
 * Drives ensureManifest() and restartForManifest() against real files in a temporary directory,
 * with the Windows version supplied by a lambda and program starts only recorded, so the cases run
 * on a POSIX system. The path goes from a version through the decision to write, to the bytes and
 * mode on disk, and then to one restart. The tests share one directory and one manifest path, and
 * init() empties that path before each data row. A test that leaves something under another name
 * there, or a link, has to clear it itself where it could disturb later ones.
 */
#include "app/Manifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The whole file as it must stand on disk: 22 lines, each closed by CR LF, the last one included.
// It is spelled out here rather than built from buildManifestText(), so a change to the text in
// the program fails the comparison instead of moving both sides. The tests for incomplete files
// also cut their prefixes from it.
const QByteArray ExpectedFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
    "<assemblyIdentity\r\n"
    "version=\"1.0.0.0\"\r\n"
    "processorArchitecture=\"X86\"\r\n"
    "name=\"Ardeno.CarrylinkSS.SpectrumAnalyzer\"\r\n"
    "type=\"win32\"\r\n"
    "/>\r\n"
    "<description>ARDENO Carrylink SS Spectrum Analyzer</description>\r\n"
    "<dependency>\r\n"
    "<dependentAssembly>\r\n"
    "<assemblyIdentity\r\n"
    "type=\"win32\"\r\n"
    "name=\"Microsoft.Windows.Common-Controls\"\r\n"
    "version=\"6.0.0.0\"\r\n"
    "processorArchitecture=\"X86\"\r\n"
    "publicKeyToken=\"6595b64144ccf1df\"\r\n"
    "language=\"*\"\r\n"
    "/>\r\n"
    "</dependentAssembly>\r\n"
    "</dependency>\r\n"
    "</assembly>\r\n";

constexpr WindowsVersion WindowsXp{WindowsVersion::PlatformNT, 5, 1};
constexpr WindowsVersion Windows7{WindowsVersion::PlatformNT, 6, 1};
constexpr WindowsVersion Windows98{WindowsVersion::PlatformWindows, 4, 10};

// Octal, one read bit each for owner, group and others. It is an int so that it can be compared
// with modeOf() and stored in an int test column.
constexpr int ReadOnlyForAll = 0444;

// With the default file name the manifest path equals m_manifest, which init() clears. Any other
// name leads to a different file, which the calling test must remove.
ManifestEnvironment environmentIn(const QString &directory, WindowsVersion version,
                                  const QString &fileName = QStringLiteral("spectrumscope"))
{
    ManifestEnvironment environment;
    environment.programDirectory = directory;
    environment.programFileName = fileName;
    // The version is captured by value because the environment is returned and its query runs
    // after this parameter is gone.
    environment.queryVersion = [version] { return version; };
    return environment;
}

// An empty result can mean a missing file, an unreadable one or an empty one. Tests therefore
// compare it with contents that are not empty, or check existence separately.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The permission bits as the file system keeps them, whoever asks.
int modeOf(const QString &path)
{
    struct stat status {};
    // The mask drops the file type, so a regular file with st_mode 0100444 gives 0444. A failed
    // stat gives -1, which no mode can equal. Reading the mode needs no right to read the file
    // itself, so this works for mode 0 too.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// Creates or replaces the file, then sets exactly the given mode.
bool writeFile(const QString &path, const QByteArray &bytes, int mode)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    // Closing first flushes the buffered bytes. The mode comes last because chmod is not narrowed
    // by the umask, and because the file has to be open for writing before it may become
    // read-only.
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0;
}

// Records the starts it is asked for instead of starting anything.
struct RecordingStarter {
    // Entries at the same index in the two lists belong to one start.
    QStringList programs;
    QStringList directories;
    // What the starter reports back. It is read at the time of the call, so a test can change it
    // between two starts with the same recorder.
    bool succeeds = true;

    ProgramStarter starter()
    {
        // Captures this, so the recorder must outlive the starter and stay where it is.
        return [this](const QString &program, const QString &directory) {
            programs.append(program);
            directories.append(directory);
            return succeeds;
        };
    }
};

}  // namespace

// Lets a WindowsVersion be a test data column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(WindowsVersion)

class ManifestTest : public QObject {
    Q_OBJECT

private:
    // One directory serves the whole test object, so files other than m_manifest stay from one
    // test to the next until the object is destroyed.
    QTemporaryDir m_dir;
    QString m_manifest;

private slots:
    // Qt Test calls this before each test function, and before each row where there is data.
    void init()
    {
        m_manifest = m_dir.filePath(QStringLiteral("spectrumscope.exe.manifest"));
        // exists() follows links, so a link whose target is missing counts as absent and is not
        // removed here; linkInPlaceIsNotWrittenThrough() removes its own.
        if (QFileInfo::exists(m_manifest)) {
            QFile::setPermissions(m_manifest, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QVERIFY(QFile::remove(m_manifest));
        }
    }

    // Two different failures are kept apart: a known platform with a version that has no name
    // gives an empty string, while a platform other than 1 or 2 gives "Failed".
    void versionNames_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<QString>("name");

        QTest::newRow("95") << 1 << 4 << 0 << "Windows 95";
        QTest::newRow("98") << 1 << 4 << 10 << "Windows 98";
        QTest::newRow("Me") << 1 << 4 << 90 << "";
        QTest::newRow("NT 3.51") << 2 << 3 << 51 << "Windows NT 3.51";
        QTest::newRow("NT 4.0") << 2 << 4 << 0 << "Windows NT 4.0";
        // From here the NT rows with major version 5 or more share one name whatever the minor is:
        // 5.0, 5.1, 6.1 and 10.0 are all expected as "Windows XP".
        QTest::newRow("2000") << 2 << 5 << 0 << "Windows XP";
        QTest::newRow("XP") << 2 << 5 << 1 << "Windows XP";
        QTest::newRow("NT 6.1") << 2 << 6 << 1 << "Windows XP";
        QTest::newRow("NT 10.0") << 2 << 10 << 0 << "Windows XP";
        QTest::newRow("NT below 3") << 2 << 2 << 0 << "";
        QTest::newRow("Win32s") << 0 << 3 << 1 << "Failed";
        QTest::newRow("unknown platform") << 3 << 5 << 1 << "Failed";
        QTest::newRow("negative platform") << -1 << 0 << 0 << "Failed";
    }

    void versionNames()
    {
        QFETCH(int, platform);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(QString, name);
        QCOMPARE(getWindowsVersionName({platform, major, minor}), name);
    }

    void thisSystemIsNotWindowsSoNothingIsWritten()
    {
        if (QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows)
            QSKIP("only where the system is not Windows");
        QCOMPARE(getWindowsVersionName(currentWindowsVersion()), QStringLiteral("Failed"));

        // Filled by hand, since environmentIn() would put a fixed version in queryVersion and the
        // check of the running system would be lost.
        ManifestEnvironment environment;
        environment.programDirectory = m_dir.path();
        environment.programFileName = QStringLiteral("spectrumscope");
        RecordingStarter starts;
        QVERIFY(!restartForManifest(environment, starts.starter()));
        QVERIFY(!QFileInfo::exists(m_manifest));
        QVERIFY(starts.programs.isEmpty());
    }

    void textHasTwentyTwoLinesWithoutATrailingBreak()
    {
        const QString text = buildManifestText();
        // 22 parts mean 21 separators. A break at the end would add a 23rd, empty part.
        QCOMPARE(text.split(QStringLiteral("\r\n")).size(), 22);
        QVERIFY(!text.endsWith(QLatin1Char('\n')));
        // With 21 CR LF pairs already counted, a lone LF or a lone CR would make the two counts
        // differ.
        QCOMPARE(text.count(QLatin1Char('\n')), text.count(QLatin1Char('\r')));
    }

    void manifestPathAddsExeManifest_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("path");

        QTest::newRow("no extension") << "/opt/ss"
                                      << "spectrumscope"
                                      << "/opt/ss/spectrumscope.exe.manifest";
        // The separator is added only where the directory lacks one, so no double slash appears.
        QTest::newRow("directory ending in a slash") << "/opt/ss/"
                                                     << "spectrumscope"
                                                     << "/opt/ss/spectrumscope.exe.manifest";
        // A closing backslash counts as a separator as well, even when the test runs on a system
        // that uses slashes.
        QTest::newRow("directory ending in a backslash") << "C:\\SS\\"
                                                         << "RevoRe.exe"
                                                         << "C:\\SS\\RevoRe.exe.manifest";
        QTest::newRow(".exe") << "/opt/ss"
                              << "RevoRe.exe"
                              << "/opt/ss/RevoRe.exe.manifest";
        // The extension is recognised whatever its case, and the name keeps its own spelling:
        // RevoRe.EXE becomes RevoRe.EXE.manifest.
        QTest::newRow(".EXE") << "/opt/ss"
                              << "RevoRe.EXE"
                              << "/opt/ss/RevoRe.EXE.manifest";
        QTest::newRow(".eXe") << "/opt/ss"
                              << "RevoRe.eXe"
                              << "/opt/ss/RevoRe.eXe.manifest";
        // The dot is part of the match. This name ends in the letters exe but has no extension, so
        // the full .exe.manifest is added.
        QTest::newRow("exe without a dot") << "/opt/ss"
                                           << "revoreexe"
                                           << "/opt/ss/revoreexe.exe.manifest";
        QTest::newRow("another extension") << "/opt/ss"
                                           << "revore.bin"
                                           << "/opt/ss/revore.bin.exe.manifest";
    }

    void manifestPathAddsExeManifest()
    {
        QFETCH(QString, directory);
        QFETCH(QString, fileName);
        QFETCH(QString, path);
        QCOMPARE(manifestPath(directory, fileName), path);
    }

    void writtenOnlyOnXpClassSystems_data()
    {
        QTest::addColumn<WindowsVersion>("version");
        QTest::addColumn<bool>("written");

        QTest::newRow("XP") << WindowsXp << true;
        QTest::newRow("NT 6.1") << Windows7 << true;
        QTest::newRow("98") << Windows98 << false;
        QTest::newRow("NT 4.0") << WindowsVersion{WindowsVersion::PlatformNT, 4, 0} << false;
        QTest::newRow("Me") << WindowsVersion{WindowsVersion::PlatformWindows, 4, 90} << false;
        QTest::newRow("not Windows") << WindowsVersion{} << false;
    }

    void writtenOnlyOnXpClassSystems()
    {
        QFETCH(WindowsVersion, version);
        QFETCH(bool, written);

        QCOMPARE(ensureManifest(environmentIn(m_dir.path(), version)), written);
        QCOMPARE(QFileInfo::exists(m_manifest), written);
        // Where nothing may be written there is no file to compare, and the absence was checked
        // just above.
        if (!written)
            return;
        QCOMPARE(fileBytes(m_manifest), ExpectedFile);
        // Ties the file to the text: the file is buildManifestText() plus the one closing line
        // break that the text leaves out.
        QCOMPARE(fileBytes(m_manifest), buildManifestText().toLatin1() + "\r\n");
        QCOMPARE(modeOf(m_manifest), ReadOnlyForAll);
    }

    void exeNameGetsOnlyManifestAppended()
    {
        // Uses a mixed-case extension to show that the file really lands under the name
        // manifestPath() gives, not just that the path is computed so.
        QVERIFY(ensureManifest(environmentIn(m_dir.path(), WindowsXp, QStringLiteral("RevoRe.ExE"))));
        const QString path = m_dir.filePath(QStringLiteral("RevoRe.ExE.manifest"));
        QCOMPARE(fileBytes(path), ExpectedFile);
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("RevoRe.ExE.exe.manifest"))));
        // init() knows only m_manifest, so this file is removed here, after its read-only mode is
        // lifted.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(path);
    }

    // Covers files that must survive. Together with incompleteManifestIsRemoved_data() it marks
    // the border: a shorter beginning of the expected file is removed, anything else stays.
    void existingManifestIsNeverRewritten_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("permissions");

        const int readOnly = ReadOnlyForAll;
        const int writable = 0600;
        QTest::newRow("our own, read-only") << ExpectedFile << readOnly;
        QTest::newRow("our own, writable") << ExpectedFile << writable;
        QTest::newRow("someone's own, short") << QByteArray("<assembly/>\r\n") << readOnly;
        QTest::newRow("someone's own, long") << QByteArray(4000, 'x') << writable;
        // Longer than the expected file and beginning with it, so a check that compared only the
        // first bytes would take it for the program's own.
        QTest::newRow("ours with more after it") << ExpectedFile + "<!-- kept -->" << readOnly;
        // Mode 0 makes opening fail for an ordinary user, so the contents cannot be judged and the
        // file has to stay.
        QTest::newRow("unreadable") << QByteArray("<assem") << 0;
    }

    void existingManifestIsNeverRewritten()
    {
        QFETCH(QByteArray, contents);
        QFETCH(int, permissions);
        QVERIFY(writeFile(m_manifest, contents, permissions));
        // Root may open a file of mode 0, which would make the row meaningless, so the right is
        // tried out rather than derived from the user id.
        if (permissions == 0 && QFile(m_manifest).open(QIODevice::ReadOnly))
            QSKIP("this user reads any file");

        RecordingStarter starts;
        QVERIFY(!restartForManifest(environmentIn(m_dir.path(), Windows7), starts.starter()));
        QVERIFY(starts.programs.isEmpty());
        QVERIFY(QFileInfo::exists(m_manifest));
        // The mode has to be compared before the next step changes it. That step is needed so that
        // the bytes of the mode 0 row can be read at all.
        QCOMPARE(modeOf(m_manifest), permissions);
        QFile::setPermissions(m_manifest, QFileDevice::ReadOwner);
        QCOMPARE(fileBytes(m_manifest), contents);
    }

    void incompleteManifestIsRemoved_data()
    {
        QTest::addColumn<QByteArray>("contents");

        QTest::newRow("empty") << QByteArray();
        // The index of the first LF plus one keeps the line break, so the cut falls exactly
        // between two lines.
        QTest::newRow("first line") << ExpectedFile.left(ExpectedFile.indexOf('\n') + 1);
        QTest::newRow("half") << ExpectedFile.left(ExpectedFile.size() / 2);
        // Drops the final CR LF. What remains is the full XML text, yet it still counts as
        // incomplete because the comparison is by bytes.
        QTest::newRow("without the last line break") << ExpectedFile.chopped(2);
    }

    void incompleteManifestIsRemoved()
    {
        QFETCH(QByteArray, contents);
        QVERIFY(writeFile(m_manifest, contents, ReadOnlyForAll));

        RecordingStarter starts;
        // This call only removes the remnant and reports no restart; it does not write a new file
        // in its place.
        QVERIFY(!restartForManifest(environmentIn(m_dir.path(), WindowsXp), starts.starter()));
        QVERIFY(!QFileInfo::exists(m_manifest));
        QVERIFY(starts.programs.isEmpty());

        // The next start writes it whole and restarts once.
        QVERIFY(restartForManifest(environmentIn(m_dir.path(), WindowsXp), starts.starter()));
        QCOMPARE(fileBytes(m_manifest), ExpectedFile);
    }

    // Makes the write itself fail partway, by a limit on file size, to show that a partial file
    // does not stay behind.
    void writeCutShortLeavesNoManifest()
    {
        rlimit old{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
        rlimit small = old;
        // 100 bytes is less than the manifest needs. Only the soft limit is lowered, so an
        // unprivileged process can raise it again.
        small.rlim_cur = 100;
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
        // the code under test can handle.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        const bool written = ensureManifest(environmentIn(m_dir.path(), WindowsXp));
        // Limit and handler are restored before the checks, because a failing QVERIFY returns at
        // once and would leave them in force for later tests.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!written);
        QVERIFY(!QFileInfo::exists(m_manifest));
    }

    void unwritableDirectoryGivesFalse_data()
    {
        QTest::addColumn<QString>("below");

        // In this row a path component is a regular file; in the next it does not exist. Neither
        // may be replaced or created to make room for the manifest.
        QTest::newRow("below a regular file") << "plain-file";
        QTest::newRow("below a missing directory") << "missing";
    }

    void unwritableDirectoryGivesFalse()
    {
        QFETCH(QString, below);
        const QString file = m_dir.filePath(QStringLiteral("plain-file"));
        // Written in both rows, so the last check can show that the file was left alone.
        QVERIFY(writeFile(file, "x", 0600));
        const QString directory = m_dir.filePath(below) + QStringLiteral("/bin");

        RecordingStarter starts;
        QVERIFY(!restartForManifest(environmentIn(directory, WindowsXp), starts.starter()));
        QVERIFY(starts.programs.isEmpty());
        QVERIFY(!QFileInfo::exists(manifestPath(directory, QStringLiteral("spectrumscope"))));
        QCOMPARE(fileBytes(file), QByteArray("x"));
    }

    void linkInPlaceIsNotWrittenThrough()
    {
        const QString target = m_dir.filePath(QStringLiteral("elsewhere"));
        // The target does not exist, so an ordinary open for writing would follow the link and
        // create it.
        QVERIFY(QFile::link(target, m_manifest));
        QVERIFY(!ensureManifest(environmentIn(m_dir.path(), WindowsXp)));
        QVERIFY(!QFileInfo::exists(target));
        // Also shows that the link itself was still in place, since removing a missing file fails.
        QVERIFY(QFile::remove(m_manifest));
    }

    void missingDirectoryOrNameWritesNothing_data()
    {
        QTest::addColumn<bool>("withDirectory");
        QTest::addColumn<bool>("withName");

        QTest::newRow("no directory") << false << true;
        QTest::newRow("no file name") << true << false;
    }

    void missingDirectoryOrNameWritesNothing()
    {
        QFETCH(bool, withDirectory);
        QFETCH(bool, withName);
        QTemporaryDir empty;
        ManifestEnvironment environment =
            environmentIn(withDirectory ? empty.path() : QString(), WindowsXp,
                          withName ? QStringLiteral("spectrumscope") : QString());
        QVERIFY(!ensureManifest(environment));
        // With an empty directory the name might be resolved against the working directory or the
        // root, so the path that manifestPath() forms for that case is checked too.
        QVERIFY(!QFileInfo::exists(manifestPath(QString(), QStringLiteral("spectrumscope"))));
        // Hidden entries are counted so that a leftover with a leading dot would be noticed.
        QCOMPARE(QDir(empty.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
                 0);
    }

    void restartsOnceThroughTheProgramsOwnPath()
    {
        RecordingStarter starts;
        QVERIFY(restartForManifest(environmentIn(m_dir.path(), WindowsXp), starts.starter()));
        QCOMPARE(starts.programs, QStringList{m_dir.filePath(QStringLiteral("spectrumscope"))});
        QCOMPARE(starts.directories, QStringList{m_dir.path()});
        QCOMPARE(fileBytes(m_manifest), ExpectedFile);

        // The new instance finds the manifest and loads its window.
        QVERIFY(!restartForManifest(environmentIn(m_dir.path(), WindowsXp), starts.starter()));
        QCOMPARE(starts.programs.size(), 1);
    }

    void failedStartCarriesOnWithTheManifestInPlace()
    {
        RecordingStarter starts;
        starts.succeeds = false;
        QVERIFY(!restartForManifest(environmentIn(m_dir.path(), WindowsXp), starts.starter()));
        QCOMPARE(starts.programs.size(), 1);
        QCOMPARE(fileBytes(m_manifest), ExpectedFile);

        starts.succeeds = true;
        // The starter would succeed now, but it must not be asked: the manifest exists, so the
        // count stays at one and a failed start is not tried again.
        QVERIFY(!restartForManifest(environmentIn(m_dir.path(), WindowsXp), starts.starter()));
        QCOMPARE(starts.programs.size(), 1);
    }
};

QTEST_GUILESS_MAIN(ManifestTest)
#include "ManifestTest.moc"
