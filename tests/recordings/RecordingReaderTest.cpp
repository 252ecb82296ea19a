/*
 * Checks that a recording is read back exactly as it was written, and that damaged, shrinking or
 * unsuitable input ends in a defined result. The tests build scan records with the fixture, encode
 * them into files in one temporary directory and open those with a RecordingReader. Some read the
 * records directly, in order with next() or by number with readRecord(); others hand the reader to
 * runRecording() with exports and check the status, record count and warnings it returns. One
 * record takes 604 bytes in the file, and the expected sizes and counts rest on that.
 */
#include "RecordingFixture.h"

#include "recordings/Occupancy.h"
#include "recordings/RecordingReader.h"
#include "recordings/RecordingRun.h"
#include "recordings/TextExports.h"
#include "recordings/Waterfall.h"

#include <QBuffer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace RecordingFixture;

class RecordingReaderTest : public QObject {
    Q_OBJECT

private:
    // Shared by all tests of the class and removed with it. Rows of a data-driven test run in the
    // same directory, so they meet the files that earlier rows left there.
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Writes passes numbered from 1, so a record's pass number equals its position in the file.
    // The level argument is 1 + n % 199 and stays within 1 to 199: pass 198 gets 199, pass 199
    // gets 1 again. The tail is appended raw after the last record. The path comes back empty when
    // writing failed.
    QString writeRecording(const QString &name, int passes, const QByteArray &tail = {})
    {
        QList<ScanRecord> records;
        for (int n = 1; n <= passes; ++n)
            records << pass(n, timeAfter(n), uint8_t(1 + n % 199));
        const QString file = path(name);
        if (!writeFile(file, encode(records) + tail))
            return {};
        return file;
    }

private slots:
    void readsOnePass()
    {
        ScanRecord written = pass(1);
        written.Attenuation = 10;
        // Three different values at the same step, so a reader that mixed up the last, average and
        // peak levels would fail.
        written.LastLevels[40] = 85;
        written.AverageLevels[40] = 88;
        written.PeakLevels[40] = 80;
        QVERIFY(writeFile(path("one.dat"), encode({written})));

        RecordingReader reader;
        QCOMPARE(reader.open(path("one.dat")), RecordingReader::OpenError::None);
        QCOMPARE(reader.recordCount(), 1);
        QCOMPARE(reader.tailBytes(), 0);
        ScanRecord record;
        QVERIFY(reader.next(record));
        QCOMPARE(reader.position(), 1);
        QCOMPARE(record.PassNumber, 1);
        QCOMPARE(record.Attenuation, 10);
        QCOMPARE(record.PassTime, QByteArray("10-30-2009  16:48:49"));
        QCOMPARE(int(record.LastLevels[40]), 85);
        QCOMPARE(int(record.AverageLevels[40]), 88);
        QCOMPARE(int(record.PeakLevels[40]), 80);
        // Reaching the regular end gives false, as a failure would; shrank() and readFailed() tell
        // the cases apart, and both have to stay false here.
        QVERIFY(!reader.next(record));
        QVERIFY(!reader.shrank());
        QVERIFY(!reader.readFailed());
    }

    void readsManyPassesInOrderAcrossBufferRefills()
    {
        // 2500 records are more than twice the 1024 that the shrinking test below allows for the
        // first buffer, so several refills are needed.
        const QString file = writeRecording("many.dat", 2500);
        RecordingReader reader;
        QCOMPARE(reader.open(file), RecordingReader::OpenError::None);
        QCOMPARE(reader.recordCount(), 2500);
        ScanRecord record;
        qint64 count = 0;
        // Compares number, time and level of each record, so a refill that lost or repeated bytes
        // shows at the first wrong record. For record 1500 the level has to be 1 + 1500 % 199 =
        // 108.
        while (reader.next(record)) {
            ++count;
            if (record.PassNumber != count || record.PassTime != timeAfter(int(count))
                || record.LastLevels[100] != uint8_t(1 + count % 199))
                QFAIL(qPrintable(QStringLiteral("record %1 read wrong").arg(count)));
        }
        QCOMPARE(count, 2500);
        QVERIFY(!reader.shrank());
    }

    void readsRecordsByNumber_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<bool>("found");
        QTest::newRow("first") << qint64(1) << true;
        QTest::newRow("middle") << qint64(1500) << true;
        QTest::newRow("last") << qint64(2500) << true;
        QTest::newRow("zero") << qint64(0) << false;
        QTest::newRow("negative") << qint64(-1) << false;
        QTest::newRow("past the end") << qint64(2501) << false;
        // This number times 604 does not fit into a qint64, so the row catches a range check done
        // on the byte offset after the multiplication.
        QTest::newRow("huge") << std::numeric_limits<qint64>::max() << false;
    }

    void readsRecordsByNumber()
    {
        QFETCH(qint64, number);
        QFETCH(bool, found);
        // The four extra bytes start where record 2501 would, so the row past the end also checks
        // that a partial record is not handed out.
        const QString file = writeRecording("numbered.dat", 2500, "tail");
        RecordingReader reader;
        QCOMPARE(reader.open(file), RecordingReader::OpenError::None);
        const auto record = reader.readRecord(number);
        QCOMPARE(record.has_value(), found);
        if (found)
            QCOMPARE(record->PassNumber, number);
    }

    // Record 1000 is fetched between two calls of next(). The second call still has to give pass
    // 2, so a read by number must not move the place of the reading in order.
    void readingByNumberLeavesReadingInOrderIntact()
    {
        const QString file = writeRecording("mixed.dat", 1100);
        RecordingReader reader;
        QCOMPARE(reader.open(file), RecordingReader::OpenError::None);
        ScanRecord record;
        QVERIFY(reader.next(record));
        QCOMPARE(reader.readRecord(1000)->PassNumber, 1000);
        QVERIFY(reader.next(record));
        QCOMPARE(record.PassNumber, 2);
    }

    void keepsMarkersApartFromLevels()
    {
        ScanRecord written = pass(1);
        // Steps 32 to 34 are overwritten here, while steps 0 and 35 keep what the fixture set: a
        // marker for outside the limits, and the level 90.
        written.LastLevels[32] = GroupOffMarker;
        written.LastLevels[33] = 0;
        written.LastLevels[34] = 250;
        QVERIFY(writeFile(path("markers.dat"), encode({written})));
        RecordingReader reader;
        QCOMPARE(reader.open(path("markers.dat")), RecordingReader::OpenError::None);
        const auto record = reader.readRecord(1);
        QVERIFY(record);
        QCOMPARE(stepState(record->LastLevels[0]), StepState::OutsideLimits);
        QCOMPARE(stepState(record->LastLevels[32]), StepState::GroupOff);
        QCOMPARE(stepState(record->LastLevels[33]), StepState::Invalid);
        QCOMPARE(stepState(record->LastLevels[34]), StepState::Invalid);
        QCOMPARE(stepState(record->LastLevels[35]), StepState::Measured);
        QCOMPARE(int(record->LastLevels[35]), 90);
    }

    void damagedTailIsReportedAndWholeRecordsRead()
    {
        // The file is 3 * 604 + 100 = 1912 bytes long, which gives three whole records and 100
        // bytes left over.
        const QString file = writeRecording("tail.dat", 3, QByteArray(100, '\x07'));
        RecordingReader reader;
        QCOMPARE(reader.open(file), RecordingReader::OpenError::None);
        QCOMPARE(reader.recordCount(), 3);
        QCOMPARE(reader.tailBytes(), 100);
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        CsvExport toBuffer(&sink);
        const RunResult run = runRecording(reader, {&toBuffer});
        // A tail is worth a warning but does not fail the run: the status stays Done, with three
        // records exported.
        QCOMPARE(run.status, RunResult::Status::Done);
        QCOMPARE(run.records, 3);
        QCOMPARE(run.warnings.size(), 1);
        QVERIFY(run.warnings.front().contains(QLatin1String("100 bytes past the last whole record")));
    }

    void emptyFileHoldsNoRecords()
    {
        QVERIFY(writeFile(path("empty.dat"), {}));
        RecordingReader reader;
        QCOMPARE(reader.open(path("empty.dat")), RecordingReader::OpenError::None);
        QCOMPARE(reader.recordCount(), 0);
        ScanRecord record;
        QVERIFY(!reader.next(record));
        QVERIFY(!reader.readRecord(1));
    }

    void refusesWhatIsNoRecording_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<RecordingReader::OpenError>("error");
        QTest::newRow("missing file") << "missing.dat" << RecordingReader::OpenError::Missing;
        QTest::newRow("directory") << "folder" << RecordingReader::OpenError::NotRegularFile;
        QTest::newRow("FIFO") << "fifo" << RecordingReader::OpenError::NotRegularFile;
        QTest::newRow("character device") << "/dev/zero" << RecordingReader::OpenError::NotRegularFile;
        // The link itself exists, but its target does not, and that counts as missing.
        QTest::newRow("dangling link") << "dangling" << RecordingReader::OpenError::Missing;
    }

    void refusesWhatIsNoRecording()
    {
        QFETCH(QString, name);
        QFETCH(RecordingReader::OpenError, error);
        // These three calls are repeated for each row and fail once the entries exist, so their
        // results are not checked here. Nobody writes into the FIFO: a plain blocking open for
        // reading would wait on it and hang the test.
        QDir(m_dir.path()).mkdir(QStringLiteral("folder"));
        ::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600);
        QFile::link(path("nowhere"), path("dangling"));
        RecordingReader reader;
        // A name with a leading slash, such as /dev/zero, is used as it is; the others lie in the
        // temporary directory.
        QCOMPARE(reader.open(name.startsWith('/') ? name : path(name)), error);
        QVERIFY(!reader.isOpen());
        QVERIFY(!reader.errorString().isEmpty());
        QCOMPARE(reader.recordCount(), 0);
    }

    void refusesAnUnreadableFile()
    {
        if (::geteuid() == 0)
            QSKIP("root reads any file");
        const QString file = writeRecording("locked.dat", 1);
        QFile::setPermissions(file, QFileDevice::WriteOwner);
        RecordingReader reader;
        QCOMPARE(reader.open(file), RecordingReader::OpenError::Unreadable);
    }

    // The file is cut after one record was read, when up to 1024 may already be in memory. Cutting
    // to 100 records may therefore still yield 1024. Cutting to 1500 records and 100 bytes leaves
    // part of record 1501, which must not be delivered. The limits are upper bounds, not exact
    // counts.
    void fileShrinkingWhileReadEndsTheReadingEarly_data()
    {
        QTest::addColumn<qint64>("keptBytes");
        QTest::addColumn<qint64>("readAtMost");
        QTest::newRow("into the second buffer") << qint64(1500 * 604 + 100) << qint64(1500);
        QTest::newRow("inside the first buffer") << qint64(100 * 604) << qint64(1024);
        QTest::newRow("to nothing") << qint64(0) << qint64(1024);
    }

    void fileShrinkingWhileReadEndsTheReadingEarly()
    {
        QFETCH(qint64, keptBytes);
        QFETCH(qint64, readAtMost);
        const QString file = writeRecording("shrinking.dat", 3000);
        RecordingReader reader;
        QCOMPARE(reader.open(file), RecordingReader::OpenError::None);
        ScanRecord record;
        QVERIFY(reader.next(record));
        // Cutting comes after open() and the first next(), so the reader has already counted 3000
        // records and has to notice the change while reading.
        QVERIFY(QFile::resize(file, keptBytes));
        qint64 count = 1;
        while (reader.next(record)) {
            ++count;
            QCOMPARE(record.PassNumber, count);
        }
        QVERIFY(count <= readAtMost);
        QVERIFY(reader.shrank());
        QVERIFY(!reader.readFailed());
        QCOMPARE(reader.expectedRecords(), 3000);
        // Record 2000 was inside the file at opening but lies past all three cut sizes, so reading
        // by number has to check what is there now.
        QVERIFY(!reader.readRecord(2000));
    }

    void shrinkingIsAWarningOfTheRun()
    {
        const QString file = writeRecording("shrinks.dat", 3000);
        RecordingReader reader;
        QCOMPARE(reader.open(file), RecordingReader::OpenError::None);
        OccupancyExport occupancy(nullptr, -90, OccupancyExport::Format::Csv);
        RunControl control;
        bool cut = false;
        // Cuts the file at the first progress call and leaves it alone once that worked. Exactly
        // 1200 records come out only if this happens before the reader has fetched anything past
        // record 1200.
        control.progress = [&](qint64, qint64) {
            if (!cut)
                cut = QFile::resize(file, 1200 * 604);
        };
        const RunResult run = runRecording(reader, {&occupancy}, control);
        QCOMPARE(run.status, RunResult::Status::Done);
        QCOMPARE(run.records, 1200);
        QVERIFY(run.warnings.join('\n').contains(QLatin1String("shrank while it was read: 1200 of 3000")));
    }

    // Whatever the bytes, every export runs through them without harm.
    void anyBytesDecodeFromABuffer()
    {
        // The fixed seed gives the same bytes in each run, so a failing round can be repeated.
        QRandomGenerator random(14);
        for (int round = 0; round < 40; ++round) {
            // Lengths run from 0 to 3623 bytes, which is up to five whole records, usually with a
            // tail.
            QByteArray bytes(int(random.bounded(604 * 6)), Qt::Uninitialized);
            for (char &c : bytes)
                c = char(random.bounded(256));
            // Every fourth round puts a readable time, a leap day, into the first record where
            // there is room. The text is 20 characters long and replaces 20 bytes, so the size
            // stays the same.
            if (round % 4 == 0 && bytes.size() >= 28)
                bytes.replace(8, 20, "02-29-2008  23:59:59");
            QBuffer input(&bytes);
            QVERIFY(input.open(QIODevice::ReadOnly));
            RecordingReader reader;
            QVERIFY(reader.open(&input));
            QBuffer output;
            output.open(QIODevice::WriteOnly);
            CsvExport csv(&output);
            RtlPowerExport rtlPower(&output);
            OccupancyExport occupancy(&output, -90, OccupancyExport::Format::Table);
            Waterfall waterfall(nullptr, {});
            const RunResult run = runRecording(reader, {&csv, &rtlPower, &occupancy, &waterfall});
            QCOMPARE(run.status, RunResult::Status::Done);
            // Integer division drops the tail: 1500 bytes hold 2 records, with 292 bytes left
            // over.
            QCOMPARE(run.records, bytes.size() / 604);
            // Holds also for rounds shorter than one record, where the waterfall gets no pass at
            // all.
            QVERIFY(!waterfall.image().isNull());
        }
    }

    void refusesASequentialDevice()
    {
        // A QProcess is a sequential device even when it was not started, so it stands for input
        // that cannot seek without a program being run.
        QProcess process;
        RecordingReader reader;
        QVERIFY(!reader.open(&process));
        QVERIFY(!reader.open(nullptr));
    }
};

// Creates the application object that fits the Qt modules linked in, before any test runs.
QTEST_MAIN(RecordingReaderTest)
#include "RecordingReaderTest.moc"
