/*
 * Exports made-up recordings to a CSV file, a waterfall image and an occupancy table, and checks
 * that the three appear together or not at all. Tests of RecordingExportJob start it, wait for its
 * finished signal and take the result from the signal's argument; others call exportRecording
 * directly and get the same kind of result back. Recordings are written to a directory shared by
 * the whole run, while most outputs go to a fresh one, so a listing of it shows exactly what an
 * export left behind.
 */
#include "RecordingFixture.h"

#include "recordings/RecordingExport.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace RecordingFixture;

class RecordingExportJobTest : public QObject {
    Q_OBJECT

private:
    // One test object serves the whole run, so recordings of earlier tests are still here in later
    // ones. Tests that look at this directory therefore compare with a listing taken beforehand,
    // not with a fixed list.
    QTemporaryDir m_dir;

    // Passes are numbered from 1 and follow one second apart, with levels running from 60 to 109
    // and round again: pass 49 has 109, pass 50 has 60. A file of the same name is overwritten.
    // The result is empty if writing fails.
    QString recordingOf(const QString &name, int passes)
    {
        QByteArray bytes;
        for (int n = 1; n <= passes; ++n)
            bytes += encodeScanRecord(pass(n, timeAfter(n), uint8_t(60 + n % 50)));
        const QString file = m_dir.filePath(name);
        return writeFile(file, bytes) ? file : QString();
    }

    // Hidden files are listed too, so a temporary file left behind under a dotted name would show.
    // Directories and FIFOs are not listed. Sorting by name gives the tests a fixed order, in
    // which "-" comes before ".".
    static QStringList filesIn(const QString &directory)
    {
        return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Takes the first argument of the latest signal. The spy must already hold one, so call this
    // only after waiting for finished has succeeded.
    static RecordingExportResult resultOf(const QSignalSpy &finished)
    {
        return finished.back().front().value<RecordingExportResult>();
    }

private slots:
    // Qt Test calls this before each test function and each row. It has to be here and not in a
    // one-time setup, because the warning patterns are dropped when a test function ends.
    void init()
    {
        // Drawing text off the user-interface thread must be sound, or Qt says so.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("font|paint|thread"),
                                                QRegularExpression::CaseInsensitiveOption));
    }

    // Only the last extension is replaced, so the date, time and level in the name stay. The CSV
    // takes the bare name; the other two add a suffix before their own extension.
    void namesTheFilesAfterTheRecording()
    {
        const RecordingExportPaths paths = recordingExportPaths(
            QStringLiteral("/x/Data/2009-10-30_16-48-49_-10dB.dat"), QStringLiteral("/x/Data"));
        QCOMPARE(paths.csv, QStringLiteral("/x/Data/2009-10-30_16-48-49_-10dB.csv"));
        QCOMPARE(paths.waterfall, QStringLiteral("/x/Data/2009-10-30_16-48-49_-10dB-waterfall.png"));
        QCOMPARE(paths.occupancy, QStringLiteral("/x/Data/2009-10-30_16-48-49_-10dB-occupancy.csv"));
    }

    void writesItsThreeFilesOffTheUserInterfaceThread()
    {
        const QString recording = recordingOf(QStringLiteral("lastScan.dat"), 10000);
        QTemporaryDir outputs;
        // Every step of the way reported, however quick the export.
        RecordingExportJob job(nullptr, ProgressPace{0, 0});
        QSignalSpy progress(&job, &RecordingExportJob::progressChanged);
        QSignalSpy finished(&job, &RecordingExportJob::finished);
        QVERIFY(job.start(recording, outputs.path()));
        QVERIFY(job.isRunning());
        // One job runs one export at a time: a second start is refused while the first is under
        // way, and the results below show that it did not disturb the first.
        QVERIFY(!job.start(recording, outputs.path()));
        QVERIFY(finished.wait(60000));
        QVERIFY(!job.isRunning());

        const RecordingExportResult result = resultOf(finished);
        QCOMPARE(result.status, RecordingExportResult::Status::Done);
        QCOMPARE(result.records, 10000);
        QVERIFY(result.warnings.isEmpty());
        const RecordingExportPaths paths = recordingExportPaths(recording, outputs.path());
        QCOMPARE(result.files, (QStringList{paths.csv, paths.waterfall, paths.occupancy}));
        QCOMPARE(filesIn(outputs.path()),
                 (QStringList{"lastScan-occupancy.csv", "lastScan-waterfall.png", "lastScan.csv"}));
        // A heading and one line for each of the 192 steps of each pass: 1 + 10000 * 192 = 1920001
        // lines.
        QCOMPARE(readFile(paths.csv).count('\n'), 1 + 10000 * 192);
        QVERIFY(readFile(paths.occupancy).startsWith("kind,channel,low_mhz,"));
        // A heading, 12 lines for the groups and 192 for the single steps: 205 lines, however many
        // passes the recording has.
        QCOMPARE(readFile(paths.occupancy).count('\n'), 1 + 12 + 192);
        // Loading the image proves that it was written completely enough to decode, which its mere
        // presence in the listing would not.
        const QImage waterfall(paths.waterfall);
        QVERIFY(!waterfall.isNull());

        QVERIFY(progress.size() >= 2);
        // Starts below zero so that a first report of 0 passes. Reports may repeat a value but
        // never go back, and the last must reach the total of 10000.
        qint64 last = -1;
        for (const QList<QVariant> &report : progress) {
            QVERIFY(report[0].toLongLong() >= last);
            last = report[0].toLongLong();
            QCOMPARE(report[1].toLongLong(), 10000);
        }
        QCOMPARE(last, 10000);
    }

    // With 40000 passes the export is still busy when cancel comes straight after start.
    // Cancelling still ends in a finished signal, so whoever waits for it is not left hanging, and
    // the files begun by then are gone.
    void cancelLeavesNoFiles()
    {
        const QString recording = recordingOf(QStringLiteral("long.dat"), 40000);
        QTemporaryDir outputs;
        RecordingExportJob job;
        QSignalSpy finished(&job, &RecordingExportJob::finished);
        QVERIFY(job.start(recording, outputs.path()));
        job.cancel();
        QVERIFY(finished.wait(60000));
        QCOMPARE(resultOf(finished).status, RecordingExportResult::Status::Cancelled);
        QVERIFY(resultOf(finished).files.isEmpty());
        QCOMPARE(filesIn(outputs.path()), QStringList());
    }

    void jobDestroyedWhileRunningStopsAndLeavesNoFiles()
    {
        const QString recording = recordingOf(QStringLiteral("long.dat"), 40000);
        QTemporaryDir outputs;
        {
            // The inner block destroys the job in mid-export, with no event loop running in
            // between. The listing follows at once, so the destructor has to wait until the work
            // has stopped and its files are removed.
            RecordingExportJob job;
            QVERIFY(job.start(recording, outputs.path()));
        }
        QCOMPARE(filesIn(outputs.path()), QStringList());
    }

    // Both paths are relative to the shared directory, and an empty output stands for that
    // directory itself. The last row works because small.csv is read as a recording, whose CSV
    // export would have the very same name.
    void reportsFailures_data()
    {
        QTest::addColumn<QString>("recording");
        QTest::addColumn<QString>("outputs");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing recording")
            << "missing.dat"
            << "" << int(RecordingExportResult::Status::InputFailed) << "no such file";
        QTest::newRow("recording is a directory")
            << "folder"
            << "" << int(RecordingExportResult::Status::InputFailed) << "is a directory";
        QTest::newRow("missing output directory")
            << "small.dat"
            << "no/such/dir" << int(RecordingExportResult::Status::OutputFailed) << "small.csv";
        QTest::newRow("output directory is a file")
            << "small.dat"
            << "small.dat" << int(RecordingExportResult::Status::OutputFailed) << "small.csv";
        QTest::newRow("output would replace the recording")
            << "small.csv"
            << "" << int(RecordingExportResult::Status::OutputFailed) << "would replace the recording";
    }

    void reportsFailures()
    {
        QFETCH(QString, recording);
        QFETCH(QString, outputs);
        QFETCH(int, status);
        QFETCH(QString, error);
        recordingOf(QStringLiteral("small.dat"), 3);
        recordingOf(QStringLiteral("small.csv"), 3);
        QDir(m_dir.path()).mkdir(QStringLiteral("folder"));
        // Taken after the recordings and the folder are made, so it holds what must still be
        // there, unchanged, after the failed export.
        const QStringList before = filesIn(m_dir.path());
        const QByteArray kept = readFile(m_dir.filePath(QStringLiteral("small.csv")));

        RecordingExportJob job;
        QSignalSpy finished(&job, &RecordingExportJob::finished);
        // start succeeds even for a missing recording or output directory: such failures come with
        // the finished signal, not from the return value.
        QVERIFY(job.start(m_dir.filePath(recording), m_dir.filePath(outputs)));
        QVERIFY(finished.wait(60000));
        const RecordingExportResult result = resultOf(finished);
        QCOMPARE(int(result.status), status);
        QVERIFY2(result.error.contains(error), qPrintable(result.error));
        QVERIFY(result.files.isEmpty());
        QCOMPARE(filesIn(m_dir.path()), before);
        QCOMPARE(readFile(m_dir.filePath(QStringLiteral("small.csv"))), kept);
    }

    // A recording whose name leaves room for its exports' names is exported
    // whatever the temporary files are called; one whose exports' names the
    // file system cannot take says which and why, and writes nothing.
    void namesAtTheFileSystemsLimit_data()
    {
        QTest::addColumn<int>("baseLength");
        QTest::addColumn<QString>("error");
        // "-waterfall.png" and "-occupancy.csv" add 14 bytes.
        QTest::newRow("exports' names just fit") << 241 << "";
        QTest::newRow("exports' names too long") << 242 << "-waterfall.png: the name is 256 bytes long";
    }

    void namesAtTheFileSystemsLimit()
    {
        QFETCH(int, baseLength);
        QFETCH(QString, error);
        QTemporaryDir outputs;
        const QString base(baseLength, QLatin1Char('r'));
        const QString recording = recordingOf(base + QStringLiteral(".dat"), 3);
        QVERIFY(!recording.isEmpty());

        RecordingExportJob job;
        QSignalSpy finished(&job, &RecordingExportJob::finished);
        QVERIFY(job.start(recording, outputs.path()));
        QVERIFY(finished.wait(60000));
        const RecordingExportResult result = resultOf(finished);
        if (error.isEmpty()) {
            QCOMPARE(int(result.status), int(RecordingExportResult::Status::Done));
            QCOMPARE(filesIn(outputs.path()),
                     (QStringList{base + "-occupancy.csv", base + "-waterfall.png", base + ".csv"}));
            return;
        }
        QCOMPARE(int(result.status), int(RecordingExportResult::Status::OutputFailed));
        QVERIFY2(result.error.contains(error), qPrintable(result.error));
        QVERIFY2(result.error.contains(QStringLiteral("the file system takes at most 255")),
                 qPrintable(result.error));
        // Short enough for a line of the message, both ends shown.
        QVERIFY2(result.error.contains(QStringLiteral("rrrr%1rrrr").arg(QChar(0x2026))),
                 qPrintable(result.error));
        // The name alone is 256 bytes long, so the message can stay below 200 characters only by
        // shortening it in the middle.
        QVERIFY(result.error.size() < 200);
        QCOMPARE(filesIn(outputs.path()), QStringList());
    }

    // Only a plain file at one of the three names is replaced. A symbolic
    // link, whether it leads out of the directory or stays in it, a
    // directory or a FIFO is refused and left as it is, found there before
    // the export or put there while it writes; nothing is exported then.
    void refusesWhatIsNoPlainFileAtItsNames_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("whileWriting");
        // Each of the three names is tried, since a check made for one output says nothing about
        // the others. With both kinds of link, and the outer link once more during writing, that
        // makes nine rows; the directory and the FIFO add two.
        const QStringList suffixes{".csv", "-waterfall.png", "-occupancy.csv"};
        for (const QString &suffix : suffixes) {
            for (const char *kind : {"link out", "link in"})
                QTest::addRow("%s at %s", kind, qPrintable(suffix)) << suffix << kind << false;
            QTest::addRow("link out at %s while writing", qPrintable(suffix)) << suffix << "link out" << true;
        }
        QTest::newRow("directory") << ".csv"
                                   << "directory" << false;
        QTest::newRow("FIFO") << "-occupancy.csv"
                              << "fifo" << false;
    }
    void refusesWhatIsNoPlainFileAtItsNames()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, kind);
        QFETCH(bool, whileWriting);
        QTemporaryDir outputs;
        QTemporaryDir elsewhere;
        const QString recording = recordingOf(QStringLiteral("scan.dat"), 5);
        const QString outside = elsewhere.filePath(QStringLiteral("precious"));
        QVERIFY(writeFile(outside, "precious"));
        const QString inside = QDir(outputs.path()).filePath(QStringLiteral("inside.txt"));
        QVERIFY(writeFile(inside, "inside"));
        const QString name = QDir(outputs.path()).filePath(QStringLiteral("scan") + suffix);
        // Puts the obstacle at the output's name and tells whether that worked. The links point to
        // files with known content, so writing through a link would show in the target.
        const auto plant = [&] {
            if (kind == QLatin1String("link out"))
                return QFile::link(outside, name);
            if (kind == QLatin1String("link in"))
                return QFile::link(inside, name);
            if (kind == QLatin1String("directory"))
                return QDir().mkdir(name);
            return ::mkfifo(QFile::encodeName(name).constData(), 0600) == 0;
        };
        RunControl control;
        bool planted = false;
        if (whileWriting)
            control.progress = [&](qint64, qint64) { planted = planted || plant(); };
        else
            QVERIFY(plant());
        // An obstacle planted beforehand is already in this listing if it is a link. One planted
        // during the export is not, so its name is added to the expected list below.
        const QStringList before = filesIn(outputs.path());

        const RecordingExportResult result = exportRecording(recording, outputs.path(), control);
        QCOMPARE(result.status, RecordingExportResult::Status::OutputFailed);
        QVERIFY2(
            result.error.startsWith(name + QStringLiteral(" is not a saved scan and cannot be replaced")),
            qPrintable(result.error));
        QVERIFY(result.files.isEmpty());
        QCOMPARE(readFile(outside), QByteArray("precious"));
        QCOMPARE(readFile(inside), QByteArray("inside"));
        QStringList expected = before;
        if (whileWriting) {
            QVERIFY(planted);
            expected = (before + QStringList{QFileInfo(name).fileName()});
            expected.sort();
        }
        // The two names that were free must not appear either: one refused name stops the whole
        // export.
        QCOMPARE(filesIn(outputs.path()), expected);
        // A link must still be a link: an export that renamed its file over it would have left a
        // plain file there.
        QCOMPARE(QFileInfo(name).isSymLink(), kind.startsWith(QLatin1String("link")));
    }

    // An empty path is no directory, not the one the program was started in.
    void withoutAnOutputDirectoryNothingIsWritten()
    {
        const QString recording = recordingOf(QStringLiteral("started-here.dat"), 3);
        const QStringList before = filesIn(m_dir.path());
        const QString previous = QDir::currentPath();
        // Makes the recording's directory the current one, so an empty path taken as "here" would
        // leave its exports where the listing finds them.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        const RecordingExportResult result = exportRecording(recording, QString());
        // Goes back before the checks, because a failed QCOMPARE leaves the function at once and
        // later tests would run in the wrong directory.
        QDir::setCurrent(previous);
        QCOMPARE(result.status, RecordingExportResult::Status::OutputFailed);
        QVERIFY(result.files.isEmpty());
        QCOMPARE(filesIn(m_dir.path()), before);
    }

    void damagedRecordingExportsWithWarnings()
    {
        const QString recording = recordingOf(QStringLiteral("damaged.dat"), 5);
        {
            // The block closes the file, which writes out its buffer, before the export opens it.
            // The 13 bytes added are too few for a record, so the five whole passes are exported
            // and the rest becomes one warning, not a failure.
            QFile file(recording);
            QVERIFY(file.open(QIODevice::Append));
            file.write("half a record");
        }
        QTemporaryDir outputs;
        const RecordingExportResult result = exportRecording(recording, outputs.path());
        QCOMPARE(result.status, RecordingExportResult::Status::Done);
        QCOMPARE(result.records, 5);
        QCOMPARE(result.warnings.size(), 1);
        QVERIFY(result.warnings.front().contains(QLatin1String("damaged tail")));
        QCOMPARE(filesIn(outputs.path()).size(), 3);
    }
};

// The waterfall image has text drawn in it, and fonts need a GUI application, so
// QTEST_GUILESS_MAIN would not do here.
QTEST_MAIN(RecordingExportJobTest)
#include "RecordingExportJobTest.moc"
