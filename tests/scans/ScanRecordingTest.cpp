/*
 * Follows a recording on disk from startWorking() through append() to its end: saved under a name,
 * declined, or left behind and kept by a later ScanRecording on the same directory. The results
 * returned are checked together with the names and bytes in temporary directories. A second
 * program is played by a second ScanRecording or DataDirectoryLock in this process, since the lock
 * belongs to the object, and destroying the object plays the program's exit. The helpers that
 * change the process's current directory or file size limit restore them when they go out of
 * scope, so their place in a test matters.
 */
#include "scans/ScanRecording.h"
#include "scans/DataDirectoryLock.h"
#include "scans/RecordingFiles.h"
#include "scans/SaveNames.h"
#include "scans/SavedScans.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <grp.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The default time is the one behind the dated name 2009-10-30_16-48-49.dat that many tests expect
// for a kept recording.
ScanRecord pass(int number, const char *time = "10-30-2009  16:48:49", int attenuation = 0)
{
    ScanRecord record;
    record.PassNumber = number;
    record.Attenuation = attenuation;
    record.PassTime = time;
    // Marks the record with the number it was made with, which survives when append() renumbers
    // it: pass(7) gives 87. Numbers up to 175 fit into the byte.
    record.LastLevels.fill(static_cast<uint8_t>(80 + number));
    record.AverageLevels.fill(90);
    record.PeakLevels.fill(70);
    return record;
}

// Gives an empty array for an empty file and also for one that cannot be opened, so a test that
// needs the file to exist checks that separately.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a program is told when this very process records into the directory.
QString heldByThisProcess(const QString &directory)
{
    // The process named is this one, because both recordings in these tests live in it.
    return QStringLiteral("Another program (process %1) is recording into the data directory %2.")
        .arg(QCoreApplication::applicationPid())
        .arg(directory);
}

// Replaces what the file held. A failed QVERIFY marks the test as failed but returns from this
// helper only, so the calling test runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Writes larger than the limit fail the way a full disk fails them.
struct FileSizeLimit {
    rlimit previous{};
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write return an error, which is what the code under test has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        // Only the soft limit is lowered. With the hard limit untouched, the destructor may raise
        // it again without special rights.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous); }
};

// Makes a directory the current one for as long as it lives.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const QString &path) : m_previous(QDir::currentPath())
    {
        // The old path was read in the initialiser list, before this call changes what
        // currentPath() returns.
        QDir::setCurrent(path);
    }
    // Declare the guard after the temporary directory it enters, so that the process leaves the
    // directory before it is removed.
    ~CurrentDirectory() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

// What a directory holds, name and contents.
QMap<QString, QByteArray> snapshotOf(const QString &directory)
{
    QMap<QString, QByteArray> files;
    // Hidden entries are included, so a lock file created by mistake would show as a difference. A
    // directory appears with empty contents.
    for (const QString &name :
         QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        files.insert(name, contents(QDir(directory).filePath(name)));
    return files;
}

// The operations that are given a data directory, each of which has to cope with an empty one.
enum class RecordingAccess { StartScan, ListSavedScans, DeleteSavedScan, FindSaveName };

// A scan of this many passes, offered and declined.
void declineScan(ScanRecording &recording, int passes)
{
    QString problem;
    QCOMPARE(recording.startWorking(&problem), ScanRecording::StartResult::Recording);
    for (int n = 1; n <= passes; ++n)
        QVERIFY(recording.append(pass(n), &problem));
    // Declining leaves the file on disk. That it was declined is remembered beyond the life of
    // this object, which the restart cases rely on.
    recording.declineWorking();
}

}  // namespace

class ScanRecordingTest : public QObject {
    Q_OBJECT
private slots:
    void namesOfRecordings_data()
    {
        QTest::addColumn<int>("attenuation");
        QTest::addColumn<QString>("name");
        // An attenuation of 0 adds nothing to the name, while 10 adds _-10dB before the extension.
        QTest::newRow("no attenuator") << 0 << "2009-10-30_16-48-49.dat";
        QTest::newRow("10 dB") << 10 << "2009-10-30_16-48-49_-10dB.dat";
    }
    void namesOfRecordings()
    {
        QFETCH(int, attenuation);
        QFETCH(QString, name);
        const QDateTime started(QDate(2009, 10, 30), QTime(16, 48, 49));
        QCOMPARE(RecordingFiles::proposedSaveName(started, attenuation), name);
        // The name made from the start of the scan and the one read back from a pass must agree.
        // The time in a pass puts the month first: 10-30-2009 becomes 2009-10-30.
        QCOMPARE(RecordingFiles::datedNameOf(pass(1, "10-30-2009  16:48:49", attenuation)), name);
        // A time that cannot be read gives an empty name, not one with a made-up date.
        QVERIFY(RecordingFiles::datedNameOf(pass(1, "not a date")).isEmpty());
    }

    void takenNameGetsTheFirstFreeSuffixInAnyCase()
    {
        QTemporaryDir dir;
        const QDir data(dir.path());
        QCOMPARE(RecordingFiles::firstFreeName(data, QStringLiteral("a.dat")), QStringLiteral("a.dat"));
        // A.DAT blocks a.dat although the case differs, and a_2.dat blocks the first suffix, since
        // counting starts at 2. That leaves a_3.dat.
        writeFile(data.filePath(QStringLiteral("A.DAT")), "x");
        writeFile(data.filePath(QStringLiteral("a_2.dat")), "x");
        QCOMPARE(RecordingFiles::firstFreeName(data, QStringLiteral("a.dat")), QStringLiteral("a_3.dat"));
    }

    void passesGoToDiskNumberedByTheirPlace()
    {
        QTemporaryDir dir;
        ScanRecording recording(dir.path());
        QString problem;
        QCOMPARE(recording.startWorking(&problem), ScanRecording::StartResult::Recording);
        QVERIFY(recording.append(pass(1), &problem));
        // Handed over as number 7 but second in the file, so it must be stored as number 2.
        QVERIFY(recording.append(pass(7), &problem));
        QCOMPARE(recording.recordCount(), 2);
        // Read through a separate file object while the recording is still open, so the passes
        // must have left its buffers by now.
        const QByteArray bytes = contents(recording.workingPath());
        QCOMPARE(bytes.size(), 2 * ScanRecord::Size);
        QCOMPARE(decodeScanRecord(bytes.mid(ScanRecord::Size))->PassNumber, 2);
        // 87 is 80 + 7: the levels are still those of the pass handed in, and only its number was
        // changed.
        QCOMPARE(decodeScanRecord(bytes.mid(ScanRecord::Size))->LastLevels[0], uint8_t{87});
    }

    // A working file nobody declined holds passes the user may want: a new
    // scan keeps them under the dated name of their first pass. Passes the
    // user declined go, also when the program was restarted in between.
    void leftoverWorkingFile_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("tail");
        QTest::addColumn<QString>("declined");
        QTest::addColumn<QString>("kept");
        QTest::newRow("left by a crash") << 2 << 0 << ""
                                         << "2009-10-30_16-48-49.dat";
        // The 100 extra bytes stand for a pass whose writing was interrupted. They must not reach
        // the kept recording.
        QTest::newRow("a pass cut short is cut off") << 2 << 100 << ""
                                                     << "2009-10-30_16-48-49.dat";
        QTest::newRow("declined") << 2 << 0 << "by this program"
                                  << "";
        QTest::newRow("declined before a restart") << 2 << 0 << "before a restart"
                                                   << "";
        // With no whole pass there is nothing to keep, so the file is dropped without a dated
        // copy.
        QTest::newRow("no whole pass") << 0 << 300 << ""
                                       << "";
    }
    void leftoverWorkingFile()
    {
        QFETCH(int, records);
        QFETCH(int, tail);
        QFETCH(QString, declined);
        QFETCH(QString, kept);
        QTemporaryDir dir;
        auto recording = std::make_unique<ScanRecording>(dir.path());
        QByteArray old;
        for (int n = 1; n <= records; ++n)
            old += encodeScanRecord(pass(n));
        QString problem;
        if (declined.isEmpty()) {
            // Written directly, without a recording taking part, just as the file would be found
            // after a crash.
            writeFile(recording->workingPath(), old + QByteArray(tail, 'x'));
        } else {
            // A declined scan has to go through a real recording, because the file's passes alone
            // do not tell that the user declined them.
            declineScan(*recording, records);
            // The assignment destroys the old recording, so its hold on the directory has ended
            // before startWorking() below asks for it.
            if (declined == QLatin1String("before a restart"))
                recording = std::make_unique<ScanRecording>(dir.path());
        }

        QCOMPARE(recording->startWorking(&problem), ScanRecording::StartResult::Recording);
        // Whatever was there before, the new scan starts from an empty file. An absent file would
        // read the same here, so the listing below confirms that it exists.
        QCOMPARE(contents(recording->workingPath()), QByteArray());
        const QStringList left = QDir(dir.path()).entryList(QDir::Files);
        if (kept.isEmpty()) {
            QCOMPARE(left, QStringList{RecordingFiles::WorkingFileName});
        } else {
            QCOMPARE(left.size(), 2);
            // The old passes are compared byte for byte, which also shows that the cut-off tail is
            // gone.
            QCOMPARE(contents(QDir(dir.path()).filePath(kept)), old);
        }
    }

    // Passes left by a quit, a crash or a save that failed are listed among
    // the saved recordings from the moment the program has started; what
    // the user declined, what holds no whole pass and what is no recording
    // stay as they are, and nothing is said about any of them.
    void startUpKeepsPassesNobodyDeclined_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("kept");
        QTest::newRow("two passes") << "passes"
                                    << "2009-10-30_16-48-49.dat";
        QTest::newRow("a pass cut short is cut off") << "cut short"
                                                     << "2009-10-30_16-48-49.dat";
        QTest::newRow("declined before the restart") << "declined"
                                                     << "";
        // The same passes under the same name, but in a new file: the earlier decline must not be
        // applied to it.
        QTest::newRow("replaced after it was declined") << "replaced after declined"
                                                        << "2009-10-30_16-48-49.dat";
        QTest::newRow("no whole pass") << "no whole pass"
                                       << "";
        QTest::newRow("a directory") << "directory"
                                     << "";
        QTest::newRow("a FIFO") << "fifo"
                                << "";
        QTest::newRow("a link to a recording elsewhere") << "link"
                                                         << "";
    }
    void startUpKeepsPassesNobodyDeclined()
    {
        QFETCH(QString, left);
        QFETCH(QString, kept);
        QTemporaryDir dir;
        // Holds the target of the link case outside the data directory, so that a change made
        // through the link can be noticed.
        QTemporaryDir elsewhere;
        const QDir data(dir.path());
        const QByteArray passes = encodeScanRecord(pass(1)) + encodeScanRecord(pass(2));
        const QString working = data.filePath(RecordingFiles::WorkingFileName);
        const QString outside = elsewhere.filePath(QStringLiteral("outside.dat"));
        writeFile(outside, passes);
        if (left == QLatin1String("passes")) {
            writeFile(working, passes);
        } else if (left == QLatin1String("cut short")) {
            writeFile(working, passes + "half a pass");
        } else if (left.startsWith(QLatin1String("declined")) || left.startsWith(QLatin1String("replaced"))) {
            // Lives only in this branch, so the declining program has exited by the time the next
            // one starts.
            ScanRecording before(dir.path());
            declineScan(before, 2);
        } else if (left == QLatin1String("no whole pass")) {
            writeFile(working, "half a pass");
        } else if (left == QLatin1String("directory")) {
            QVERIFY(data.mkdir(RecordingFiles::WorkingFileName));
        } else if (left == QLatin1String("fifo")) {
            // An ordinary open for reading waits until a FIFO has a writer. Code that simply
            // opened the working file would hang here at start-up.
            QCOMPARE(::mkfifo(QFile::encodeName(working).constData(), 0600), 0);
        } else {
            QVERIFY(QFile::link(outside, working));
        }
        // Removing and rewriting the file ends its declined state, although the name and the two
        // passes are what they were.
        if (left.startsWith(QLatin1String("replaced"))) {
            QVERIFY(QFile::remove(working));
            writeFile(working, passes);
        }
        // QDir::System is needed for the FIFO to be listed at all; without it the comparison below
        // could not tell whether it was still there.
        const QStringList before = data.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

        ScanRecording recording(dir.path());
        // Returns the bare name of the kept recording, or an empty string when nothing was kept.
        QCOMPARE(recording.keepLeftoverAtStartUp(), kept);
        QCOMPARE(contents(outside), passes);
        // Keeping a leftover is a matter of renaming: the program still starts without a recording
        // open.
        QVERIFY(!recording.isOpen());
        const QStringList after = data.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        if (kept.isEmpty()) {
            QCOMPARE(after, before);
            return;
        }
        // The working name is gone from the list, so the passes were moved and not copied.
        QCOMPARE(after, QStringList{kept});
        QCOMPARE(contents(data.filePath(kept)), passes);
        // Kept once: a second start finds nothing left to keep.
        QCOMPARE(ScanRecording(dir.path()).keepLeftoverAtStartUp(), QString());
    }

    // One data directory, two programs: the one that scans first owns the
    // working file until it exits; the other neither touches nor makes one,
    // says why, and records once the first has gone.
    void secondProgramLeavesTheFirstOnesScanAlone()
    {
        QTemporaryDir dir;
        const QDir data(dir.path());
        // Held by pointer so that reset() can play the first program's exit halfway through the
        // test.
        auto first = std::make_unique<ScanRecording>(dir.path());
        ScanRecording second(dir.path());
        QString problem;
        QCOMPARE(first->startWorking(&problem), ScanRecording::StartResult::Recording);
        QVERIFY(first->append(pass(1), &problem));
        QVERIFY(first->append(pass(2), &problem));
        // Taken before the third pass, to show later that the refused attempts did not disturb
        // these two.
        const QByteArray firstPasses = contents(first->workingPath());

        // The working file holds whole passes, yet it is in use and not left over, so it must not
        // get a dated name.
        QCOMPARE(second.keepLeftoverAtStartUp(), QString());
        QCOMPARE(second.startWorking(&problem), ScanRecording::StartResult::Refused);
        QVERIFY2(problem.startsWith(heldByThisProcess(dir.path())), qPrintable(problem));
        QVERIFY(!second.isOpen());
        QCOMPARE(data.entryList(QDir::Files), QStringList{RecordingFiles::WorkingFileName});

        // The lock outlives the first program's scans and saves.
        QVERIFY(first->append(pass(3), &problem));
        QString saved;
        QVERIFY(first->saveWorkingAs(QStringLiteral("first.dat"), false, &saved, &problem));
        // After the save the first program has no working file in use, but it holds the directory
        // until it exits.
        QCOMPARE(second.startWorking(&problem), ScanRecording::StartResult::Refused);
        QCOMPARE(first->startWorking(&problem), ScanRecording::StartResult::Recording);
        QVERIFY(first->append(pass(1), &problem));
        QCOMPARE(second.startWorking(&problem), ScanRecording::StartResult::Refused);
        // This scan is never saved. The second program has to find it as a leftover and keep it.
        const QByteArray lastPass = contents(first->workingPath());

        // The first program exits with a pass in its working file.
        first.reset();
        // One call does both: it keeps the first program's leftover under its dated name and
        // starts an empty working file.
        QCOMPARE(second.startWorking(&problem), ScanRecording::StartResult::Recording);
        // A different time, so that this pass cannot be mistaken for the leftover's first pass
        // when it is read back.
        QVERIFY(second.append(pass(1, "11-02-2009  08:00:00"), &problem));
        // Three records: the two before the second program tried, and the one appended after its
        // refusal.
        QCOMPARE(contents(data.filePath(QStringLiteral("first.dat"))).size(), 3 * ScanRecord::Size);
        QCOMPARE(contents(data.filePath(QStringLiteral("first.dat"))).first(2 * ScanRecord::Size),
                 firstPasses);
        QCOMPARE(contents(data.filePath(QStringLiteral("2009-10-30_16-48-49.dat"))), lastPass);
        QCOMPARE(second.readRecord(1)->PassTime, QByteArray("11-02-2009  08:00:00"));
        // Releasing the lock does not delete its file, so later programs lock the same one.
        QVERIFY(QFileInfo::exists(data.filePath(DataDirectoryLock::FileName)));
    }

    void lockThatCannotBeHad_data()
    {
        QTest::addColumn<QString>("lockFile");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a directory") << "directory" << int(DataDirectoryLock::Status::Unavailable)
                                     << "is not a plain file";
        QTest::newRow("a FIFO") << "fifo" << int(DataDirectoryLock::Status::Unavailable)
                                << "is not a plain file";
        // The link is refused and not followed, so the file it points to must keep its contents.
        QTest::newRow("a link") << "link" << int(DataDirectoryLock::Status::Unavailable)
                                << "is a symbolic link";
        QTest::newRow("no data directory") << "no directory" << int(DataDirectoryLock::Status::Unavailable)
                                           << "cannot be opened: No such file or directory";
        // The path is an empty string here, which must not be read as the current directory.
        QTest::newRow("data directory unnamed")
            << "unnamed" << int(DataDirectoryLock::Status::Unavailable) << "there is no data directory";
    }
    void lockThatCannotBeHad()
    {
        QFETCH(QString, lockFile);
        QFETCH(int, status);
        QFETCH(QString, reason);
        QTemporaryDir root;
        QTemporaryDir elsewhere;
        // The last two cases change this path. Lines that mean the directory that really exists
        // therefore spell out root/Data again.
        QString data = root.filePath(QStringLiteral("Data"));
        QVERIFY(QDir().mkdir(data));
        const QString lockPath = QDir(data).filePath(DataDirectoryLock::FileName);
        const QString target = elsewhere.filePath(QStringLiteral("target"));
        writeFile(target, "untouched");
        if (lockFile == QLatin1String("directory"))
            QVERIFY(QDir().mkdir(lockPath));
        else if (lockFile == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(lockPath).constData(), 0600), 0);
        else if (lockFile == QLatin1String("link"))
            QVERIFY(QFile::link(target, lockPath));
        else if (lockFile == QLatin1String("no directory"))
            data = root.filePath(QStringLiteral("missing"));
        else
            data.clear();
        // A working file the lock would guard stays as it is.
        writeFile(QDir(root.filePath(QStringLiteral("Data"))).filePath(RecordingFiles::WorkingFileName),
                  encodeScanRecord(pass(1)));
        // An unnamed directory must not turn into the current one.
        const CurrentDirectory current(root.filePath(QStringLiteral("Data")));

        DataDirectoryLock lock(data);
        // The lock is first tried alone and then through a ScanRecording, whose message has to
        // carry the same reason on to the user.
        QCOMPARE(int(lock.acquire()), status);
        QVERIFY(!lock.isHeld());
        QVERIFY2(lock.reason().contains(reason), qPrintable(lock.reason()));
        // Would differ if the link had been opened for writing and the file behind it changed.
        QCOMPARE(contents(target), QByteArray("untouched"));

        ScanRecording recording(data);
        QCOMPARE(recording.keepLeftoverAtStartUp(), QString());
        QString problem;
        // NotRecording, where a directory held by another program gives Refused: here the lock
        // cannot be had by anyone.
        QCOMPARE(recording.startWorking(&problem), ScanRecording::StartResult::NotRecording);
        QVERIFY2(problem.startsWith(QStringLiteral("Cannot create the recording")), qPrintable(problem));
        QVERIFY(problem.contains(reason));
        // The leftover still has its working name. Without the lock nobody may keep it, since
        // another program might be writing it.
        QCOMPARE(QDir(root.filePath(QStringLiteral("Data"))).entryList(QDir::Files),
                 QStringList{RecordingFiles::WorkingFileName});
        QCOMPARE(
            contents(QDir(root.filePath(QStringLiteral("Data"))).filePath(RecordingFiles::WorkingFileName)),
            encodeScanRecord(pass(1)));
    }

    // A directory the user may not write names that as the reason, not the
    // missing file the read-only fall-back did not find. Root may write
    // anywhere, so the lock is tried as nobody.
    void readOnlyDirectoryGivesPermissionAsTheReason()
    {
        QTemporaryDir root;
        const QString data = root.filePath(QStringLiteral("Data"));
        QVERIFY(QDir().mkdir(data));
        // A temporary directory is private to its owner. Others need to read and enter it, or the
        // lock would fail on the way to Data and not in it.
        QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadOther | QFile::ExeOther));
        // Nobody gets write access, not even the owner, so the test also holds when it is not run
        // as root and the user stays the same.
        QVERIFY(QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                                | QFile::ExeOther));
        // Carries the child's answer back, since a check made in the child would not reach the
        // parent's test results.
        int channel[2];
        QCOMPARE(::pipe(channel), 0);
        const pid_t child = ::fork();
        // The child leaves through _exit() on both ways out. Returning would run the destructors
        // and the remaining tests a second time, and remove the directory the parent still uses.
        if (child == 0) {
            ::close(channel[0]);
            constexpr uid_t Nobody = 65534;
            // Groups go first and the user last: once setuid() has given up root, the other two
            // calls would be refused. Any failure ends the child with 1, which fails the status
            // check below.
            if (::geteuid() == 0
                && (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
                ::_exit(1);
            DataDirectoryLock lock(data);
            // Any status but Unavailable is sent as "held", which cannot match the ending expected
            // at the end of the test.
            const QByteArray reason =
                lock.acquire() == DataDirectoryLock::Status::Unavailable ? lock.reason().toUtf8() : "held";
            ::_exit(::write(channel[1], reason.constData(), size_t(reason.size())) == reason.size() ? 0 : 1);
        }
        ::close(channel[1]);
        QByteArray reason;
        char chunk[512];
        // read() returns 0 only when no write end is open any more, which is why the parent closed
        // its own copy first. Otherwise this loop would never end.
        for (ssize_t n; (n = ::read(channel[0], chunk, sizeof chunk)) > 0;)
            reason.append(chunk, n);
        ::close(channel[0]);
        // Starts at a value that fails the check, so a waitpid() that did not succeed is not taken
        // for success. 0 means a normal exit with code 0.
        int status = -1;
        ::waitpid(child, &status, 0);
        QCOMPARE(status, 0);
        QVERIFY2(reason.endsWith("cannot be opened: Permission denied"), reason.constData());
    }

    // A lock file deleted under a program keeps nobody out: the program
    // takes the lock anew at its next scan, and finds it taken if another
    // program has taken the new file meanwhile.
    void lockFileDeletedUnderAProgram()
    {
        QTemporaryDir dir;
        DataDirectoryLock first(dir.path());
        QCOMPARE(first.acquire(), DataDirectoryLock::Status::Held);
        // The first object still holds its lock, but on a file that no longer has a name. A
        // newcomer makes a new file and locks that one.
        QVERIFY(QFile::remove(first.path()));
        DataDirectoryLock second(dir.path());
        QCOMPARE(second.acquire(), DataDirectoryLock::Status::Held);
        // Asking again does not just repeat the earlier answer: it looks at the file now under the
        // name, which belongs to the second object.
        QCOMPARE(first.acquire(), DataDirectoryLock::Status::HeldElsewhere);
        QVERIFY(!first.isHeld());
        second.release();
        QCOMPARE(first.acquire(), DataDirectoryLock::Status::Held);
        // Repeated on purpose: acquiring a lock that is already held must leave it held.
        QCOMPARE(first.acquire(), DataDirectoryLock::Status::Held);
    }

    // The lock file deleted while a scan writes its working file: another
    // program neither takes the working file as a leftover nor makes a new
    // lock file beside it, and the first makes the lock file again when it
    // looks.
    void deletedLockFileKeepsOthersOutOfAWorkingFileInUse()
    {
        QTemporaryDir dir;
        const QDir data(dir.path());
        auto first = std::make_unique<ScanRecording>(dir.path());
        QString problem;
        QCOMPARE(first->startWorking(&problem), ScanRecording::StartResult::Recording);
        QVERIFY(first->append(pass(1), &problem));
        const QString lockPath = data.filePath(DataDirectoryLock::FileName);
        // From here on, only the working file itself shows that the directory is in use.
        QVERIFY(QFile::remove(lockPath));

        ScanRecording second(dir.path());
        QCOMPARE(second.keepLeftoverAtStartUp(), QString());
        // Refused although there is no lock file to find, because the working file is still held
        // by the first recording.
        QCOMPARE(second.startWorking(&problem), ScanRecording::StartResult::Refused);
        QVERIFY2(problem.startsWith(heldByThisProcess(dir.path())), qPrintable(problem));
        QCOMPARE(second.holdDataDirectory(&problem), DataDirectoryLock::Status::HeldElsewhere);
        // Tells this case from an ordinary refusal, in which the lock file is what another program
        // holds.
        QVERIFY(second.workingFileHeldElsewhere());
        // A lock file made here would be the second program's, and the first could then not get
        // its own back.
        QVERIFY(!QFileInfo::exists(lockPath));
        QCOMPARE(data.entryList(QDir::Files), QStringList{RecordingFiles::WorkingFileName});

        // The first call puts the file back, and the next finds it in place. The scan goes on
        // through both.
        QCOMPARE(first->keepDataDirectoryLockFile(&problem), DataDirectoryLock::LockFile::Remade);
        QVERIFY(QFileInfo::exists(lockPath));
        QCOMPARE(first->keepDataDirectoryLockFile(&problem), DataDirectoryLock::LockFile::Intact);
        QVERIFY(first->append(pass(2), &problem));
        QCOMPARE(first->recordCount(), 2);
        QString saved;
        QVERIFY(first->saveWorkingAs(QStringLiteral("first.dat"), false, &saved, &problem));
        // Between its scans the first still holds the directory by the lock file it made.
        QCOMPARE(second.startWorking(&problem), ScanRecording::StartResult::Refused);
        // The remade lock file does not outlast its owner's hold: once the first is gone, the
        // second may record.
        first.reset();
        QCOMPARE(second.startWorking(&problem), ScanRecording::StartResult::Recording);
        QCOMPARE(contents(data.filePath(QStringLiteral("first.dat"))).size(), 2 * ScanRecord::Size);
    }

    // A directory that turned read-only keeps the lock file it had.
    void lockInAReadOnlyDirectory()
    {
        QTemporaryDir dir;
        {
            // The temporary object is destroyed at the end of this statement, which frees the lock
            // but leaves its file for the next step.
            DataDirectoryLock(dir.path()).acquire();
        }
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        DataDirectoryLock lock(dir.path());
        // The result is stored and compared after the permissions are restored. A failed QCOMPARE
        // leaves the test at once, and a directory still read-only could not be cleared away.
        const DataDirectoryLock::Status status = lock.acquire();
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(status, DataDirectoryLock::Status::Held);
        // The lock taken without write access to the directory still shuts others out, and the
        // next lines show that releasing it lets them in.
        QCOMPARE(DataDirectoryLock(dir.path()).acquire(), DataDirectoryLock::Status::HeldElsewhere);
        lock.release();
        QCOMPARE(DataDirectoryLock(dir.path()).acquire(), DataDirectoryLock::Status::Held);
    }

    void leftoverThatCannotBeKeptStopsTheScan()
    {
        QTemporaryDir dir;
        ScanRecording recording(dir.path());
        // A directory under the working file's name can neither be recorded into nor kept as a
        // recording.
        QVERIFY(QDir(dir.path()).mkdir(RecordingFiles::WorkingFileName));
        QString problem;
        QCOMPARE(recording.startWorking(&problem), ScanRecording::StartResult::Refused);
        QVERIFY(!problem.isEmpty());
        // The refusal must leave the obstacle as it was: it is not the program's to delete.
        QVERIFY(QFileInfo(recording.workingPath()).isDir());
    }

    // An empty data directory is none, not the directory the program was
    // started in: nothing there is recorded, listed, deleted or replaced.
    void withoutADataDirectoryNothingTouchesTheCurrentDirectory_data()
    {
        QTest::addColumn<RecordingAccess>("access");
        QTest::newRow("a scan starts") << RecordingAccess::StartScan;
        QTest::newRow("saved scans listed") << RecordingAccess::ListSavedScans;
        QTest::newRow("a saved scan deleted") << RecordingAccess::DeleteSavedScan;
        QTest::newRow("a name looked up for saving") << RecordingAccess::FindSaveName;
    }

    void withoutADataDirectoryNothingTouchesTheCurrentDirectory()
    {
        QFETCH(RecordingAccess, access);
        // Plays the directory the program was started in. It holds a saved scan and a leftover, so
        // each operation would find something to act on if it looked here.
        QTemporaryDir started;
        const QString saved = QStringLiteral("2009-10-30_16-48-49.dat");
        writeFile(QDir(started.path()).filePath(saved), encodeScanRecord(pass(1)));
        writeFile(QDir(started.path()).filePath(RecordingFiles::WorkingFileName),
                  encodeScanRecord(pass(1)) + encodeScanRecord(pass(2)));
        // Taken before any recording exists, and with contents, so that a rewritten file shows as
        // well as a new or deleted one.
        const QMap<QString, QByteArray> before = snapshotOf(started.path());
        const CurrentDirectory current(started.path());

        // Braces are needed: with parentheses this line would declare a function and create no
        // recording.
        ScanRecording recording{QString()};
        QVERIFY(recording.dataDirectory().isEmpty());
        QString problem;
        switch (access) {
        case RecordingAccess::StartScan:
            QCOMPARE(recording.startWorking(&problem), ScanRecording::StartResult::NotRecording);
            QVERIFY2(problem.contains(QStringLiteral("no data directory")), qPrintable(problem));
            QVERIFY(!recording.isOpen());
            QVERIFY(recording.workingPath().isEmpty());
            break;
        case RecordingAccess::ListSavedScans: QCOMPARE(fillScanList(QString()), QStringList()); break;
        case RecordingAccess::DeleteSavedScan:
            // A file of this name does lie in the current directory, so an empty path taken as
            // "here" would have deleted it.
            QCOMPARE(deleteSavedScan(QString(), saved, QString()).outcome, DeleteOutcome::Refused);
            break;
        case RecordingAccess::FindSaveName:
            // For the same reason the name must count as free, not as one the user is asked about
            // replacing.
            QCOMPARE(SaveNames::findExisting(QString(), saved).kind, SaveNames::Existing::None);
            break;
        }
        QCOMPARE(snapshotOf(started.path()), before);
    }

    void savingIsARenameThatNeverOverwrites()
    {
        QTemporaryDir dir;
        ScanRecording recording(dir.path());
        QString problem;
        recording.startWorking(&problem);
        recording.append(pass(1), &problem);
        // Differs from the wanted name only in case, which is enough to make scan.dat taken.
        writeFile(QDir(dir.path()).filePath(QStringLiteral("SCAN.dat")), "someone else's");
        QString saved;
        // Without leave to replace, the save still succeeds under the next free name and reports
        // that name in saved.
        QVERIFY(recording.saveWorkingAs(QStringLiteral("scan.dat"), false, &saved, &problem));
        QCOMPARE(saved, QStringLiteral("scan_2.dat"));
        QVERIFY(!QFile::exists(recording.workingPath()));
        QCOMPARE(contents(QDir(dir.path()).filePath(QStringLiteral("SCAN.dat"))),
                 QByteArray("someone else's"));
        // The recording stays open across the rename, and its passes can still be read, but it no
        // longer counts as the working file.
        QCOMPARE(recording.openPath(), QDir(dir.path()).filePath(saved));
        QVERIFY(!recording.isWorking());
        QCOMPARE(recording.readRecord(1)->PassNumber, 1);
    }

    void savingOverARecordingTheUserAgreedToReplace()
    {
        QTemporaryDir dir;
        ScanRecording recording(dir.path());
        QString problem;
        recording.startWorking(&problem);
        recording.append(pass(1), &problem);
        const QString old = QDir(dir.path()).filePath(QStringLiteral("Scan.dat"));
        writeFile(old, "old");
        QString saved;
        // With leave to replace, the name is used as given, and no suffix is added although the
        // file exists.
        QVERIFY(recording.saveWorkingAs(QStringLiteral("Scan.dat"), true, &saved, &problem));
        QCOMPARE(saved, QStringLiteral("Scan.dat"));
        // One record long, so the three old bytes were replaced and not added to.
        QCOMPARE(contents(old).size(), ScanRecord::Size);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Scan.dat")});
    }

    void failedSaveLeavesTheWorkingFileOpenAndWhole()
    {
        QTemporaryDir dir;
        ScanRecording recording(dir.path());
        QString problem;
        recording.startWorking(&problem);
        recording.append(pass(1), &problem);
        QString saved;
        // The name leads into a subdirectory that does not exist, so the rename has to fail.
        QVERIFY(!recording.saveWorkingAs(QStringLiteral("missing/scan.dat"), false, &saved, &problem));
        QVERIFY(!problem.isEmpty());
        QVERIFY(recording.isWorking());
        // The passes must not be lost with the failed save: the scan can go on, and another save
        // can be tried.
        QVERIFY(recording.append(pass(2), &problem));
        QCOMPARE(recording.recordCount(), 2);
    }

    void namedRecordingOpensReadOnlyAndIsNeverCreated()
    {
        QTemporaryDir dir;
        ScanRecording recording(dir.path());
        const QString path = QDir(dir.path()).filePath(QStringLiteral("gone.dat"));
        QString problem;
        // Opening for replay must not create the file, or a mistyped name would leave an empty
        // recording behind.
        QVERIFY(!recording.openForReplay(path, &problem));
        QVERIFY(!QFile::exists(path));
        writeFile(path, encodeScanRecord(pass(1)));
        QVERIFY(recording.openForReplay(path, &problem));
        // Reading is all that is allowed after openForReplay(), so a saved recording cannot grow.
        QVERIFY(!recording.append(pass(2), &problem));
        QCOMPARE(contents(path).size(), ScanRecord::Size);
    }

    // The recording open stays open, working file or saved one, when the
    // next cannot be opened or holds no pass.
    void recordingThatCannotBeOpenedLeavesTheOpenOne_data()
    {
        QTest::addColumn<bool>("working");
        QTest::addColumn<QByteArray>("next");
        // A separate flag, because an empty byte array in the column before it stands both for an
        // empty file and for none at all.
        QTest::addColumn<bool>("nextExists");
        QTest::newRow("saved, next missing") << false << QByteArray() << false;
        QTest::newRow("saved, next empty") << false << QByteArray() << true;
        QTest::newRow("saved, next cut short") << false << encodeScanRecord(pass(1)).left(600) << true;
        QTest::newRow("working, next missing") << true << QByteArray() << false;
    }
    void recordingThatCannotBeOpenedLeavesTheOpenOne()
    {
        QFETCH(bool, working);
        QFETCH(QByteArray, next);
        QFETCH(bool, nextExists);
        QTemporaryDir dir;
        ScanRecording recording(dir.path());
        QString problem;
        QString open;
        if (working) {
            // The working file gets one pass and the saved recording two, so the count checked
            // later tells which of them is open.
            QCOMPARE(recording.startWorking(&problem), ScanRecording::StartResult::Recording);
            QVERIFY(recording.append(pass(1), &problem));
            open = recording.workingPath();
        } else {
            open = QDir(dir.path()).filePath(QStringLiteral("open.dat"));
            writeFile(open, encodeScanRecord(pass(1)) + encodeScanRecord(pass(2)));
            QVERIFY(recording.openForReplay(open, &problem));
        }
        const QString nextPath = QDir(dir.path()).filePath(QStringLiteral("next.dat"));
        if (nextExists)
            writeFile(nextPath, next);

        // Cleared so that the text checked below must come from this call.
        problem.clear();
        QVERIFY(!recording.openForReplay(nextPath, &problem));
        QVERIFY(problem.contains(QStringLiteral("next.dat")));
        QCOMPARE(recording.openPath(), open);
        QCOMPARE(recording.isWorking(), working);
        QCOMPARE(recording.recordCount(), working ? 1 : 2);
        // 81 is 80 + 1, the mark of pass(1): the records are still read from the earlier file.
        QCOMPARE(recording.readRecord(1)->LastLevels[0], uint8_t{81});
        // A working file must have stayed open for writing too, or the running scan would lose its
        // next pass.
        if (working)
            QVERIFY(recording.append(pass(2), &problem));
    }

    void passThatCannotBeWrittenLeavesOnlyWholeRecords()
    {
        QTemporaryDir dir;
        ScanRecording recording(dir.path());
        QString problem;
        recording.startWorking(&problem);
        QVERIFY(recording.append(pass(1), &problem));
        {
            // Leaves room for the first record and 100 bytes more, so the second is cut short on
            // its way to disk. The block ends the limit before anything else is written.
            const FileSizeLimit full(ScanRecord::Size + 100);
            QVERIFY(!recording.append(pass(2), &problem));
        }
        QVERIFY(!problem.isEmpty());
        // The part of the second record that did fit was cut off again. Left there, it would shift
        // every record written after it.
        QCOMPARE(contents(recording.workingPath()).size(), ScanRecord::Size);
        // The failed pass leaves no gap: this one takes the second place and is stored as number
        // 2, though it was handed over as 3.
        QVERIFY(recording.append(pass(3), &problem));
        QCOMPARE(recording.readRecord(2)->PassNumber, 2);
    }
};

QTEST_GUILESS_MAIN(ScanRecordingTest)
#include "ScanRecordingTest.moc"
