#include "AbsentUser.h"
#include "DiskFaults.h"
#include "RadioSimProcess.h"
#include "SoakChecks.h"
#include "TestWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

#include <unistd.h>

namespace {

const QString FileErrorTitle = QStringLiteral("Filesystem Error");
const QString WorkingName = QStringLiteral("lastScan.dat");
constexpr double TimeScale = 0.1;
// Scans after the first failure that must each show their one message.
constexpr int ScansAfterFailure = 3;
constexpr int RunTimeoutMs = 120000;
// "Run Forever" retries every ten seconds, of the program's time.
constexpr int ReconnectWithinMs = 60000;
// How long, in the program's time, the user stays away from the desk.
constexpr int AbsenceMs = 100000;
constexpr int WatchMs = 20;
// Two pages of a tmpfs: thirteen whole records, then a write cut short.
constexpr int TinyDiskKb = 8;
constexpr int RoomyDiskKb = 1024;
constexpr qint64 FileSizeLimitBytes = 3 * ScanRecord::Size + 200;

const QStringList LevelOptions{
    QStringLiteral("--signal"),
    QStringLiteral("903.0:-52"),
    QStringLiteral("--signal"),
    QStringLiteral("915.0:-45:2"),
};

// radio-sim behind a link the profile names, ending a scan every so many
// readings, for a window with "Run Forever" on.
struct ForeverRadio {
    QTemporaryDir linkDir;
    QString link = linkDir.filePath(QStringLiteral("radio"));
    RadioSimProcess radio;

    bool start(int closedEvery)
    {
        return radio.start(LevelOptions
                           + QStringList{QStringLiteral("--link"), link, QStringLiteral("--closed-every"),
                                         QString::number(closedEvery)});
    }
    QByteArray profile() const
    {
        return Soak::radioProfile(link, "[Program]\nPort=1\n[DefaultSettings]\nForever=1\n");
    }
};

enum class Failure { FullDisk, FileSizeLimit, ReadOnlyBetweenScans };

// Counts what the scans do while the data directory refuses writes.
struct ScanWatch {
    int scans = 0;
    // Counted from one scan's start to the next, so a box shown as a scan
    // starts counts with the scan before.
    int firstFailingScan = 0;
    QList<int> messagesPerScan;
    QList<int> passesPerScan;
    int passesAfterFailure = 0;
    QStringList violations;
};

}  // namespace

// A data directory that fills up or turns read-only while "Run Forever"
// scans: one message per scan, the scans go on, nothing already written is
// lost or left cut short.
class WriteFailureTest : public QObject {
    Q_OBJECT

private slots:
    void scansGoOnAndKeepWhatIsWritten_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("problem");
        QTest::newRow("full disk") << Failure::FullDisk << QStringLiteral("Cannot write a pass to");
        QTest::newRow("file size limit")
            << Failure::FileSizeLimit << QStringLiteral("Cannot write a pass to");
        QTest::newRow("read-only between scans")
            << Failure::ReadOnlyBetweenScans << QStringLiteral("Cannot create the recording");
    }

    void scansGoOnAndKeepWhatIsWritten()
    {
        QFETCH(Failure, failure);
        QFETCH(QString, problem);
        if (failure != Failure::FileSizeLimit && !mountsPossible())
            QSKIP("mounting a small file system needs root; the file size limit row runs instead");

        const std::optional<Soak::StepMagnitudes> levels =
            Soak::magnitudesOf(RadioSimProcess::stepLevels(LevelOptions));
        QVERIFY(levels);
        ForeverRadio radio;
        // Scans of about twenty passes, each ended by the radio.
        QVERIFY(radio.start(2500));
        TestWindow t(radio.profile(), TwipsLayout(15, 15), TimeScale);
        const QString data = t.installDir.filePath(QStringLiteral("Data"));
        QVERIFY(QDir().mkpath(data));
        ScratchMount mount;
        std::optional<FileSizeLimitScope> sizeLimit;
        if (failure == Failure::FullDisk)
            QVERIFY(mount.mountTmpfs(data, TinyDiskKb));
        if (failure == Failure::ReadOnlyBetweenScans)
            QVERIFY(mount.mountTmpfs(data, RoomyDiskKb));
        if (failure == Failure::FileSizeLimit) {
            sizeLimit.emplace(FileSizeLimitBytes);
            QVERIFY(sizeLimit->isSet());
        }
        MainWindow &window = *t.window;
        window.load();
        QCOMPARE(window.dataDirectory(), data);
        const QString working = QDir(data).filePath(WorkingName);

        ScanWatch watch;
        const auto fileErrors = [&] { return t.messages.countWithTitle(FileErrorTitle); };
        int errorsAtScanStart = 0;
        connect(&window.scanStatus(), &ScanStatus::activeChanged, this, [&](bool active) {
            if (!active) {
                // The first scan is saved whole; then the directory turns
                // read-only, before the next scan starts.
                if (failure == Failure::ReadOnlyBetweenScans && watch.scans == 1)
                    QTimer::singleShot(0, this, [&] {
                        if (!mount.makeReadOnly(data))
                            watch.violations.append(QStringLiteral("the data directory stayed writable"));
                    });
                return;
            }
            if (watch.scans > 0) {
                watch.messagesPerScan.append(fileErrors() - errorsAtScanStart);
                if (watch.messagesPerScan.last() > 0 && watch.firstFailingScan == 0)
                    watch.firstFailingScan = watch.scans;
            }
            errorsAtScanStart = fileErrors();
            watch.passesPerScan.append(0);
            ++watch.scans;
        });
        connect(&window.engine(), &ScanEngine::passCompleted, this, [&] {
            ++watch.passesPerScan.last();
            if (fileErrors() > 0)
                ++watch.passesAfterFailure;
            if (QFileInfo(working).size() % ScanRecord::Size != 0)
                watch.violations.append(
                    QStringLiteral("the working file holds %1 bytes").arg(QFileInfo(working).size()));
        });

        QVERIFY(Soak::runEventsUntil(
            [&] {
                return !watch.violations.isEmpty()
                       || (watch.firstFailingScan > 0
                           && watch.scans > watch.firstFailingScan + ScansAfterFailure);
            },
            RunTimeoutMs));
        QVERIFY2(watch.violations.isEmpty(), qPrintable(watch.violations.join(u'\n')));
        window.unload();
        sizeLimit.reset();

        // Each scan showed at most one box, and every one that met the
        // failure showed it.
        for (int scan = 1; scan <= watch.messagesPerScan.size(); ++scan) {
            const int expected = scan >= watch.firstFailingScan ? 1 : 0;
            QVERIFY2(watch.messagesPerScan[scan - 1] == expected,
                     qPrintable(QStringLiteral("scan %1 of %2 showed %3 messages")
                                    .arg(scan)
                                    .arg(watch.scans)
                                    .arg(watch.messagesPerScan[scan - 1])));
        }
        for (const ScriptedMessages::Shown &shown : t.messages.shown) {
            QCOMPARE(shown.title, FileErrorTitle);
            QCOMPARE(shown.text, QStringLiteral("Unspecified File I/O Error"));
            QVERIFY2(shown.detail.startsWith(problem), qPrintable(shown.detail));
        }
        // The scans went on past the failure.
        QVERIFY(watch.passesAfterFailure > 2 * ScansAfterFailure);

        // Every recording opens whole, with the first scan's passes up to
        // the failure in it.
        qint64 records = 0;
        for (const QString &name : QDir(data).entryList({QStringLiteral("*.dat")}, QDir::Files)) {
            const Soak::RecordingCheck check = Soak::checkRecording(QDir(data).filePath(name), *levels);
            QVERIFY2(check.sound(), qPrintable(check.problems.join(u'\n')));
            records += check.records;
        }
        QVERIFY(records >= (failure == Failure::FileSizeLimit ? 3 : 13));
    }

    // The disk fills while nobody is at the desk: the box about it stands
    // unanswered, and the scans go on meanwhile without stacking more.
    void fullDiskWhileNobodyAnswers()
    {
        if (!mountsPossible())
            QSKIP("mounting a small file system needs root");
        ForeverRadio radio;
        QVERIFY(radio.start(2500));
        UnattendedWindow unattended(radio.profile(), TimeScale);
        const QString data = unattended.installDir.filePath(QStringLiteral("Data"));
        QVERIFY(QDir().mkpath(data));
        ScratchMount mount;
        QVERIFY(mount.mountTmpfs(data, TinyDiskKb));
        MainWindow &window = *unattended.window;
        AbsentUser &user = unattended.user;
        window.load();

        // The checks run inside whatever box is up.
        int passes = 0;
        int scans = 0;
        std::optional<int> passesAtBox;
        std::optional<int> scansAtBox;
        bool over = false;
        connect(&window.engine(), &ScanEngine::passCompleted, this, [&] { ++passes; });
        connect(&window.scanStatus(), &ScanStatus::activeChanged, this,
                [&](bool active) { scans += active; });
        QElapsedTimer clock;
        clock.start();
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (user.openCount() > 0 && !passesAtBox) {
                passesAtBox = passes;
                scansAtBox = scans;
            }
            const bool scannedOn = passesAtBox && scans >= *scansAtBox + 2;
            if (scannedOn || clock.elapsed() > window.time().scaled(AbsenceMs)) {
                watch.stop();
                user.comeBack();
                over = true;
            }
        });
        watch.start(WatchMs);
        QVERIFY(Soak::runEventsUntil([&] { return over && user.openCount() == 0; },
                                     2 * window.time().scaled(AbsenceMs)));
        window.unload();

        QVERIFY(passesAtBox);
        QVERIFY(user.mostOpen <= 1);
        QVERIFY2(passes > *passesAtBox + 2,
                 qPrintable(
                     QStringLiteral("%1 passes when the box came, %2 in all").arg(*passesAtBox).arg(passes)));
    }

    // The data directory turns read-only while a scan writes its working
    // file, and writable again later: the passes already written stay
    // whole and kept, and "Run Forever" records again once it can.
    void readOnlyDuringAScanAndBackAgain()
    {
        if (!mountsPossible())
            QSKIP("making the data directory read-only under a running scan needs root");
        const std::optional<Soak::StepMagnitudes> levels =
            Soak::magnitudesOf(RadioSimProcess::stepLevels(LevelOptions));
        QVERIFY(levels);
        ForeverRadio radio;
        QVERIFY(radio.start(1000));
        TestWindow t(radio.profile(), TwipsLayout(15, 15), TimeScale);
        const QString data = t.installDir.filePath(QStringLiteral("Data"));
        QVERIFY(QDir().mkpath(data));
        ScratchMount mount;
        QVERIFY(mount.mountTmpfs(data, RoomyDiskKb));
        MainWindow &window = *t.window;
        window.load();

        int passes = 0;
        bool readOnly = false;
        connect(&window.engine(), &ScanEngine::passCompleted, this, [&] {
            if (++passes == 2)
                readOnly = mount.makeReadOnly(data);
        });
        QVERIFY(Soak::runEventsUntil([&] { return t.messages.countWithTitle(FileErrorTitle) >= 2; },
                                     RunTimeoutMs));
        QVERIFY(readOnly);
        for (const ScriptedMessages::Shown &shown : t.messages.shown)
            QCOMPARE(shown.title, FileErrorTitle);
        const QStringList whileReadOnly = QDir(data).entryList({QStringLiteral("*.dat")}, QDir::Files);
        QCOMPARE(whileReadOnly, QStringList{WorkingName});
        const Soak::RecordingCheck kept = Soak::checkRecording(QDir(data).filePath(WorkingName), *levels);
        QVERIFY2(kept.sound(), qPrintable(kept.problems.join(u'\n')));
        QVERIFY(kept.records >= 2);
        QFile keptFile(QDir(data).filePath(WorkingName));
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        const QByteArray keptBytes = keptFile.readAll();
        keptFile.close();

        QVERIFY(mount.makeWritable(data));
        const int passesBefore = passes;
        QVERIFY(Soak::runEventsUntil([&] { return passes >= passesBefore + 2; },
                                     window.time().scaled(ReconnectWithinMs)));
        window.unload();
        bool keptWhole = false;
        for (const QString &name : QDir(data).entryList({QStringLiteral("*.dat")}, QDir::Files)) {
            const Soak::RecordingCheck check = Soak::checkRecording(QDir(data).filePath(name), *levels);
            QVERIFY2(check.sound(), qPrintable(check.problems.join(u'\n')));
            QFile file(QDir(data).filePath(name));
            keptWhole =
                keptWhole
                || (name != WorkingName && file.open(QIODevice::ReadOnly) && file.readAll() == keptBytes);
        }
        QVERIFY2(keptWhole, "the passes written before the directory turned read-only were not kept");
    }
};

QTEST_MAIN(WriteFailureTest)
#include "WriteFailureTest.moc"
