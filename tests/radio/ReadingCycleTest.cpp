#include "radio/ReadingCycle.h"
#include "model/Options.h"
#include "model/PassLevels.h"
#include "platform/ProgramTime.h"
#include "radio/SerialComm.h"

#include "MemoryTransport.h"
#include "WaitUntil.h"

#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace {

QByteArray reply(const char *mhz, const char *level)
{
    return QByteArray("RX ") + mhz + " \r\n" + level + " dBm\r\nSETUP>";
}

// The line the cycle runs on: in memory for the tables, where what the
// radio sends arrives from the event loop as from a port.
struct MemoryLine {
    MemoryTransport comm;

    MemoryLine()
    {
        comm.setRThreshold(1);
        comm.open();
    }
    bool ready() const { return comm.portOpen(); }
    // What the program wrote to the radio since the last call.
    QByteArray sent() { return comm.takeWritten(); }
    // One arrival, which the event loop hands to the program: handled on
    // return.
    void radioSends(const QByteArray &bytes)
    {
        comm.radioSends(bytes);
        QCoreApplication::processEvents();
    }
};

// The real serial class, its port the far end of a pseudo-terminal the test
// plays the radio on.
struct TerminalLine {
    int master = -1;
    int slave = -1;
    SerialComm comm{[this](int) { return QString::fromLocal8Bit(::ptsname(master)); }};

    TerminalLine()
    {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return;
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        comm.setRThreshold(1);
        comm.open();
    }
    ~TerminalLine()
    {
        comm.close();
        ::close(slave);
        ::close(master);
    }

    bool ready() const { return comm.portOpen(); }

    // The program writes as it handles an event, and a read takes all the
    // terminal carries, so there is nothing to wait for.
    QByteArray sent()
    {
        QByteArray bytes;
        char chunk[4096];
        for (ssize_t n; (n = ::read(master, chunk, sizeof chunk)) > 0;)
            bytes.append(chunk, n);
        return bytes;
    }

    // One write: the program takes it in one receive event or more, and
    // has handled all of it on return.
    void radioSends(const QByteArray &bytes)
    {
        const ssize_t written = ::write(master, bytes.constData(), static_cast<size_t>(bytes.size()));
        Q_UNUSED(written);
        waitUntil([this] { return !programHasUnreadBytes(); });
    }

    // Polling a terminal hands it what is still on its way, so this sees
    // bytes written a moment ago.
    bool programHasUnreadBytes() const
    {
        pollfd input{slave, POLLIN, 0};
        return ::poll(&input, 1, 0) == 1 && (input.revents & POLLIN) != 0;
    }
};

// The reading cycle of a running link on one of the two lines, reading
// all that arrives.
template <typename Line> struct CycleOn : Line {
    // The reply watchdog at half a second: far beyond the waits below, even
    // on a loaded machine.
    ProgramTime time{0.25};
    Options options;
    ReadingCycle cycle{Line::comm, options, time};
    QSignalSpy readings{&cycle, &ReadingCycle::readingArrived};
    QSignalSpy unusable{&cycle, &ReadingCycle::readingUnusable};
    QSignalSpy skipped{&cycle, &ReadingCycle::stepSkipped};
    QSignalSpy wrapped{&cycle, &ReadingCycle::passWrapped};
    QSignalSpy closed{&cycle, &ReadingCycle::radioClosed};
    QSignalSpy closedIdle{&cycle, &ReadingCycle::closedWhileIdle};
    QSignalSpy missing{&cycle, &ReadingCycle::replyMissing};
    QSignalSpy nothing{&cycle, &ReadingCycle::nothingMeasurable};

    CycleOn()
    {
        QObject::connect(&this->comm, &RadioTransport::dataReceived, &cycle, &ReadingCycle::receive);
    }

    QList<int> readingAt(int index) const
    {
        return {readings.at(index).at(0).toInt(), readings.at(index).at(1).toInt()};
    }
};

using CycleOnMemory = CycleOn<MemoryLine>;
using CycleOnTerminal = CycleOn<TerminalLine>;

}  // namespace

template <typename Cycle> void wholePass()
{
    Cycle t;
    QVERIFY(t.ready());
    t.cycle.start();
    for (int step = 32; step < 160; ++step) {
        QCOMPARE(t.sent(), QByteArray("RX ") + QByteArray::number(895.8 + 0.2 * step, 'f', 1) + "\rRSSI!\r");
        t.radioSends(reply(QByteArray::number(895.8 + 0.2 * step, 'f', 1).constData(), "-95"));
        if (step < 159)
            QCOMPARE(t.wrapped.size(), 0);
    }
    QCOMPARE(t.wrapped.size(), 1);
    QCOMPARE(t.readings.size(), 128);
    // 32 below the limits, 32 above them, and the next pass's first 32.
    QCOMPARE(t.skipped.size(), 96);
    QCOMPARE(t.sent(), QByteArray("RX 902.2\rRSSI!\r"));
}

class ReadingCycleTest : public QObject {
    Q_OBJECT
private slots:
    void firstRequestSkipsTheLowBandsOutsideTheLimits()
    {
        CycleOnMemory t;
        QVERIFY(t.ready());
        t.cycle.start();
        QCOMPARE(t.sent(), QByteArray("RX 902.2\rRSSI!\r"));
        QCOMPARE(t.skipped.size(), 32);
        for (int step = 0; step < 32; ++step) {
            QCOMPARE(t.skipped.at(step).at(0).toInt(), step);
            QCOMPARE(t.skipped.at(step).at(1).value<uint8_t>(), PassLevels::OutsideLimits);
            QCOMPARE(t.skipped.at(step).at(2).toBool(), false);
        }
    }

    void uncheckedLowBandInsideTheLimitsIsMarkedNotSelected()
    {
        CycleOnMemory t;
        QVERIFY(t.ready());
        t.options.setLowerFrequencyChoice(1);
        t.options.setLowBandSelected(0, false);
        t.cycle.start();
        QCOMPARE(t.sent(), QByteArray("RX 899.0\rRSSI!\r"));
        QCOMPARE(t.skipped.size(), 16);
        for (const QList<QVariant> &skip : t.skipped) {
            QCOMPARE(skip.at(1).value<uint8_t>(), PassLevels::GroupOff);
            QCOMPARE(skip.at(2).toBool(), true);
        }
    }

    // The outstanding request is step 32 (902.2 MHz).
    void repliesAsTheyArrive_data()
    {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QList<int>>("readings");  // step, dBm, step, dBm ...
        QTest::addColumn<QList<int>>("unusable");
        QTest::addColumn<QByteArray>("nextRequest");

        const QByteArray r32 = reply("902.2", "-85");
        const QByteArray r33 = reply("902.4", "-90");
        QTest::newRow("split over three events")
            << QByteArrayList{"RX 902.2 \r", "\n-85 dBm\r\nSET", "UP>"} << QList<int>{32, -85} << QList<int>{}
            << QByteArray("RX 902.4\rRSSI!\r");
        // The second reply answers the request the first one brought out.
        QTest::newRow("two replies in one event")
            << QByteArrayList{r32 + r33} << QList<int>{32, -85, 33, -90} << QList<int>{}
            << QByteArray("RX 902.4\rRSSI!\rRX 902.6\rRSSI!\r");
        QTest::newRow("a stale reply, then the real one, in one event")
            << QByteArrayList{reply("902.0", "-70") + r32} << QList<int>{32, -85} << QList<int>{}
            << QByteArray("RX 902.4\rRSSI!\r");
        QTest::newRow("a reply for another step")
            << QByteArrayList{reply("902.6", "-70")} << QList<int>{} << QList<int>{} << QByteArray();
        QTest::newRow("-100") << QByteArrayList{reply("902.2", "-100")} << QList<int>{32, -100}
                              << QList<int>{} << QByteArray("RX 902.4\rRSSI!\r");
        QTest::newRow("-7") << QByteArrayList{reply("902.2", "-7")} << QList<int>{32, -7} << QList<int>{}
                            << QByteArray("RX 902.4\rRSSI!\r");
        QTest::newRow("no minus") << QByteArrayList{reply("902.2", "85")} << QList<int>{} << QList<int>{32}
                                  << QByteArray("RX 902.4\rRSSI!\r");
        QTest::newRow("frequency not a number") << QByteArrayList{reply("9x2.2", "-85")} << QList<int>{}
                                                << QList<int>{32} << QByteArray("RX 902.4\rRSSI!\r");
        QTest::newRow("echo outside the band") << QByteArrayList{reply("950.0", "-85")} << QList<int>{}
                                               << QList<int>{32} << QByteArray("RX 902.4\rRSSI!\r");
        QTest::newRow("noise past the buffer's cap")
            << QByteArrayList{QByteArray(3 * ReplyBuffer::Cap, 'n'), r32} << QList<int>{32, -85}
            << QList<int>{} << QByteArray("RX 902.4\rRSSI!\r");
    }
    void repliesAsTheyArrive()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QList<int>, readings);
        QFETCH(QList<int>, unusable);
        QFETCH(QByteArray, nextRequest);
        CycleOnMemory t;
        QVERIFY(t.ready());
        t.cycle.start();
        QCOMPARE(t.sent(), QByteArray("RX 902.2\rRSSI!\r"));
        for (const QByteArray &chunk : chunks)
            t.radioSends(chunk);

        QCOMPARE(t.readings.size() * 2, readings.size());
        for (int i = 0; i < t.readings.size(); ++i)
            QCOMPARE(t.readingAt(i), readings.mid(2 * i, 2));
        QCOMPARE(t.unusable.size(), unusable.size());
        for (int i = 0; i < t.unusable.size(); ++i)
            QCOMPARE(t.unusable.at(i).at(0).toInt(), unusable.at(i));
        QCOMPARE(t.sent(), nextRequest);
    }

    void closedWhileScanningEndsTheCycleAtOnce()
    {
        CycleOnMemory t;
        QVERIFY(t.ready());
        t.cycle.start();
        t.sent();
        t.radioSends("\r\nCLOSED\r\n");
        QCOMPARE(t.closed.size(), 1);
        QCOMPARE(t.closedIdle.size(), 0);
        QVERIFY(!t.cycle.running());
        // A reply that comes after it is not taken.
        t.radioSends(reply("902.2", "-85"));
        QCOMPARE(t.readings.size(), 0);
        QCOMPARE(t.sent(), QByteArray());
    }

    // With no scan running the bytes are only kept, and "CLOSED" is told
    // apart from the end of a scan.
    void closedWhileNoScanRunsIsToldApart()
    {
        CycleOnMemory t;
        QVERIFY(t.ready());
        t.radioSends("CLOS");
        t.radioSends("ED\r\n");
        QCOMPARE(t.closedIdle.size(), 1);
        QCOMPARE(t.closed.size(), 0);
        QCOMPARE(t.sent(), QByteArray());
    }

    void replyLeftFromBeforeTheScanIsNotTaken()
    {
        CycleOnMemory t;
        QVERIFY(t.ready());
        t.radioSends(reply("902.2", "-60"));
        t.cycle.start();
        t.radioSends(reply("902.2", "-85"));
        QCOMPARE(t.readings.size(), 1);
        QCOMPARE(t.readingAt(0), (QList<int>{32, -85}));
    }

    void silentRadioEndsTheScanWithoutMovingOn()
    {
        CycleOnMemory t;
        QVERIFY(t.ready());
        t.cycle.start();
        t.sent();
        waitUntil([&] { return t.missing.size() == 1; });
        QCOMPARE(t.missing.size(), 1);
        QVERIFY(!t.cycle.running());
        QCOMPARE(t.sent(), QByteArray());
    }

    void wholePassWrapsBeforeTheFirstStepAgain() { wholePass<CycleOnMemory>(); }
    // The same through the real serial class and a pseudo-terminal, end to end.
    void wholePassOnThePseudoTerminal() { wholePass<CycleOnTerminal>(); }

    void passEndingTheScanSendsNothingMore()
    {
        CycleOnMemory t;
        QVERIFY(t.ready());
        connect(&t.cycle, &ReadingCycle::passWrapped, &t.cycle, &ReadingCycle::stop);
        t.options.setUpperFrequencyChoice(1);
        for (int group = 1; group < Options::GroupCount; ++group)
            t.options.setGroupSelected(group, false);
        t.cycle.start();
        for (int step = 32; step < 48; ++step) {
            t.sent();
            t.radioSends(reply(QByteArray::number(895.8 + 0.2 * step, 'f', 1).constData(), "-95"));
        }
        QCOMPARE(t.wrapped.size(), 1);
        QCOMPARE(t.sent(), QByteArray());
        // Nothing may come: waits out the reply watchdog three times over.
        QTest::qWait(t.time.scaled(3 * ReadingCycle::ReplyTimeoutMs));
        QCOMPARE(t.missing.size(), 0);
    }

    void aPassWithNothingToMeasureEndsTheScan()
    {
        CycleOnMemory t;
        QVERIFY(t.ready());
        for (int group = 0; group < Options::GroupCount; ++group)
            t.options.setGroupSelected(group, false);
        t.cycle.start();
        QCOMPARE(t.nothing.size(), 1);
        QVERIFY(!t.cycle.running());
        QCOMPARE(t.sent(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(ReadingCycleTest)
#include "ReadingCycleTest.moc"
