#include "scans/ScanRecording.h"
#include "scans/RecordingFiles.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

namespace {

ScanRecord pass(int number, const char *time = "10-30-2009  16:48:49", int attenuation = 0)
{
    ScanRecord record;
    record.PassNumber = number;
    record.Attenuation = attenuation;
    record.PassTime = time;
    record.LastLevels.fill(static_cast<uint8_t>(80 + number));
    record.AverageLevels.fill(90);
    record.PeakLevels.fill(70);
    return record;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous); }
};

}  // namespace

class ScanRecordingTest : public QObject {
    Q_OBJECT
private slots:
    void namesOfRecordings_data()
    {
        QTest::addColumn<int>("attenuation");
        QTest::addColumn<QString>("name");
        QTest::newRow("no attenuator") << 0 << "2009-10-30_16-48-49.dat";
        QTest::newRow("10 dB") << 10 << "2009-10-30_16-48-49_-10dB.dat";
    }
    void namesOfRecordings()
    {
        QFETCH(int, attenuation);
        QFETCH(QString, name);
        const QDateTime started(QDate(2009, 10, 30), QTime(16, 48, 49));
        QCOMPARE(RecordingFiles::proposedSaveName(started, attenuation), name);
        QCOMPARE(RecordingFiles::datedNameOf(pass(1, "10-30-2009  16:48:49", attenuation)), name);
        QVERIFY(RecordingFiles::datedNameOf(pass(1, "not a date")).isEmpty());
    }

    void takenNameGetsTheFirstFreeSuffixInAnyCase()
    {
        QTemporaryDir dir;
        const QDir data(dir.path());
        QCOMPARE(RecordingFiles::firstFreeName(data, QStringLiteral("a.dat")), QStringLiteral("a.dat"));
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
        QVERIFY(recording.append(pass(7), &problem));
        QCOMPARE(recording.recordCount(), 2);
        const QByteArray bytes = contents(recording.workingPath());
        QCOMPARE(bytes.size(), 2 * ScanRecord::Size);
        QCOMPARE(decodeScanRecord(bytes.mid(ScanRecord::Size))->PassNumber, 2);
        QCOMPARE(decodeScanRecord(bytes.mid(ScanRecord::Size))->LastLevels[0], uint8_t{87});
    }

    // A working file nobody declined holds passes the user may want: a new
    // scan keeps them under the dated name of their first pass.
    void leftoverWorkingFile_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("tail");
        QTest::addColumn<bool>("declined");
        QTest::addColumn<QString>("kept");
        QTest::newRow("left by a crash") << 2 << 0 << false << "2009-10-30_16-48-49.dat";
        QTest::newRow("a pass cut short is cut off") << 2 << 100 << false << "2009-10-30_16-48-49.dat";
        QTest::newRow("declined") << 2 << 0 << true << "";
        QTest::newRow("no whole pass") << 0 << 300 << false << "";
    }
    void leftoverWorkingFile()
    {
        QFETCH(int, records);
        QFETCH(int, tail);
        QFETCH(bool, declined);
        QFETCH(QString, kept);
        QTemporaryDir dir;
        ScanRecording recording(dir.path());
        QByteArray old;
        for (int n = 1; n <= records; ++n)
            old += encodeScanRecord(pass(n));
        writeFile(recording.workingPath(), old + QByteArray(tail, 'x'));
        if (declined)
            recording.declineWorking();

        QString problem;
        QCOMPARE(recording.startWorking(&problem), ScanRecording::StartResult::Recording);
        QCOMPARE(contents(recording.workingPath()), QByteArray());
        const QStringList left = QDir(dir.path()).entryList(QDir::Files);
        if (kept.isEmpty()) {
            QCOMPARE(left, QStringList{RecordingFiles::WorkingFileName});
        } else {
            QCOMPARE(left.size(), 2);
            QCOMPARE(contents(QDir(dir.path()).filePath(kept)), old);
        }
    }

    void leftoverThatCannotBeKeptStopsTheScan()
    {
        QTemporaryDir dir;
        ScanRecording recording(dir.path());
        QVERIFY(QDir(dir.path()).mkdir(RecordingFiles::WorkingFileName));
        QString problem;
        QCOMPARE(recording.startWorking(&problem), ScanRecording::StartResult::Refused);
        QVERIFY(!problem.isEmpty());
        QVERIFY(QFileInfo(recording.workingPath()).isDir());
    }

    void savingIsARenameThatNeverOverwrites()
    {
        QTemporaryDir dir;
        ScanRecording recording(dir.path());
        QString problem;
        recording.startWorking(&problem);
        recording.append(pass(1), &problem);
        writeFile(QDir(dir.path()).filePath(QStringLiteral("SCAN.dat")), "someone else's");
        QString saved;
        QVERIFY(recording.saveWorkingAs(QStringLiteral("scan.dat"), false, &saved, &problem));
        QCOMPARE(saved, QStringLiteral("scan_2.dat"));
        QVERIFY(!QFile::exists(recording.workingPath()));
        QCOMPARE(contents(QDir(dir.path()).filePath(QStringLiteral("SCAN.dat"))),
                 QByteArray("someone else's"));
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
        QVERIFY(recording.saveWorkingAs(QStringLiteral("Scan.dat"), true, &saved, &problem));
        QCOMPARE(saved, QStringLiteral("Scan.dat"));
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
        QVERIFY(!recording.saveWorkingAs(QStringLiteral("missing/scan.dat"), false, &saved, &problem));
        QVERIFY(!problem.isEmpty());
        QVERIFY(recording.isWorking());
        QVERIFY(recording.append(pass(2), &problem));
        QCOMPARE(recording.recordCount(), 2);
    }

    void namedRecordingOpensReadOnlyAndIsNeverCreated()
    {
        QTemporaryDir dir;
        ScanRecording recording(dir.path());
        const QString path = QDir(dir.path()).filePath(QStringLiteral("gone.dat"));
        QString problem;
        QVERIFY(!recording.openForReplay(path, &problem));
        QVERIFY(!QFile::exists(path));
        writeFile(path, encodeScanRecord(pass(1)));
        QVERIFY(recording.openForReplay(path, &problem));
        QVERIFY(!recording.append(pass(2), &problem));
        QCOMPARE(contents(path).size(), ScanRecord::Size);
    }

    void passThatCannotBeWrittenLeavesOnlyWholeRecords()
    {
        QTemporaryDir dir;
        ScanRecording recording(dir.path());
        QString problem;
        recording.startWorking(&problem);
        QVERIFY(recording.append(pass(1), &problem));
        {
            const FileSizeLimit full(ScanRecord::Size + 100);
            QVERIFY(!recording.append(pass(2), &problem));
        }
        QVERIFY(!problem.isEmpty());
        QCOMPARE(contents(recording.workingPath()).size(), ScanRecord::Size);
        QVERIFY(recording.append(pass(3), &problem));
        QCOMPARE(recording.readRecord(2)->PassNumber, 2);
    }
};

QTEST_GUILESS_MAIN(ScanRecordingTest)
#include "ScanRecordingTest.moc"
