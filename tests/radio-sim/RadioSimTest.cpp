/*
 * Drives a simulated serial radio, run as a separate process, and checks what a client sees
 * through its device. Small helpers at the top build requests and expected readings, send bytes
 * and collect replies up to a known ending. Tests start a sim with certain options, open its
 * device or the link to it, and compare the exact bytes received. Many then compare what the sim
 * itself recorded, such as received bytes, fault events or a timing log, with what the client did.
 * Timestamps from both sides are compared directly, so they have to come from the same monotonic
 * clock.
 */
#include "RadioSimProcess.h"
#include "WaitUntil.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <numeric>
#include <random>

namespace {

// Milliseconds allowed for one whole wait. A wait ends as soon as its condition holds, so a large
// value costs a passing run nothing.
constexpr int TimeoutMs = 10000;

constexpr char Banner[] = "\r\nCarrylink SS radio\r\n";
constexpr char Prompt[] = "\r\nSETUP>";
constexpr char PasswordPrompt[] = "\r\nPassword: ";
constexpr char Request[] = "RX 902.2\rRSSI!\r";
// The tail shared by readings of any level. Waiting for "SETUP>" alone would also accept a bare
// prompt, which carries no level.
constexpr char ReadingEnd[] = "dBm\r\nSETUP>";
constexpr char WakeUp[] = "\x1b\r\n";
constexpr char Closed[] = "\r\nCLOSED\r\n";
// Steps lie 0.2 apart from 895.8, so step 0 is 895.8, step 36 is 903.0 and the last one, 191, is
// 934.0.
constexpr int StepCount = 192;

using Clock = std::chrono::steady_clock;

// Tuning and level query go out as one write. A frequency of five characters makes the request 15
// bytes long, a size that the hold times and the timing log below count on.
QByteArray request(QByteArrayView mhz)
{
    return "RX " + mhz.toByteArray() + "\rRSSI!\r";
}

// The default level is what the sim reports where no signal or noise floor is set. With a
// five-character frequency and a three-digit negative level the reply has 27 bytes: 11 for the
// echoed line, 10 for the level line and 6 for the prompt. A positive level gives the same reply
// without its minus sign.
QByteArray reading(QByteArrayView mhz, int level = -110)
{
    return "RX " + mhz.toByteArray() + " \r\n" + QByteArray::number(level) + " dBm\r\nSETUP>";
}

// What the client sends, step by step, and what it then receives; an empty
// reply is none, which the next step's reply proves.
struct Conversation {
    // Both lists grow only through then(), which keeps them equally long, so one index serves
    // both.
    QByteArrayList sends;
    QByteArrayList replies;

    // Returns the object itself so that a whole conversation can be written as one chain.
    Conversation &then(const QByteArray &send, const QByteArray &reply)
    {
        sends.append(send);
        replies.append(reply);
        return *this;
    }
    // Adds three steps, not one: wake-up, SETUP and password, each with its own reply. It fits
    // only a radio outside setup mode, as one already in it answers the wake-up with the prompt at
    // once.
    Conversation &login()
    {
        return then(WakeUp, Banner).then("SETUP\r", PasswordPrompt).then("PASS RJ36\r", Prompt);
    }
};

// The deadline only keeps a broken sim from hanging the test.
QByteArray readUntil(QSerialPort &port, QByteArrayView ending)
{
    // The result holds everything read, including bytes ahead of the ending, so comparing it with
    // the full reply also catches stray bytes left from an earlier step. After a timeout it holds
    // whatever did arrive, which the failed comparison then shows.
    QByteArray received;
    const QDeadlineTimer deadline(TimeoutMs);
    // The ending must be the last thing received. If more bytes come in the same read, the loop
    // goes on until the rest forms the ending again or the deadline passes.
    while (!received.endsWith(ending) && !deadline.hasExpired()) {
        // Bytes already buffered are taken first, because waitForReadyRead waits for new data and
        // would not return for them. Each wait gets only the time that remains, so many small
        // pieces cannot stretch the total.
        if (port.bytesAvailable() > 0 || port.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            received += port.readAll();
    }
    return received;
}

// write() only queues the bytes. No event loop runs inside a test function to flush them, so the
// wait is what pushes them out to the device.
void send(QSerialPort &port, QByteArrayView bytes)
{
    port.write(bytes.data(), bytes.size());
    port.waitForBytesWritten(TimeoutMs);
}

QByteArray exchange(QSerialPort &port, QByteArrayView bytes, QByteArrayView replyEnding)
{
    send(port, bytes);
    return readUntil(port, replyEnding);
}

// Accepts the device path or the link to it. The baud rate matters even though no real line is
// involved, since the sim notes the rate set by the client and can pace its replies by it.
bool openPort(QSerialPort &port, const QString &path, qint32 baudRate = QSerialPort::Baud115200)
{
    port.setPortName(path);
    port.setBaudRate(baudRate);
    return port.open(QIODevice::ReadWrite);
}

// Stops at the first wrong reply, as && skips the remaining exchanges. Needs a radio outside setup
// mode.
bool logIn(QSerialPort &port)
{
    return exchange(port, WakeUp, "radio\r\n") == Banner
           && exchange(port, "SETUP\r", "Password: ") == PasswordPrompt
           && exchange(port, "PASS RJ36\r", "SETUP>") == Prompt;
}

// The port reports the device gone at its next read.
bool deviceGone(QSerialPort &port)
{
    // Needs a port without an earlier error, since error() keeps its value and would end the loop
    // at once. Bytes that still arrive are read and dropped, so replies that matter must be read
    // before this call.
    const QDeadlineTimer deadline(TimeoutMs);
    while (port.error() == QSerialPort::NoError && !deadline.hasExpired()) {
        if (port.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            port.readAll();
    }
    return port.error() != QSerialPort::NoError;
}

}  // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once for every
// row of that table. Each run starts its own process, so no radio state carries over from one row
// or test to the next.
class RadioSimTest : public QObject {
    Q_OBJECT

private slots:
    void readingOverSerialPort_data();
    void readingOverSerialPort();
    void portProbesLeaveTheSimRunning();
    void vanishRemovesDeviceLinkAndExits_data();
    void vanishRemovesDeviceLinkAndExits();
    void faultsOverTheDevice_data();
    void faultsOverTheDevice();
    void truncatedReplyIsNeverFinished();
    void vanishAndReappearAtTheLink_data();
    void vanishAndReappearAtTheLink();
    void signalsMakeTheDeviceVanishAndReappear();
    void lineRateHoldsEachReply_data();
    void lineRateHoldsEachReply();
    void timingLogTellsWhenEachReadingCameAndWent_data();
    void timingLogTellsWhenEachReadingCameAndWent();
    void levelsAtEveryStepComeFromTheFrequencyAlone();
    void terminationSignalsEndTheSimCleanly_data();
    void terminationSignalsEndTheSimCleanly();
    void linkOnlyReplacesAnEarlierLink_data();
    void linkOnlyReplacesAnEarlierLink();
    void commandLine_data();
    void commandLine();
};

// The rows cover both start states and three baud rates. In the second one the 27 bytes of the
// reply come in nine pieces of 3, so the client has to join them.
void RadioSimTest::readingOverSerialPort_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<qint32>("baudRate");
    QTest::addColumn<QByteArray>("reading");

    QTest::newRow("login, then a carrier's level") << QStringList{"--signal", "902.2:-85"} << qint32(38400)
                                                   << QByteArray("RX 902.2 \r\n-85 dBm\r\nSETUP>");
    QTest::newRow("already in setup mode, replies in 3-byte pieces")
        << QStringList{"--already-setup", "--chunk", "3", "--chunk-delay", "5"} << qint32(115200)
        << QByteArray("RX 902.2 \r\n-110 dBm\r\nSETUP>");
    QTest::newRow("replies after a latency")
        << QStringList{"--latency", "20", "--noise-floor", "-100"} << qint32(19200)
        << QByteArray("RX 902.2 \r\n-100 dBm\r\nSETUP>");
}

void RadioSimTest::readingOverSerialPort()
{
    QFETCH(QStringList, options);
    QFETCH(qint32, baudRate);
    QFETCH(QByteArray, reading);

    RadioSimProcess sim;
    QVERIFY(sim.start(options));
    QSerialPort port;
    QVERIFY2(openPort(port, sim.devicePath(), baudRate), qPrintable(port.errorString()));

    // Collects all that the client writes, in order, to be compared at the end with what the sim
    // says it received.
    QByteArray sent = "\x1b\r\n";
    // In setup mode the radio answers the wake-up with the prompt, so banner and SETUP drop out.
    // The password is sent in both cases and brings the prompt again.
    if (options.contains("--already-setup")) {
        QCOMPARE(exchange(port, "\x1b\r\n", "SETUP>"), Prompt);
    } else {
        QCOMPARE(exchange(port, "\x1b\r\n", "radio\r\n"), Banner);
        QCOMPARE(exchange(port, "SETUP\r", "Password: "), PasswordPrompt);
        sent += "SETUP\r";
    }
    QCOMPARE(exchange(port, "PASS RJ36\r", "SETUP>"), Prompt);
    QCOMPARE(exchange(port, Request, ReadingEnd), reading);
    sent += QByteArray("PASS RJ36\r") + Request;

    QCOMPARE(sim.receivedBytes(), sent);
    const QStringList trace = sim.traceLines();
    QVERIFY(!trace.isEmpty());
    // The backslash is doubled because the trace holds the escape byte as readable text, not as
    // the raw byte.
    QVERIFY2(trace.first().startsWith(QString::number(baudRate) + QStringLiteral(" \\x1b")),
             qPrintable(trace.first()));
    // Each trace line begins with the rate the client had set, which shows that the sim sees the
    // port's settings and not merely its bytes.
    for (const QString &line : trace)
        QVERIFY2(line.startsWith(QString::number(baudRate) + u' '), qPrintable(line));
}

// A client looking for its radio may open a port, write something and close it again. The sim must
// outlive such hang-ups, and the leftover bytes must not spoil the login that follows.
void RadioSimTest::portProbesLeaveTheSimRunning()
{
    QTemporaryDir directory;
    const QString link = directory.filePath(QStringLiteral("radio"));
    RadioSimProcess sim;
    QVERIFY(sim.start({"--link", link}));

    for (int probe = 0; probe < 3; ++probe) {
        QSerialPort port;
        QVERIFY2(openPort(port, link), qPrintable(port.errorString()));
        send(port, "TEST");
        port.close();
    }
    // The port is closed right after writing, so the sim may still be reading. Waiting for all 12
    // bytes makes sure that the last probe has arrived before the real client opens the port.
    QVERIFY(sim.waitForReceived("TESTTESTTEST"));
    QVERIFY(sim.isRunning());

    QSerialPort port;
    QVERIFY2(openPort(port, link), qPrintable(port.errorString()));
    QCOMPARE(exchange(port, "\x1b\r\n", "radio\r\n"), Banner);
    QCOMPARE(exchange(port, "SETUP\r", "Password: "), PasswordPrompt);
    QCOMPARE(exchange(port, "PASS RJ36\r", "SETUP>"), Prompt);
    QCOMPARE(exchange(port, Request, ReadingEnd), QByteArray("RX 902.2 \r\n-110 dBm\r\nSETUP>"));
    // The probe bytes come first and without gaps, so nothing was lost or doubled across the four
    // openings.
    QCOMPARE(sim.receivedBytes(), QByteArray("TESTTESTTEST\x1b\r\nSETUP\rPASS RJ36\r") + Request);
}

// Without an option to reappear, vanishing after one reading and vanishing after every reading
// come to the same: the device goes once and the sim ends.
void RadioSimTest::vanishRemovesDeviceLinkAndExits_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("vanish after 1") << "--vanish-after";
    QTest::newRow("vanish every 1, nothing to come back") << "--vanish-every";
}

void RadioSimTest::vanishRemovesDeviceLinkAndExits()
{
    QFETCH(QString, option);
    QTemporaryDir directory;
    const QString link = directory.filePath(QStringLiteral("radio"));
    RadioSimProcess sim;
    QVERIFY(sim.start({"--already-setup", option, "1", "--link", link}));
    // isSymLink looks at the link itself, not at its target. The check after the exit therefore
    // proves that the link was removed and is not just dangling.
    QVERIFY(QFileInfo(link).isSymLink());

    QSerialPort port;
    QVERIFY2(openPort(port, sim.devicePath()), qPrintable(port.errorString()));
    QCOMPARE(exchange(port, Request, ReadingEnd), QByteArray("RX 902.2 \r\n-110 dBm\r\nSETUP>"));
    // The first reading is still answered in full; it is the request after it that makes the
    // device vanish. No reply is awaited here, as none will come.
    send(port, Request);

    QVERIFY(sim.waitForExit());
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
}

// Each row gives the options, the conversation and the fault events the sim should record, in
// order. Faults count readings, so the position of a request within its row decides whether it is
// hit.
void RadioSimTest::faultsOverTheDevice_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArrayList>("sends");
    QTest::addColumn<QByteArrayList>("replies");
    QTest::addColumn<QStringList>("events");

    // Splits the conversation into two plain columns, because the test fetches the sends and the
    // replies separately.
    const auto row = [](const char *name, const QStringList &options, const Conversation &conversation,
                        const QStringList &events) {
        QTest::newRow(name) << options << conversation.sends << conversation.replies << events;
    };
    // After CLOSED the radio has left setup mode, so the repeated request gets nothing until a new
    // login. The count starts over as well: again two readings pass and the third request is
    // closed. The last login proves that nothing followed the second CLOSED.
    row("CLOSED after every 2 readings, again after a new login", {"--closed-every", "2"},
        Conversation()
            .login()
            .then(request("902.2"), reading("902.2"))
            .then(request("902.4"), reading("902.4"))
            .then(request("902.6"), Closed)
            .then(request("902.6"), {})
            .login()
            .then(request("902.2"), reading("902.2"))
            .then(request("902.4"), reading("902.4"))
            .then(request("902.6"), Closed)
            .login(),
        {"closed", "closed"});
    // The unanswered request does not count as a reading. Requests 1 and 2 are answered and 3 is
    // not, then 4 and 5 are answered and 6 is not, and 7 shows that the radio has recovered.
    row("silent for 1 after every 2 readings", {"--already-setup", "--silent-for", "2:1"},
        Conversation()
            .then(request("902.2"), reading("902.2"))
            .then(request("902.4"), reading("902.4"))
            .then(request("902.6"), {})
            .then(request("902.2"), reading("902.2"))
            .then(request("902.4"), reading("902.4"))
            .then(request("902.6"), {})
            .then(request("902.8"), reading("902.8")),
        {"silent", "silent"});
    row("every reading one byte at a time", {"--already-setup", "--split-every", "1"},
        Conversation()
            .then(request("902.2"), reading("902.2"))
            .then(request("902.4"), reading("902.4"))
            .then(request("902.6"), reading("902.6")),
        {"split", "split", "split"});
    // With every second reading, the one for 902.2 is sent once more ahead of the one for 902.4.
    // Both end alike, so the step waits for the two together.
    row("stale reply ahead of the real one",
        {"--already-setup", "--stale-every", "2", "--stale-place", "before"},
        Conversation()
            .then(request("902.2"), reading("902.2"))
            .then(request("902.4"), reading("902.2") + reading("902.4")),
        {"stale before"});
    // The order is reversed here, and the 54 bytes are cut into pieces of 4, so one piece spans
    // the border between the replies. The third step shows that its own reply is not affected.
    row("stale reply left over for the next request",
        {"--already-setup", "--stale-every", "2", "--stale-place", "after", "--chunk", "4"},
        Conversation()
            .then(request("902.2"), reading("902.2"))
            .then(request("902.4"), reading("902.4") + reading("902.2"))
            .then(request("902.6"), reading("902.6")),
        {"stale after"});
    // The kinds take turns over the garbled readings, not over all readings: the second loses its
    // minus sign and the fourth its frequency.
    row("garbled readings of two kinds in turn",
        {"--already-setup", "--garble-every", "2", "--garble-kind", "no-minus,bad-freq"},
        Conversation()
            .then(request("902.2"), reading("902.2"))
            .then(request("902.4"), reading("902.4", 110))
            .then(request("902.6"), reading("902.6"))
            .then(request("902.8"), reading("???.?")),
        {"garble no-minus", "garble bad-freq"});
    // Three sends stay unanswered but only two events are expected: the SETUP after the first
    // muted wake-up belongs to that attempt and is not counted as another. The third wake-up is
    // answered.
    row("login attempts muted, then answered", {"--mute-logins", "2"},
        Conversation()
            .then(WakeUp, {})
            .then("SETUP\r", {})
            .then(WakeUp, {})
            .login()
            .then(request("902.2"), reading("902.2")),
        {"muted-login", "muted-login"});
    // One wake-up is muted at the start and one more after two readings. The radio stays in setup
    // mode throughout, so the next wake-up brings the prompt and no login is needed.
    row("logins muted again after every 2nd reading",
        {"--already-setup", "--mute-logins", "1", "--mute-logins-every", "2"},
        Conversation()
            .then(WakeUp, {})
            .then(WakeUp, Prompt)
            .then(request("902.2"), reading("902.2"))
            .then(request("902.4"), reading("902.4"))
            .then(WakeUp, {})
            .then(WakeUp, Prompt)
            .then(request("902.6"), reading("902.6")),
        {"muted-login", "muted-login"});
}

void RadioSimTest::faultsOverTheDevice()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArrayList, sends);
    QFETCH(QByteArrayList, replies);
    QFETCH(QStringList, events);

    // Taken before the sim starts, so that no event can be older than this.
    const qint64 startMicro =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
    RadioSimProcess sim;
    QVERIFY(sim.start(options));
    QSerialPort port;
    QVERIFY2(openPort(port, sim.devicePath()), qPrintable(port.errorString()));
    for (qsizetype i = 0; i < sends.size(); ++i) {
        send(port, sends[i]);
        // An unanswered step goes straight on. Should a reply come after all, it would stand ahead
        // of the next one and make that comparison fail.
        if (!replies[i].isEmpty())
            QCOMPARE(readUntil(port, replies[i]), replies[i]);
    }
    const qint64 endMicro =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();

    // By now the final reply has been read, and with it all expected faults have happened, so the
    // list must match in full.
    QCOMPARE(sim.eventKinds(), events);
    qint64 previous = startMicro;
    for (const RadioSimEvent &event : sim.events()) {
        QVERIFY(event.microseconds >= previous);
        previous = event.microseconds;
    }
    QVERIFY(previous <= endMicro);
}

// A cut reply has no ending to wait for. The test waits for the sim's event instead, then sends
// another request and examines what came ahead of its reply.
void RadioSimTest::truncatedReplyIsNeverFinished()
{
    RadioSimProcess sim;
    QVERIFY(sim.start({"--already-setup", "--garble-every", "2", "--garble-kind", "truncate"}));
    QSerialPort port;
    QVERIFY2(openPort(port, sim.devicePath()), qPrintable(port.errorString()));
    QCOMPARE(exchange(port, request("902.2"), ReadingEnd), reading("902.2"));
    send(port, request("902.4"));
    // Sending the next request only after the event keeps the cut reply apart from the one that
    // follows.
    QVERIFY(sim.waitForEvent(QStringLiteral("garble truncate")));
    const QByteArray received = exchange(port, request("902.6"), reading("902.6"));

    QVERIFY(received.endsWith(reading("902.6")));
    // What remains after taking off the good reply must be a real beginning of the 902.4 reading:
    // at least one byte, but not all 27. The missing rest must not turn up later either.
    const QByteArray cut = received.chopped(reading("902.6").size());
    const QByteArray whole = reading("902.4");
    QVERIFY2(!cut.isEmpty() && cut.size() < whole.size() && whole.startsWith(cut), cut.constData());
    QCOMPARE(sim.eventKinds(), QStringList{"garble truncate"});
}

// The readings column is the number of requests answered before the one that makes the device
// vanish.
void RadioSimTest::vanishAndReappearAtTheLink_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("readings");
    QTest::addColumn<bool>("vanishesAgain");
    QTest::newRow("every 2 readings, back after 20 ms")
        << QStringList{"--vanish-every", "2", "--reappear-after", "20"} << 2 << true;
    QTest::newRow("after 1 reading, back after 0 ms, once")
        << QStringList{"--vanish-after", "1", "--reappear-after", "0"} << 1 << false;
}

void RadioSimTest::vanishAndReappearAtTheLink()
{
    QFETCH(QStringList, options);
    QFETCH(int, readings);
    QFETCH(bool, vanishesAgain);
    QTemporaryDir directory;
    const QString link = directory.filePath(QStringLiteral("radio"));
    RadioSimProcess sim;
    QVERIFY(sim.start(options + QStringList{"--link", link}));

    for (int round = 1; round <= 2; ++round) {
        // A new port object for each round, as the earlier one is left with an error and an open
        // handle to a device that is gone.
        QSerialPort port;
        QVERIFY2(openPort(port, link), qPrintable(port.errorString()));
        // The sim starts outside setup mode here, so logging in again in round 2 also shows that
        // the radio came back in its start state.
        QVERIFY(logIn(port));
        for (int i = 0; i < readings; ++i)
            QCOMPARE(exchange(port, request("902.2"), ReadingEnd), reading("902.2"));
        // A radio that vanishes only once must answer the very request that made it vanish in
        // round 1.
        if (round == 2 && !vanishesAgain) {
            QCOMPARE(exchange(port, request("902.4"), ReadingEnd), reading("902.4"));
            break;
        }
        send(port, request("902.4"));
        QVERIFY(deviceGone(port));
        // The first device counts too, so round 1 waits for the second and round 2 for the third.
        // Only then does the link have to lead to the new device.
        QVERIFY(sim.waitForDevices(round + 1));
        QCOMPARE(QFileInfo(link).symLinkTarget(), sim.devicePath());
    }
    QVERIFY(sim.isRunning());
    const QStringList cycle{"vanish", "reappear"};
    QCOMPARE(sim.eventKinds(), vanishesAgain ? cycle + cycle : cycle);
}

// Here the test decides when the device goes and returns, not a count of readings. The sim process
// must keep running in between, with neither link nor device to open.
void RadioSimTest::signalsMakeTheDeviceVanishAndReappear()
{
    QTemporaryDir directory;
    const QString link = directory.filePath(QStringLiteral("radio"));
    RadioSimProcess sim;
    QVERIFY(sim.start({"--link", link, "--already-setup"}));
    QSerialPort port;
    QVERIFY2(openPort(port, link), qPrintable(port.errorString()));
    QCOMPARE(exchange(port, request("902.2"), ReadingEnd), reading("902.2"));

    QVERIFY(sim.vanish());
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(deviceGone(port));
    // The port object is used again below, so it has to be closed before the next open.
    port.close();
    QVERIFY(!openPort(port, link));
    QVERIFY(sim.isRunning());

    QVERIFY(sim.reappear());
    QCOMPARE(sim.devicesAnnounced(), 2);
    QCOMPARE(QFileInfo(link).symLinkTarget(), sim.devicePath());
    QVERIFY2(openPort(port, link), qPrintable(port.errorString()));
    // The radio starts over in its start state, here the setup mode.
    QCOMPARE(exchange(port, WakeUp, "SETUP>"), Prompt);
    QCOMPARE(exchange(port, request("902.4"), ReadingEnd), reading("902.4"));
    QCOMPARE(sim.eventKinds(), (QStringList{"vanish", "reappear"}));
}

// The hold is the time that request and reply need on the line: 42 bytes of 10 bits are 420 bits,
// which take 175 ms at 2400 bit/s. A latency comes on top, so 50 ms more gives 225000
// microseconds. The last row sets no line rate and has only its latency.
void RadioSimTest::lineRateHoldsEachReply_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<qint32>("baudRate");
    QTest::addColumn<int>("holdMicroseconds");

    // A 15-byte request and a 27-byte reply, 10 bits a byte.
    QTest::newRow("2400 bit/s asked for") << QStringList{"--line-rate", "2400"} << qint32(115200) << 175000;
    QTest::newRow("the device's own 2400 bit/s")
        << QStringList{"--line-rate", "auto"} << qint32(2400) << 175000;
    QTest::newRow("2400 bit/s and a latency")
        << QStringList{"--line-rate", "2400", "--latency", "50"} << qint32(115200) << 225000;
    QTest::newRow("a reading's own latency")
        << QStringList{"--reading-latency", "50"} << qint32(115200) << 50000;
}

void RadioSimTest::lineRateHoldsEachReply()
{
    QFETCH(QStringList, options);
    QFETCH(qint32, baudRate);
    QFETCH(int, holdMicroseconds);
    RadioSimProcess sim;
    QVERIFY(sim.start(options + QStringList{"--already-setup"}));
    QSerialPort port;
    QVERIFY2(openPort(port, sim.devicePath(), baudRate), qPrintable(port.errorString()));

    // Both frequencies have five characters, so the same bound fits. The second exchange shows
    // that the hold applies to later replies as well, not just to the first.
    for (const char *mhz : {"902.2", "915.0"}) {
        // The clock starts before the write, so the measured time can only be longer than the
        // sim's own hold, never shorter.
        const Clock::time_point sent = Clock::now();
        QCOMPARE(exchange(port, request(mhz), ReadingEnd), reading(mhz));
        // Only the lower bound is the sim's promise; how late it is depends on the machine.
        const auto held = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent);
        QVERIFY2(held.count() >= holdMicroseconds, qPrintable(QString::number(held.count())));
    }
}

// Request numbers count all requests, answered or not, so a silent one leaves a gap such as 1, 3.
// In the last row 27 bytes in pieces of 5 make six pieces with five pauses of 20 ms, hence 100000
// microseconds up to the last piece.
void RadioSimTest::timingLogTellsWhenEachReadingCameAndWent_data()
{
    QTest::addColumn<QStringList>("options");
    // The ending of each request's reply; empty: the radio leaves it unanswered.
    QTest::addColumn<QByteArrayList>("replyEndings");
    QTest::addColumn<QList<int>>("requestNumbers");
    QTest::addColumn<QList<int>>("replyBytes");
    QTest::addColumn<int>("holdMicroseconds");

    QTest::newRow("readings at once") << QStringList{} << QByteArrayList{ReadingEnd, ReadingEnd, ReadingEnd}
                                      << QList<int>{1, 2, 3} << QList<int>{27, 27, 27} << 0;
    QTest::newRow("a 2400 bit/s line")
        << QStringList{"--line-rate", "2400"} << QByteArrayList{ReadingEnd, ReadingEnd} << QList<int>{1, 2}
        << QList<int>{27, 27} << 175000;
    QTest::newRow("an unanswered request has no line")
        << QStringList{"--silent-for", "1:1"} << QByteArrayList{ReadingEnd, {}, ReadingEnd}
        << QList<int>{1, 3} << QList<int>{27, 27} << 0;
    QTest::newRow("CLOSED answers its request")
        << QStringList{"--closed-after", "1"} << QByteArrayList{ReadingEnd, "CLOSED\r\n"} << QList<int>{1, 2}
        << QList<int>{27, 10} << 0;
    QTest::newRow("a reply in pieces is written with its last")
        << QStringList{"--chunk", "5", "--chunk-delay", "20"} << QByteArrayList{ReadingEnd} << QList<int>{1}
        << QList<int>{27} << 100000;
}

void RadioSimTest::timingLogTellsWhenEachReadingCameAndWent()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArrayList, replyEndings);
    QFETCH(QList<int>, requestNumbers);
    QFETCH(QList<int>, replyBytes);
    QFETCH(int, holdMicroseconds);
    QTemporaryDir directory;
    const QString timingPath = directory.filePath(QStringLiteral("timing.txt"));
    RadioSimProcess sim;
    QVERIFY(sim.start(options + QStringList{"--already-setup", "--timing", timingPath}));
    QSerialPort port;
    QVERIFY2(openPort(port, sim.devicePath()), qPrintable(port.errorString()));
    // The replies of a login are no readings.
    QCOMPARE(exchange(port, WakeUp, "SETUP>"), Prompt);

    using std::chrono::microseconds;
    const auto now = [] {
        return std::chrono::duration_cast<microseconds>(Clock::now().time_since_epoch()).count();
    };
    QList<std::pair<qint64, qint64>> exchanges;  // request sent, reply received
    for (const QByteArray &ending : replyEndings) {
        const qint64 sent = now();
        // Unanswered requests add nothing to the exchanges, just as they have no line in the log.
        // This keeps both lists aligned by index for the checks below.
        if (ending.isEmpty()) {
            send(port, Request);
            continue;
        }
        QVERIFY(exchange(port, Request, ending).endsWith(ending));
        exchanges.append({sent, now()});
    }

    QStringList lines;
    // The sim may write a line only after the client has read the reply, so the file is opened and
    // read anew until enough lines are there. The exact count is compared afterwards, which also
    // catches a line too many.
    waitUntil(
        [&] {
            QFile file(timingPath);
            if (file.open(QIODevice::ReadOnly))
                lines = QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
            return lines.size() >= requestNumbers.size();
        },
        TimeoutMs);
    QCOMPARE(lines.size(), requestNumbers.size());
    // Works on whole numbers to keep every digit: "12.000345" becomes 12000345. Any text without
    // exactly six decimals gives -1, which fails the comparisons with the real times below.
    const auto microsecondsOf = [](const QString &seconds) {
        const QStringList parts = seconds.split(u'.');
        return parts.size() == 2 && parts[1].size() == 6
                   ? parts[0].toLongLong() * 1'000'000 + parts[1].toLongLong()
                   : -1;
    };
    QList<std::pair<qint64, qint64>> times;  // request arrived, reply written
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A line holds the request number, arrival time, time written, request bytes and reply
        // bytes, parted by single spaces.
        const QStringList fields = lines[i].split(u' ');
        QCOMPARE(fields.size(), 5);
        QCOMPARE(fields[0].toInt(), requestNumbers[i]);
        QCOMPARE(fields[3].toInt(), 15);
        QCOMPARE(fields[4].toInt(), replyBytes[i]);
        times.append({microsecondsOf(fields[1]), microsecondsOf(fields[2])});
    }
    // A request arrives after it was sent and before its reply is read here;
    // its reply is written before the next request arrives. The write itself
    // may return only after the reply was read here.
    for (qsizetype i = 0; i < times.size(); ++i) {
        const auto [arrived, written] = times[i];
        QVERIFY2(arrived >= exchanges[i].first && arrived <= exchanges[i].second, qPrintable(lines[i]));
        QVERIFY2(written - arrived >= holdMicroseconds, qPrintable(lines[i]));
        if (i + 1 < times.size())
            QVERIFY2(written <= times[i + 1].first, qPrintable(lines[i]));
    }
}

// Compares the levels computed from the options with readings taken over the device in mixed
// order. Stale and garbled replies are switched on as well, since they must not change the level
// that belongs to a frequency.
void RadioSimTest::levelsAtEveryStepComeFromTheFrequencyAlone()
{
    const QStringList options{"--signal",      "915.0:-60:0.4", "--signal", "903.0:-75",      "--noise-floor",
                              "-105",          "--stale-every", "3",        "--garble-every", "5",
                              "--garble-kind", "no-minus"};
    const QList<int> levels = RadioSimProcess::stepLevels(options);
    QCOMPARE(levels.size(), StepCount);
    QCOMPARE(levels[0], -105);
    // Frequencies are counted in tenths to stay with whole numbers: 903.0 is (9030 - 8958) / 2 =
    // 36.
    QCOMPARE(levels[(9030 - 8958) / 2], -75);
    // The signal at 915.0 with 0.4 as its third value covers the steps 914.8, 915.0 and 915.2, and
    // 915.4 is back at the noise floor.
    for (int tenths : {9148, 9150, 9152})
        QCOMPARE(levels[(tenths - 8958) / 2], -60);
    QCOMPARE(levels[(9154 - 8958) / 2], -105);

    RadioSimProcess sim;
    QVERIFY(sim.start(options + QStringList{"--already-setup"}));
    QSerialPort port;
    QVERIFY2(openPort(port, sim.devicePath()), qPrintable(port.errorString()));
    std::vector<int> steps(StepCount);
    std::iota(steps.begin(), steps.end(), 0);
    // The fixed seed gives the same mixed order in each run, so a failure can be repeated.
    std::shuffle(steps.begin(), steps.end(), std::mt19937(11));

    // Each request brings its reading, and some a stale one besides.
    QByteArray received;
    // Everything received stays in one buffer. The search for the next reply starts at the end of
    // the last one accepted, so an older reading of the same frequency is not taken for it in the
    // second pass.
    qsizetype searchFrom = 0;
    const auto receiveUntil = [&](auto done) {
        const QDeadlineTimer deadline(TimeoutMs);
        while (!done() && !deadline.hasExpired()) {
            if (port.bytesAvailable() > 0
                || port.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                received += port.readAll();
        }
    };
    int requests = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int step : steps) {
            // One decimal is kept even when it is zero, so step 36 is sent as "903.0", the form in
            // which the radio echoes it.
            const QByteArray mhz = QByteArray::number((8958 + 2 * step) / 10.0, 'f', 1);
            send(port, request(mhz));
            ++requests;
            receiveUntil([&] {
                const qsizetype echo = received.indexOf("RX " + mhz + " \r\n", searchFrom);
                // The echoed line may arrive before the level, so the reply counts only once its
                // ending is there too.
                const qsizetype end = echo < 0 ? -1 : received.indexOf(ReadingEnd, echo);
                if (end >= 0)
                    searchFrom = end;
                return end >= 0;
            });
        }
        // The second pass visits the steps backwards, so most are asked for at quite another
        // moment. A level that depended on time or order would differ.
        std::reverse(steps.begin(), steps.end());
    }
    const int stale = sim.eventCount(QStringLiteral("stale"));
    // Two passes make 384 requests, and every third brings a stale reply: 128.
    QCOMPARE(stale, 2 * StepCount / 3);
    // A stale reply may still be on its way after the last request is answered, so the wait goes
    // on until all 512 endings are in.
    receiveUntil([&] { return received.count(ReadingEnd) >= requests + stale; });

    // The minus sign is optional and outside the captured number, because garbled readings lack
    // it. Both forms therefore give the same value, which is negated for the comparison.
    static const QRegularExpression readingPattern(QStringLiteral("RX (\\d+\\.\\d) \\r\\n-?(\\d+) dBm"));
    int checked = 0;
    for (const QRegularExpressionMatch &match : readingPattern.globalMatch(QString::fromLatin1(received))) {
        // Turns the frequency back into its step. Rounding is needed because 0.2 has no exact
        // binary form, so 7.2 / 0.2 may come out slightly off 36.
        const int index = qRound((match.captured(1).toDouble() - 895.8) / 0.2);
        QVERIFY(index >= 0 && index < StepCount);
        QCOMPARE(-match.captured(2).toInt(), levels[index]);
        ++checked;
    }
    // Without this count, readings the pattern fails to match would go unnoticed.
    QCOMPARE(checked, requests + stale);
}

void RadioSimTest::terminationSignalsEndTheSimCleanly_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// Each signal must lead to an ordinary exit with code 0 and the link removed. A process killed by
// the signal itself would not report a normal exit.
void RadioSimTest::terminationSignalsEndTheSimCleanly()
{
    QFETCH(int, signal);
    QTemporaryDir directory;
    const QString link = directory.filePath(QStringLiteral("radio"));
    RadioSimProcess sim;
    QVERIFY(sim.start({"--link", link}));

    QCOMPARE(::kill(static_cast<pid_t>(sim.processId()), signal), 0);
    QVERIFY(sim.waitForExit());
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
}

void RadioSimTest::linkOnlyReplacesAnEarlierLink_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<bool>("starts");
    QTest::newRow("nothing there") << "" << true;
    QTest::newRow("link left by an earlier run") << "link" << true;
    QTest::newRow("a file") << "file" << false;
}

// A symbolic link at the path is replaced even if its target does not exist. Anything else, such
// as a regular file, makes the start fail and keeps its content.
void RadioSimTest::linkOnlyReplacesAnEarlierLink()
{
    QFETCH(QString, existing);
    QFETCH(bool, starts);
    QTemporaryDir directory;
    const QString link = directory.filePath(QStringLiteral("radio"));
    if (existing == u"link")
        QVERIFY(QFile::link(QStringLiteral("/dev/pts/gone"), link));
    if (existing == u"file") {
        QFile file(link);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }

    RadioSimProcess sim;
    QCOMPARE(sim.start({"--link", link}), starts);
    if (starts) {
        QCOMPARE(QFileInfo(link).symLinkTarget(), sim.devicePath());
    } else {
        QFile file(link);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me"));
    }
}

// Exit code 2 stands for a command line that is refused. The row with levels also sets a jitter,
// yet expects exact values: the printed levels leave it out.
void RadioSimTest::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("--vanish-after <N>");
    QTest::newRow("help of the recurring faults")
        << QStringList{"--help"} << 0 << QByteArray("--silent-for <N:M>");
    QTest::newRow("levels at the steps")
        << QStringList{"--print-levels", "--signal", "902.2:-85", "--jitter", "4"} << 0
        << QByteArray("902.0 -110\n902.2 -85\n902.4 -110\n");
    QTest::newRow("bad value") << QStringList{"--chunk", "0"} << 2 << QByteArray();
    QTest::newRow("unknown option") << QStringList{"--volume", "11"} << 2 << QByteArray();
}

void RadioSimTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);

    // Runs the program directly, because these calls are expected to end by themselves without
    // offering a device.
    QProcess process;
    process.start(RadioSimProcess::programPath(), arguments);
    QVERIFY(process.waitForFinished(TimeoutMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QByteArray printed = process.readAllStandardOutput();
    QVERIFY2(printed.contains(output), printed.constData());
    QVERIFY(!printed.startsWith("DEVICE "));
    // A refused command line must say something on standard error, whatever the wording.
    if (exitCode != 0)
        QVERIFY(!process.readAllStandardError().isEmpty());
}

// Runs the tests with a core application only, so no display is needed. The moc file has to be
// included after it because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(RadioSimTest)
#include "RadioSimTest.moc"
