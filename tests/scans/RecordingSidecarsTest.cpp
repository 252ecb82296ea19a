/*
 * Checks that the account and events files beside a recording follow it: renamed when the working
 * file is saved or kept, replaced when the user agrees to overwrite a recording, and deleted
 * together with it. The tests that need a scan make one with DataDirectory::scan(), act on the
 * ScanRecording, and then look at the names and contents left in the directory. The test writes
 * both sidecars itself, so their contents are known beforehand. Trouble with a sidecar comes
 * through takeSidecarProblem() or the delete result, apart from the outcome for the recording
 * itself.
 */
#include "RecordingFixture.h"

#include "recordings/SidecarFiles.h"
#include "scans/RecordingFiles.h"
#include "scans/SavedScans.h"
#include "scans/ScanRecording.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace RecordingFixture;

namespace {

// The two contents differ, so an account that ended up under the events name, or the reverse,
// would fail the comparison.
const QByteArray Account = "the account of the scan";
const QByteArray Events = "{\"kind\":\"note\"}\n";

// A data directory with a program's recording in it, started afresh as a program starts.
struct DataDirectory {
    // Declared before the recording, which is built from its path. Members are destroyed in
    // reverse, so the recording is closed before the directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<ScanRecording> recording = std::make_unique<ScanRecording>(dir.path());

    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    QString working() const { return recording->workingPath(); }
    SidecarPaths sidecarsOf(const QString &name) const { return sidecarPaths(path(name)); }
    QStringList entries() const
    {
        // Hidden entries are not asked for, so the lock file that a recording keeps in the
        // directory does not show up in the expected lists.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }

    // A scan of `passes` passes, its account and events beside it.
    bool scan(int passes)
    {
        // Failure is returned instead of checked with QVERIFY, which would leave only this helper
        // and let the test run on. Callers therefore wrap scan() in QVERIFY.
        QString problem;
        if (recording->startWorking(&problem) != ScanRecording::StartResult::Recording)
            return false;
        for (int n = 1; n <= passes; ++n)
            if (!recording->append(pass(n), &problem))
                return false;
        // Written after startWorking(), because starting a scan clears away whatever lies beside
        // the working file's name.
        const SidecarPaths sidecars = sidecarPaths(working());
        return writeFile(sidecars.meta, Account) && writeFile(sidecars.events, Events);
    }
    void restart()
    {
        // The old recording has to be gone before the new one is made, as with two runs of a
        // program. A plain assignment would construct the new object while the old one still held
        // the directory.
        recording.reset();
        recording = std::make_unique<ScanRecording>(dir.path());
    }
};

// The ways in which a working file gets a lasting name; the sidecars have to follow in each of
// them.
enum class Keeping { Saved, KeptAtStartUp, KeptAsTheNextScanStarts };

}  // namespace

class RecordingSidecarsTest : public QObject {
    Q_OBJECT
private slots:
    void sidecarsGoWhereTheRecordingGoes_data()
    {
        QTest::addColumn<Keeping>("keeping");
        QTest::addColumn<QString>("name");
        // Here the name is the one passed to saveWorkingAs(). The other two rows expect the dated
        // name that the recording chooses by itself.
        QTest::newRow("saved") << Keeping::Saved << "survey";
        QTest::newRow("kept at start-up") << Keeping::KeptAtStartUp << "2009-10-30_16-48-49";
        QTest::newRow("kept as the next scan starts")
            << Keeping::KeptAsTheNextScanStarts << "2009-10-30_16-48-49";
    }
    void sidecarsGoWhereTheRecordingGoes()
    {
        QFETCH(Keeping, keeping);
        QFETCH(QString, name);
        DataDirectory d;
        QVERIFY(d.scan(2));
        QString problem;
        switch (keeping) {
        case Keeping::Saved: {
            QString saved;
            QVERIFY(d.recording->saveWorkingAs(QStringLiteral("survey.dat"), false, &saved, &problem));
            break;
        }
        case Keeping::KeptAtStartUp:
            // The scan was neither saved nor declined, so its working file is still there for the
            // new object to find.
            d.restart();
            QCOMPARE(d.recording->keepLeftoverAtStartUp(), name + QStringLiteral(".dat"));
            break;
        case Keeping::KeptAsTheNextScanStarts: {
            // Closing without declining leaves the working file on disk, and the next start has to
            // move it away before it can record.
            d.recording->close();
            ScanRecording::Leftover leftover;
            QCOMPARE(d.recording->startWorking(&problem, &leftover), ScanRecording::StartResult::Recording);
            // keptAs is a full path, while keepLeftoverAtStartUp() returns the bare file name.
            QCOMPARE(leftover.keptAs, d.path(name + QStringLiteral(".dat")));
            break;
        }
        }
        // An empty text means that neither sidecar met a problem on its way.
        QCOMPARE(d.recording->takeSidecarProblem(), QString());
        const SidecarPaths kept = d.sidecarsOf(name + QStringLiteral(".dat"));
        QCOMPARE(readFile(kept.meta), Account);
        QCOMPARE(readFile(kept.events), Events);
        // In the last case a new scan is already recording under the working name, so a sidecar
        // left here would pass for that scan's own.
        QVERIFY(!QFile::exists(sidecarPaths(d.working()).meta));
        QVERIFY(!QFile::exists(sidecarPaths(d.working()).events));
    }

    // Passes declined, a working file without a pass, or sidecars left alone by a rename that failed
    // before: nothing beside the working file's name belongs to the scan that starts.
    void nothingOfAnEarlierScanIsLeftBesideTheNext_data()
    {
        QTest::addColumn<int>("passes");
        QTest::addColumn<bool>("declined");
        QTest::addColumn<bool>("recordingThere");
        QTest::newRow("declined") << 2 << true << true;
        QTest::newRow("no pass") << 0 << false << true;
        // The scan does write two passes, but the test removes the working file before the next
        // start, which leaves the sidecars without a recording.
        QTest::newRow("sidecars alone") << 2 << false << false;
    }
    void nothingOfAnEarlierScanIsLeftBesideTheNext()
    {
        QFETCH(int, passes);
        QFETCH(bool, declined);
        QFETCH(bool, recordingThere);
        DataDirectory d;
        QVERIFY(d.scan(passes));
        if (declined)
            d.recording->declineWorking();
        d.recording->close();
        if (!recordingThere)
            QVERIFY(QFile::remove(d.working()));
        QString problem;
        QCOMPARE(d.recording->startWorking(&problem), ScanRecording::StartResult::Recording);
        // Unlike leftovers worth keeping, nothing here may turn up under a dated name either: the
        // new working file is the sole entry.
        QCOMPARE(d.entries(), QStringList{QStringLiteral("lastScan.dat")});
        QCOMPARE(d.recording->takeSidecarProblem(), QString());
    }

    // The user agreed to replace a recording: what lay beside it goes with it, also where the scan
    // has nothing of its own to put in its place.
    void replacedRecordingTakesWhatLayBesideIt()
    {
        DataDirectory d;
        QVERIFY(d.scan(1));
        // Now the scan has an account but no events, so no rename will overwrite the old events
        // file. It has to be deleted for its own sake.
        QVERIFY(QFile::remove(sidecarPaths(d.working()).events));
        const SidecarPaths old = d.sidecarsOf(QStringLiteral("Survey.dat"));
        QVERIFY(writeFile(d.path(QStringLiteral("Survey.dat")), "old"));
        QVERIFY(writeFile(old.meta, "old account"));
        QVERIFY(writeFile(old.events, "old events"));
        QString saved;
        QString problem;
        QVERIFY(d.recording->saveWorkingAs(QStringLiteral("Survey.dat"), true, &saved, &problem));
        QCOMPARE(readFile(old.meta), Account);
        // No events file is listed: the old one would otherwise describe passes that are no longer
        // in Survey.dat.
        QCOMPARE(d.entries(),
                 (QStringList{QStringLiteral("Survey.dat"), QStringLiteral("Survey.meta.json")}));
    }

    // An account or events file still there makes its name another recording's.
    void nameWithSomethingBesideItIsTaken_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("free");
        QTest::newRow("nothing") << ""
                                 << "survey.dat";
        QTest::newRow("an account") << "survey.meta.json"
                                    << "survey_2.dat";
        // Names are compared without regard to case, so this file blocks survey.dat as well.
        QTest::newRow("events in another case") << "SURVEY.EVENTS.JSONL"
                                                << "survey_2.dat";
        // This account belongs to survey2.dat. Sharing the first letters does not make survey.dat
        // taken.
        QTest::newRow("another name's account") << "survey2.meta.json"
                                                << "survey.dat";
    }
    void nameWithSomethingBesideItIsTaken()
    {
        QFETCH(QString, left);
        QFETCH(QString, free);
        QTemporaryDir dir;
        if (!left.isEmpty())
            QVERIFY(writeFile(QDir(dir.path()).filePath(left), "{}"));
        // No row puts a survey.dat there, so a suffix in the answer can come from the sidecar
        // alone.
        QCOMPARE(RecordingFiles::firstFreeName(QDir(dir.path()), QStringLiteral("survey.dat")), free);
    }

    // A sidecar that cannot follow is said; the recording is saved all the same, and a directory is
    // never moved or deleted.
    void sidecarThatCannotFollowNeverCostsTheRecording_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<bool>("replacing");
        QTest::addColumn<QString>("said");
        QTest::newRow("the working account a directory")
            << "lastScan.meta.json" << false << "lastScan.meta.json is a directory and was left as it is.";
        // The inner directory makes the target non-empty. Replacing holds the save to the name
        // Survey.dat, so the events have to meet the directory instead of going round it with a
        // suffix.
        QTest::newRow("a directory where the events go")
            << "Survey.events.jsonl/inside" << true
            << "lastScan.events.jsonl could not be renamed to Survey.events.jsonl";
    }
    void sidecarThatCannotFollowNeverCostsTheRecording()
    {
        QFETCH(QString, directory);
        QFETCH(bool, replacing);
        QFETCH(QString, said);
        DataDirectory d;
        QVERIFY(d.scan(2));
        // In place of the scan's own file, if it had one there.
        QFile::remove(d.path(directory));
        QVERIFY(QDir(d.dir.path()).mkpath(directory));
        QString saved;
        QString problem;
        // The save reports success although one sidecar stays behind; that problem is told
        // separately below.
        QVERIFY(d.recording->saveWorkingAs(QStringLiteral("Survey.dat"), replacing, &saved, &problem));
        QVERIFY2(d.recording->takeSidecarProblem().contains(said), qPrintable(said));
        QCOMPARE(d.recording->recordCount(), 2);
        // Looking under the exact name also shows that the save did not step aside to
        // Survey_2.dat.
        QCOMPARE(QFileInfo(d.path(QStringLiteral("Survey.dat"))).size(), 2 * ScanRecord::Size);
        QVERIFY(QFileInfo(d.path(directory)).isDir());
        // Said once: the next look finds nothing new.
        QCOMPARE(d.recording->takeSidecarProblem(), QString());
    }

    void deletedRecordingTakesWhatLiesBesideIt_data()
    {
        QTest::addColumn<bool>("recordingThere");
        QTest::addColumn<bool>("eventsADirectory");
        QTest::addColumn<DeleteOutcome>("outcome");
        QTest::newRow("deleted") << true << false << DeleteOutcome::Deleted;
        // The sidecars are deleted even when the recording has already gone, yet the outcome still
        // tells that it was not there.
        QTest::newRow("gone before") << false << false << DeleteOutcome::Vanished;
        QTest::newRow("a directory beside it") << true << true << DeleteOutcome::Deleted;
    }
    void deletedRecordingTakesWhatLiesBesideIt()
    {
        QFETCH(bool, recordingThere);
        QFETCH(bool, eventsADirectory);
        QFETCH(DeleteOutcome, outcome);
        QTemporaryDir dir;
        const QString recording = QDir(dir.path()).filePath(QStringLiteral("survey.dat"));
        const SidecarPaths sidecars = sidecarPaths(recording);
        if (recordingThere)
            QVERIFY(writeFile(recording, encode({pass(1)})));
        QVERIFY(writeFile(sidecars.meta, Account));
        if (eventsADirectory)
            QVERIFY(QDir().mkdir(sidecars.events));
        else
            QVERIFY(writeFile(sidecars.events, Events));
        // The empty last argument stands for the path of the open recording: none is open here.
        const DeleteResult result = deleteSavedScan(dir.path(), QStringLiteral("survey.dat"), {});
        QCOMPARE(result.outcome, outcome);
        // Checked in both directions: the directory is mentioned when there is one, and not
        // otherwise.
        QCOMPARE(result.sidecarProblem.contains(QStringLiteral("is a directory")), eventsADirectory);
        // One sidecar that cannot be deleted does not hold up the other: the account is gone while
        // the directory stays.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 eventsADirectory ? QStringList{QStringLiteral("survey.events.jsonl")} : QStringList{});
    }

    // The recording open now is not deleted, and neither is anything beside it.
    void openRecordingKeepsWhatLiesBesideIt()
    {
        DataDirectory d;
        QVERIFY(d.scan(1));
        QString saved;
        QString problem;
        QVERIFY(d.recording->saveWorkingAs(QStringLiteral("survey.dat"), false, &saved, &problem));
        // A saved scan stays open under its new name, so openPath() now points at the very file to
        // be deleted.
        const DeleteResult result = deleteSavedScan(d.dir.path(), saved, d.recording->openPath());
        QCOMPARE(result.outcome, DeleteOutcome::OpenRecording);
        QCOMPARE(d.entries(),
                 (QStringList{QStringLiteral("survey.dat"), QStringLiteral("survey.events.jsonl"),
                              QStringLiteral("survey.meta.json")}));
    }
};

QTEST_GUILESS_MAIN(RecordingSidecarsTest)
#include "RecordingSidecarsTest.moc"
