/*
 * Checks the weakest level held per step, and the index that answers for an earlier pass of a
 * recording without reading it from the start. initTestCase writes one set of passes to memory and
 * adds the same passes to the index. The tests then open a reader on those bytes, ask the index
 * about a pass k, and compare its answer with one found by going through the passes one at a time.
 * Passes are counted from 1.
 */
#include "AnalyzerFixture.h"

#include "analyzer/MinHold.h"
#include "recordings/RecordingReader.h"

#include <QBuffer>
#include <QTest>

namespace {

// A recording in memory that counts the bytes read from it.
class CountingBuffer : public QBuffer {
public:
    using QBuffer::QBuffer;
    qint64 bytesRead = 0;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 got = QBuffer::readData(data, maxSize);
        // A failed read returns -1, which must not lower the count.
        bytesRead += std::max<qint64>(got, 0);
        return got;
    }
};

// The expected hold, found the slow way by adding every pass in turn, with no checkpoint involved.
StepLevels minOverPasses(int first, int last)
{
    MinHold hold;
    for (int n = first; n <= last; ++n)
        hold.addPass(AnalyzerFixture::variedPass(n).LastLevels);
    return hold.levels();
}

// The expected pass, found by walking back from pass k, so the first hit is the latest. A smaller
// byte is stronger, so <= means at least as strong; isMeasured is needed because 0 would pass that
// comparison too. A result of 0 means that no pass reached the level.
qint64 latestReaching(qint64 k, int step, uint8_t level)
{
    for (qint64 n = k; n >= 1; --n) {
        const uint8_t reading = AnalyzerFixture::variedPass(int(n)).LastLevels[size_t(step)];
        if (isMeasured(reading) && reading <= level)
            return n;
    }
    return 0;
}

// Three blocks of 1024 passes and 28 more, so the recording ends inside a block.
constexpr int Passes = 3100;

}  // namespace

class MinHoldTest : public QObject {
    Q_OBJECT

    QByteArray m_bytes;
    // Has to describe the same passes as m_bytes, in the same order, as its answers also draw on
    // the recording.
    RecordingHoldIndex m_index;

private slots:
    void initTestCase()
    {
        QBuffer buffer(&m_bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(AnalyzerFixture::writePasses(buffer, 1, Passes));
        for (int n = 1; n <= Passes; ++n)
            m_index.add(AnalyzerFixture::variedPass(n));
    }

    void keepsTheWeakestMeasuredReading()
    {
        MinHold hold;
        hold.add(10, 80);
        hold.add(10, 90);
        hold.add(10, 85);
        // Taken as magnitudes, 200 and above would be weaker than 90 and replace it.
        for (const uint8_t notMeasured : {uint8_t(0), uint8_t(200), uint8_t(201), uint8_t(202), uint8_t(255)})
            hold.add(10, notMeasured);
        hold.add(11, GroupOffMarker);
        hold.add(-1, 50);
        hold.add(192, 50);
        QCOMPARE(int(hold.levels()[10]), 90);
        QCOMPARE(int(hold.levels()[11]), 0);
        // The weakest byte that still counts as a reading; the much stronger 1 after it changes
        // nothing.
        hold.add(12, 199);
        hold.add(12, 1);
        QCOMPARE(int(hold.levels()[12]), 199);
        hold.reset();
        QCOMPARE(hold.levels(), StepLevels{});
    }

    void minHoldOfPassKFromTheCheckpoints_data()
    {
        QTest::addColumn<int>("k");
        for (const int k : {1, 2, 1023, 1024, 1025, 2047, 2048, 2049, 3000, Passes})
            QTest::newRow(qPrintable(QString::number(k))) << k;
    }

    void minHoldOfPassKFromTheCheckpoints()
    {
        QFETCH(int, k);
        CountingBuffer device(&m_bytes);
        // Unbuffered keeps QIODevice from reading ahead, which would count bytes that the reader
        // never asked for. With a checkpoint per 1024 passes, k = 3000 may read 952 records and k
        // = 1024 none at all.
        device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        RecordingReader reader;
        QVERIFY(reader.open(&device));
        const auto levels = m_index.minHold(reader, k);
        QVERIFY(levels);
        QCOMPARE(*levels, minOverPasses(1, k));
        // At most the passes since the last checkpoint are read.
        QVERIFY2(device.bytesRead <= (k % RecordingHoldIndex::CheckpointEvery) * ScanRecord::Size,
                 qPrintable(QString::number(device.bytesRead)));
    }

    void passesOutsideTheIndexHaveNoMinHold()
    {
        QBuffer device(&m_bytes);
        device.open(QIODevice::ReadOnly);
        RecordingReader reader;
        reader.open(&device);
        QVERIFY(!m_index.minHold(reader, 0));
        QVERIFY(!m_index.minHold(reader, Passes + 1));
        // A recording that lost its last passes since the index was built.
        QByteArray shorter = m_bytes.left(2000 * ScanRecord::Size);
        QBuffer cut(&shorter);
        cut.open(QIODevice::ReadOnly);
        reader.open(&cut);
        // Pass 2040 needs the passes after checkpoint 1024, and those from 2001 on are gone. The
        // answer is no hold at all, not one made from the passes that are left.
        QVERIFY(!m_index.minHold(reader, 2040));
    }

    void memoryGrowsByACheckpointPer1024Passes()
    {
        RecordingHoldIndex index;
        const ScanRecord pass = AnalyzerFixture::variedPass(1);
        for (int n = 0; n < 100 * 1024; ++n)
            index.add(pass);
        // Two levels per step per checkpoint; a million passes stay well under half a megabyte.
        QVERIFY(index.memoryBytes() <= 2 * 128 * 2 * 192);
        // 100 checkpoints of two bytes for each of 192 steps are 38,400 bytes, the least that can
        // hold them. The upper bound, 98,304, leaves room for storage that grows ahead of its
        // content.
        QVERIFY(index.memoryBytes() >= 2 * 100 * 192);
    }

    void thePassOfAPeakReading_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("level");
        // The rows give no expected pass: the test gets it from latestReaching, with the level as
        // a magnitude, 56 for -56 dBm.
        QTest::newRow("strong carrier, late") << Passes << 96 << 56;
        QTest::newRow("carrier within the last block") << 3000 << 53 << 69;
        QTest::newRow("only an early block reaches it") << 2500 << 129 << 55;
        QTest::newRow("floor, very recent") << 1500 << 100 << 114;
        QTest::newRow("never that strong") << Passes << 100 << 20;
        QTest::newRow("outside the limits") << Passes << 10 << 120;
        QTest::newRow("first pass") << 1 << 96 << 199;
    }

    void thePassOfAPeakReading()
    {
        QFETCH(int, k);
        QFETCH(int, step);
        QFETCH(int, level);
        QBuffer device(&m_bytes);
        device.open(QIODevice::ReadOnly);
        RecordingReader reader;
        reader.open(&device);
        const std::vector<qint64> passes = m_index.passesOfReadings(reader, k, {{step, uint8_t(level)}});
        QCOMPARE(passes.size(), size_t(1));
        QCOMPARE(passes[0], latestReaching(k, step, uint8_t(level)));
    }

    void severalReadingsInOneSearch()
    {
        QBuffer device(&m_bytes);
        device.open(QIODevice::ReadOnly);
        RecordingReader reader;
        reader.open(&device);
        // The steps are in no order, and each result has to stand at the index of its reading.
        const std::vector<std::pair<int, uint8_t>> readings{{96, 55}, {53, 56}, {129, 60}, {100, 96}};
        const std::vector<qint64> passes = m_index.passesOfReadings(reader, 2900, readings);
        for (size_t i = 0; i < readings.size(); ++i)
            QCOMPARE(passes[i], latestReaching(2900, readings[i].first, readings[i].second));
    }
};

QTEST_APPLESS_MAIN(MinHoldTest)
#include "MinHoldTest.moc"
