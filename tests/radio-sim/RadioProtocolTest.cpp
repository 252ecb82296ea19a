/*
 * Drives the simulated radio without a port: command-line options become behaviour and levels,
 * bytes go into RadioProtocol::receive, and replies, injected faults and the vanish flag come out.
 * Most tests are tables of options, input and exact output. The protocol keeps its mode, line
 * buffer and fault counters between calls, so the order of requests in an input decides which of
 * them a fault hits. LevelModel is also tested alone, and the option parser with arguments it must
 * refuse.
 */
#include "RadioProtocol.h"
#include "LevelModel.h"
#include "SimOptions.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <numeric>
#include <random>
#include <set>

using namespace radiosim;

namespace {

constexpr char Banner[] = "\r\nCarrylink SS radio\r\n";
constexpr char Prompt[] = "\r\nSETUP>";
constexpr char PasswordPrompt[] = "\r\nPassword: ";
// Three lines that draw three replies from a fresh radio: ESC and CR LF wake it and bring the
// banner, SETUP the password prompt, and PASS the setup prompt.
constexpr char Login[] = "\x1b\r\nSETUP\rPASS RJ36\r";
constexpr char Request[] = "RX 902.2\rRSSI!\r";
// The answer to Request with default options, -110 dBm being the default noise floor.
constexpr char Reading[] = "RX 902.2 \r\n-110 dBm\r\nSETUP>";

// Aborts the run on arguments the parser refuses, so a mistyped row cannot pass as a test of
// default options. The program name goes first because parseArguments expects a full argument
// list.
SimOptions optionsFrom(const QStringList &arguments)
{
    const ParsedArguments parsed = parseArguments(QStringList{QStringLiteral("radio-sim")} + arguments);
    if (!parsed.error.isEmpty())
        qFatal("bad test options: %s", qPrintable(parsed.error));
    return parsed.options;
}

RadioProtocol protocolFrom(const QStringList &arguments)
{
    const SimOptions options = optionsFrom(arguments);
    return RadioProtocol(options.behaviour, LevelModel(options.levels));
}

// Keeps one entry per Reply, so the tests also pin how output is grouped: a stale reading sent
// together with the real one is a single entry.
QByteArrayList texts(const std::vector<Reply> &replies)
{
    QByteArrayList texts;
    for (const Reply &reply : replies)
        texts.append(reply.bytes);
    return texts;
}

// A reading takes two lines, one to tune and one to ask. With a five-character frequency that
// makes 9 + 6 = 15 bytes.
QByteArray request(const char *mhz)
{
    return QByteArray("RX ") + mhz + "\rRSSI!\r";
}

// The level is printed as given, so passing 110 builds the reading whose minus was lost.
QByteArray reading(const char *mhz, int level = -110)
{
    return QByteArray("RX ") + mhz + " \r\n" + QByteArray::number(level) + " dBm\r\nSETUP>";
}

}  // namespace

class RadioProtocolTest : public QObject {
    Q_OBJECT

private slots:
    void answersTheWire_data();
    void answersTheWire();
    void inputSplitAnywhereGivesTheSameAnswers();
    void garbledReadingsStillEndLikeReadings_data();
    void garbledReadingsStillEndLikeReadings();
    void recurringFaults_data();
    void recurringFaults();
    void truncatedReadingsStopBeforeTheirEnd();
    void reappearedRadioStartsOver_data();
    void reappearedRadioStartsOver();
    void repliesKnowTheirRequestsLength_data();
    void repliesKnowTheirRequestsLength();
    void levelsDependOnTheFrequencyAlone();
    void levelModel_data();
    void levelModel();
    void timedCarriers_data();
    void timedCarriers();
    void jitterIsBoundedAndSeeded();
    void badOptionsAreRejected_data();
    void badOptionsAreRejected();
};

void RadioProtocolTest::answersTheWire_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArrayList>("replies");
    QTest::addColumn<bool>("setupMode");
    QTest::addColumn<bool>("vanish");

    const QByteArray login = Login;
    const QByteArray request = Request;
    const QByteArrayList loginReplies{Banner, PasswordPrompt, Prompt};

    // The LF must not count as a second empty line, or two banners would come.
    QTest::newRow("wake-up CR LF") << QStringList{} << QByteArray("\r\n") << QByteArrayList{Banner} << false
                                   << false;
    QTest::newRow("wake-up CR alone")
        << QStringList{} << QByteArray("\r") << QByteArrayList{Banner} << false << false;
    // Without a CR the bytes are an unfinished line and stay unanswered.
    QTest::newRow("port probe ignored")
        << QStringList{} << QByteArray("TEST") << QByteArrayList{} << false << false;
    // Were the earlier bytes kept, the CR would end an unknown line and bring nothing; the banner
    // shows that ESC emptied the line.
    QTest::newRow("ESC drops probe bytes")
        << QStringList{} << QByteArray("TESTTEST\x1b\r\n") << QByteArrayList{Banner} << false << false;
    QTest::newRow("unknown line ignored")
        << QStringList{} << QByteArray("TEST\r") << QByteArrayList{} << false << false;
    // The CR after the dropped bytes must not pass for an empty line, which would bring the
    // banner.
    QTest::newRow("overlong line dropped")
        << QStringList{} << QByteArray(1000, 'x') + "\r" << QByteArrayList{} << false << false;
    QTest::newRow("SETUP asks for the password")
        << QStringList{} << QByteArray("SETUP\r") << QByteArrayList{PasswordPrompt} << false << false;
    QTest::newRow("login") << QStringList{} << login << loginReplies << true << false;
    QTest::newRow("wrong password denied")
        << QStringList{} << QByteArray("\x1b\r\nSETUP\rPASS RJ37\r")
        << QByteArrayList{Banner, PasswordPrompt, "\r\nDenied\r\n"} << false << false;
    QTest::newRow("configured password")
        << QStringList{"--password", "s3cret"} << QByteArray("SETUP\rPASS s3cret\r")
        << QByteArrayList{PasswordPrompt, Prompt} << true << false;
    // PASS is judged even without a SETUP before it, and against the configured password alone.
    QTest::newRow("default password refused when another is set")
        << QStringList{"--password", "s3cret"} << QByteArray("PASS RJ36\r")
        << QByteArrayList{"\r\nDenied\r\n"} << false << false;
    QTest::newRow("already setup: wake-up shows the prompt")
        << QStringList{"--already-setup"} << QByteArray("\x1b\r\n") << QByteArrayList{Prompt} << true
        << false;
    // In setup mode PASS brings the prompt whatever follows it; the password is not checked again.
    QTest::newRow("already setup: SETUP and PASS show the prompt")
        << QStringList{"--already-setup"} << QByteArray("SETUP\rPASS whatever\r")
        << QByteArrayList{Prompt, Prompt} << true << false;
    QTest::newRow("request before login gets nothing")
        << QStringList{} << request << QByteArrayList{} << false << false;
    QTest::newRow("reading") << QStringList{} << login + request << loginReplies + QByteArrayList{Reading}
                             << true << false;
    QTest::newRow("TEST and unknown lines ignored in setup mode")
        << QStringList{"--already-setup"} << QByteArray("TEST\rHELLO\r") << QByteArrayList{} << true << false;
    QTest::newRow("level from a carrier")
        << QStringList{"--already-setup", "--signal", "915.0:-60"}
        << QByteArray("RX 915.0\rRSSI!\rRX 914.8\rRSSI!\r")
        << QByteArrayList{"RX 915.0 \r\n-60 dBm\r\nSETUP>", "RX 914.8 \r\n-110 dBm\r\nSETUP>"} << true
        << false;
    QTest::newRow("three-digit level") << QStringList{"--already-setup", "--noise-floor", "-100"} << request
                                       << QByteArrayList{"RX 902.2 \r\n-100 dBm\r\nSETUP>"} << true << false;
    QTest::newRow("two requests in one write")
        << QStringList{"--already-setup"} << request + "RX 902.4\rRSSI!\r"
        << QByteArrayList{Reading, "RX 902.4 \r\n-110 dBm\r\nSETUP>"} << true << false;
    // Mute hides the replies but not their effect: the login still leads to setup mode.
    QTest::newRow("mute") << QStringList{"--mute"} << login + request << QByteArrayList{} << true << false;
    QTest::newRow("silent after 2") << QStringList{"--already-setup", "--silent-after", "2"}
                                    << request.repeated(4) << QByteArrayList{Reading, Reading} << true
                                    << false;
    // The silence covers readings only, so the lone CR still brings the prompt.
    QTest::newRow("silent after 0 still answers wake-ups")
        << QStringList{"--already-setup", "--silent-after", "0"} << request + "\r" << QByteArrayList{Prompt}
        << true << false;
    // The second request gets CLOSED in place of its reading and ends setup mode, which is why the
    // third gets nothing.
    QTest::newRow("closed after 1, then requests need a new login")
        << QStringList{"--already-setup", "--closed-after", "1"} << request.repeated(3)
        << QByteArrayList{Reading, "\r\nCLOSED\r\n"} << false << false;
    // After the new login the request is answered: the one-shot fault is spent and does not start
    // counting afresh.
    QTest::newRow("closed only once")
        << QStringList{"--already-setup", "--closed-after", "1"} << request.repeated(2) + login + request
        << QByteArrayList{Reading, "\r\nCLOSED\r\n"} + loginReplies + QByteArrayList{Reading} << true
        << false;
    QTest::newRow("garble every 2nd without minus")
        << QStringList{"--already-setup", "--garble-every", "2", "--garble-kind", "no-minus"}
        << request.repeated(4)
        << QByteArrayList{Reading, "RX 902.2 \r\n110 dBm\r\nSETUP>", Reading,
                          "RX 902.2 \r\n110 dBm\r\nSETUP>"}
        << true << false;
    QTest::newRow("garble with bad frequency")
        << QStringList{"--already-setup", "--garble-every", "1", "--garble-kind", "bad-freq"} << request
        << QByteArrayList{"RX ???.? \r\n-110 dBm\r\nSETUP>"} << true << false;
    // With no kind named, the first garbled reading loses its minus and the second its frequency.
    QTest::newRow("garble kinds cycle")
        << QStringList{"--already-setup", "--garble-every", "1"} << request.repeated(2)
        << QByteArrayList{"RX 902.2 \r\n110 dBm\r\nSETUP>", "RX ???.? \r\n-110 dBm\r\nSETUP>"} << true
        << false;
    // The second request triggers the disappearance and gets no reply. Setup mode stays set until
    // reappear() is called.
    QTest::newRow("vanish after 1, later input ignored")
        << QStringList{"--already-setup", "--vanish-after", "1"} << request.repeated(2) + "\r\n"
        << QByteArrayList{Reading} << true << true;
}

void RadioProtocolTest::answersTheWire()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(QByteArrayList, replies);
    QFETCH(bool, setupMode);
    QFETCH(bool, vanish);

    RadioProtocol protocol = protocolFrom(options);
    const RadioOutput output = protocol.receive(input);
    QCOMPARE(texts(output.replies), replies);
    QCOMPARE(protocol.inSetupMode(), setupMode);
    QCOMPARE(output.vanish, vanish);
}

void RadioProtocolTest::inputSplitAnywhereGivesTheSameAnswers()
{
    // The input covers a login and two readings. Both radios get the same seed, so the jittered
    // levels agree only if random numbers are drawn per reading and not per call to receive.
    const QByteArray input = QByteArray(Login) + Request + "RX 915.0\rRSSI!\r";
    const QStringList options{"--signal", "915.0:-60", "--jitter", "5", "--seed", "3"};

    RadioProtocol whole = protocolFrom(options);
    const QByteArrayList expected = texts(whole.receive(input).replies);

    RadioProtocol byteByByte = protocolFrom(options);
    QByteArrayList replies;
    for (char byte : input)
        replies += texts(byteByByte.receive(QByteArrayView(&byte, 1)).replies);
    QCOMPARE(replies, expected);
}

void RadioProtocolTest::garbledReadingsStillEndLikeReadings_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("no-minus") << "no-minus";
    QTest::newRow("bad-freq") << "bad-freq";
    QTest::newRow("noise") << "noise";
}

void RadioProtocolTest::garbledReadingsStillEndLikeReadings()
{
    QFETCH(QString, kind);
    RadioProtocol protocol = protocolFrom({"--already-setup", "--garble-every", "1", "--garble-kind", kind});
    // Three garbled replies per kind, so that a kind with varying output is looked at more than
    // once.
    const QByteArrayList replies = texts(protocol.receive(QByteArray(Request).repeated(3)).replies);
    QCOMPARE(replies.size(), 3);
    for (const QByteArray &reply : replies) {
        // The ending must survive, so that a reader waiting for it sees a complete answer and has
        // to notice the damage in the content.
        QVERIFY2(reply.endsWith("dBm\r\nSETUP>"), reply.constData());
        // The reply must fail at least one of the two things the program cuts out.
        const bool levelReadable = reply.contains('-');
        const bool frequencyReadable = reply.startsWith("RX 902.2 ");
        QVERIFY2(!(levelReadable && frequencyReadable), reply.constData());
        // CLOSED in the garbage would read as the end of the session, which is a different fault.
        QVERIFY2(!reply.contains("CLOSED"), reply.constData());
    }
}

void RadioProtocolTest::recurringFaults_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArrayList>("replies");
    QTest::addColumn<QByteArrayList>("faults");

    const QByteArray login = Login;
    const QByteArray r1 = request("902.2");
    const QByteArray r2 = request("902.4");
    const QByteArray r3 = request("902.6");
    const QByteArray wakeUp = "\x1b\r\n";
    const QByteArrayList loginReplies{Banner, PasswordPrompt, Prompt};
    const QByteArray closed = "\r\nCLOSED\r\n";

    // r1 is read, r2 gets CLOSED, and r3 is ignored because setup mode is over. The login starts
    // the same round again, hence two faults and not three.
    QTest::newRow("CLOSED after every reading, again after a new login")
        << QStringList{"--already-setup", "--closed-every", "1"} << r1 + r2 + r3 + login + r1 + r2
        << QByteArrayList{reading("902.2"), closed} + loginReplies + QByteArrayList{reading("902.2"), closed}
        << QByteArrayList{"closed", "closed"};
    // The count starts over after each silence: r1 is answered, r2 and r3 are not, then the same
    // again, which makes four silent requests.
    QTest::newRow("silent for 2 after every reading")
        << QStringList{"--already-setup", "--silent-for", "1:2"} << r1 + r2 + r3 + r1 + r2 + r3
        << QByteArrayList{reading("902.2"), reading("902.2")}
        << QByteArrayList{"silent", "silent", "silent", "silent"};
    QTest::newRow("silent for 1 after none: every request")
        << QStringList{"--already-setup", "--silent-for", "0:1"} << r1 + r2 << QByteArrayList{}
        << QByteArrayList{"silent", "silent"};
    // Both faults fall due on r2. The silence wins and uses up the closing, for r3 gets a reading
    // and not CLOSED.
    QTest::newRow("silence takes a request that would close")
        << QStringList{"--already-setup", "--silent-for", "1:1", "--closed-every", "1"} << r1 + r2 + r3
        << QByteArrayList{reading("902.2"), reading("902.6")} << QByteArrayList{"silent"};
    // CLOSED on r2 ends setup mode, so r3 is not a reading request any more and no silence is
    // reported for it.
    QTest::newRow("one-shot faults are announced too")
        << QStringList{"--already-setup", "--silent-after", "2", "--closed-after", "1"} << r1 + r2 + r3
        << QByteArrayList{reading("902.2"), closed} << QByteArrayList{"closed"};
    QTest::newRow("garble kinds from a list in turn")
        << QStringList{"--already-setup", "--garble-every", "1", "--garble-kind", "no-minus,bad-freq"}
        << r1 + r2 + r3 << QByteArrayList{reading("902.2", 110), reading("???.?"), reading("902.6", 110)}
        << QByteArrayList{"garble no-minus", "garble bad-freq", "garble no-minus"};
    // The stale reading repeats the previous request's step and travels in the same Reply as the
    // real one.
    QTest::newRow("stale reply for the step before, ahead of the real one")
        << QStringList{"--already-setup", "--stale-every", "2", "--stale-place", "before"} << r1 + r2
        << QByteArrayList{reading("902.2"), reading("902.2") + reading("902.4")}
        << QByteArrayList{"stale before"};
    QTest::newRow("stale reply left over after the real one")
        << QStringList{"--already-setup", "--stale-every", "2", "--stale-place", "after"} << r1 + r2
        << QByteArrayList{reading("902.2"), reading("902.4") + reading("902.2")}
        << QByteArrayList{"stale after"};
    // r1 has no request before it, so the stale step is its neighbour 902.0, with that step's own
    // level of -70. From r2 on the previous request's step is used, and the place switches between
    // before and after.
    QTest::newRow("stale places alternate; the first has a neighbour's step")
        << QStringList{"--already-setup", "--stale-every", "1", "--signal", "902.0:-70"} << r1 + r2 + r3
        << QByteArrayList{reading("902.0", -70) + reading("902.2"), reading("902.4") + reading("902.2"),
                          reading("902.4") + reading("902.6")}
        << QByteArrayList{"stale before", "stale after", "stale before"};
    // The previous request was for the same step, and repeating it would look like a correct
    // answer. The step above, 896.0, stands in here, where 902.2 in the row before took the one
    // below.
    QTest::newRow("stale reply for the same step asked again comes from a neighbour")
        << QStringList{"--already-setup", "--stale-every", "2", "--stale-place", "before"}
        << request("895.8").repeated(2)
        << QByteArrayList{reading("895.8"), reading("896.0") + reading("895.8")}
        << QByteArrayList{"stale before"};
    // Only the real reading is damaged; the stale one beside it stays whole. The garbling is
    // announced before the stale reply.
    QTest::newRow("a stale reply beside a garbled one")
        << QStringList{"--already-setup", "--stale-every",  "1", "--stale-place",
                       "after",           "--garble-every", "2", "--garble-kind",
                       "no-minus"}
        << r1 + r2
        << QByteArrayList{reading("902.2") + reading("902.0"), reading("902.4", 110) + reading("902.2")}
        << QByteArrayList{"stale after", "garble no-minus", "stale after"};
    // Splitting changes how a reply is to be sent, not its bytes: the texts stay whole and the
    // second Reply only carries the split flag.
    QTest::newRow("every 2nd reading split into bytes")
        << QStringList{"--already-setup", "--split-every", "2"} << r1 + r2 + r3
        << QByteArrayList{reading("902.2"), reading("902.4"), reading("902.6")} << QByteArrayList{"split"};
    // An attempt is counted per wake-up, not per line, so five lines make two faults. A muted PASS
    // does not log in either: the login that follows starts from the banner, not the prompt.
    QTest::newRow("muted login attempts, then a login")
        << QStringList{"--mute-logins", "2"} << wakeUp + "SETUP\r" + wakeUp + "PASS RJ36\r" + login + r1
        << loginReplies + QByteArrayList{reading("902.2")} << QByteArrayList{"muted-login", "muted-login"};
    // The first wake-up is muted and the second answered. Two readings arm the muting again, but
    // r3 is still answered because only login attempts are muted; the next wake-up then falls
    // silent.
    QTest::newRow("logins muted again after every 2nd reading")
        << QStringList{"--already-setup", "--mute-logins", "1", "--mute-logins-every", "2"}
        << wakeUp + wakeUp + r1 + r2 + r3 + wakeUp + wakeUp
        << QByteArrayList{Prompt, reading("902.2"), reading("902.4"), reading("902.6"), Prompt}
        << QByteArrayList{"muted-login", "muted-login"};
    // With nothing sent there is nothing to damage, so no fault may be announced.
    QTest::newRow("a mute radio injects nothing")
        << QStringList{"--already-setup", "--mute", "--closed-every", "1", "--garble-every", "1"} << r1 + r2
        << QByteArrayList{} << QByteArrayList{};
}

void RadioProtocolTest::recurringFaults()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(QByteArrayList, replies);
    QFETCH(QByteArrayList, faults);

    RadioProtocol protocol = protocolFrom(options);
    const RadioOutput output = protocol.receive(input);
    QCOMPARE(texts(output.replies), replies);
    QCOMPARE(output.faults, faults);
    // Each announced split must have exactly one flagged reply, and the other rows must have none.
    const auto split = std::count_if(output.replies.begin(), output.replies.end(),
                                     [](const Reply &reply) { return reply.split; });
    QCOMPARE(split, faults.count("split"));
}

void RadioProtocolTest::truncatedReadingsStopBeforeTheirEnd()
{
    // Stale replies are switched on as well to show that truncation suppresses them: bytes after
    // the cut would complete the reading again.
    const QStringList options{
        "--already-setup", "--garble-every", "1", "--garble-kind", "truncate", "--stale-every", "1",
        "--stale-place",   "after"};
    RadioProtocol protocol = protocolFrom(options);
    // A second radio with the same options, fed in step with the first, shows that the cuts are
    // repeatable.
    RadioProtocol again = protocolFrom(options);
    std::set<qsizetype> cuts;
    for (int step = 0; step < 100; ++step) {
        // 50 frequencies from 902.2 to 912.0, asked twice. All have five characters, so each whole
        // reading has the same length and the cut sizes can be compared.
        const QByteArray mhz = QByteArray::number(902.2 + 0.2 * (step % 50), 'f', 1);
        const QByteArray input = request(mhz.constData());
        const RadioOutput output = protocol.receive(input);
        QCOMPARE(output.faults, QByteArrayList{"garble truncate"});
        QCOMPARE(output.replies.size(), std::size_t(1));
        const QByteArray &cut = output.replies.front().bytes;
        const QByteArray whole = reading(mhz.constData());
        // The cut must be a real beginning of the reading: at least one byte, and at least one
        // byte missing.
        QVERIFY2(!cut.isEmpty() && cut.size() < whole.size() && whole.startsWith(cut), cut.constData());
        QCOMPARE(texts(again.receive(input).replies), QByteArrayList{cut});
        cuts.insert(cut.size());
    }
    // Cut at many points, inside the terminator too.
    QVERIFY(cuts.size() > 10);
    // A whole reading has 27 bytes, the last 11 being "dBm", CR LF and "SETUP>". A cut longer than
    // 16 therefore ends inside that part.
    QVERIFY(*cuts.rbegin() > reading("902.2").size() - 11);
}

void RadioProtocolTest::reappearedRadioStartsOver_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("vanishesAgain");
    // The recurring fault counts afresh after each return; the one-shot fault stays spent.
    QTest::newRow("vanish every 1") << QStringList{"--vanish-every", "1"} << true;
    QTest::newRow("vanish after 1, once") << QStringList{"--vanish-after", "1"} << false;
}

void RadioProtocolTest::reappearedRadioStartsOver()
{
    QFETCH(QStringList, options);
    QFETCH(bool, vanishesAgain);
    const QByteArray login = Login;
    const QByteArray r1 = request("902.2");

    RadioProtocol protocol = protocolFrom(options);
    // The second r1 makes the radio vanish, so the login behind it in the same input must be
    // ignored too.
    RadioOutput output = protocol.receive(login + r1 + r1 + login);
    QCOMPARE(texts(output.replies), (QByteArrayList{Banner, PasswordPrompt, Prompt, reading("902.2")}));
    QVERIFY(output.vanish);
    // Input that arrives while the radio is gone is lost, not kept for its return.
    QVERIFY(protocol.receive(login).replies.empty());

    protocol.reappear();
    QVERIFY(!protocol.inSetupMode());
    // The leading r1 must go unanswered, because the returned radio wants a new login. Of the two
    // after the login, the second is answered only when the fault does not recur.
    output = protocol.receive(r1 + login + r1 + r1);
    QCOMPARE(texts(output.replies),
             (QByteArrayList{Banner, PasswordPrompt, Prompt, reading("902.2")}
              + (vanishesAgain ? QByteArrayList{} : QByteArrayList{reading("902.2")})));
    QCOMPARE(output.vanish, vanishesAgain);
}

// requestBytes is the length of the request a reply answers, line ends included. readingRequest
// numbers the reading requests from 1 and is 0 for other replies.
void RadioProtocolTest::repliesKnowTheirRequestsLength_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<qsizetype>("requestBytes");
    QTest::addColumn<int>("readingRequest");
    QTest::addColumn<int>("replies");
    QTest::newRow("reading") << request("902.2") << qsizetype(15) << 1 << 1;
    // "RX 9" with its CR is 5 bytes and "RSSI!" with its CR is 6, so the length follows the
    // frequency as typed.
    QTest::newRow("short frequency") << request("9") << qsizetype(11) << 1 << 1;
    QTest::newRow("wake-up") << QByteArray("\r") << qsizetype(1) << 0 << 1;
    QTest::newRow("password") << QByteArray("PASS RJ36\r") << qsizetype(10) << 0 << 1;
    // The last reply must report its own 15 bytes, not the 45 received so far, and number 3.
    QTest::newRow("third reading") << request("902.2") + request("902.4") + request("902.6") << qsizetype(15)
                                   << 3 << 3;
}

void RadioProtocolTest::repliesKnowTheirRequestsLength()
{
    QFETCH(QByteArray, input);
    QFETCH(qsizetype, requestBytes);
    QFETCH(int, readingRequest);
    QFETCH(int, replies);
    RadioProtocol protocol = protocolFrom({"--already-setup"});
    const RadioOutput output = protocol.receive(input);
    QCOMPARE(output.replies.size(), std::size_t(replies));
    QCOMPARE(output.replies.back().requestBytes, requestBytes);
    QCOMPARE(output.replies.back().readingRequest, readingRequest);
}

void RadioProtocolTest::levelsDependOnTheFrequencyAlone()
{
    // Stale and garbled replies are mixed in to show that neither makes a step report another
    // step's level.
    const QStringList options{
        "--already-setup", "--signal", "915.0:-60:0.4",  "--signal", "903.0:-75",     "--noise-floor", "-105",
        "--stale-every",   "3",        "--garble-every", "5",        "--garble-kind", "no-minus"};
    const LevelModel model(optionsFrom(options).levels);
    RadioProtocol protocol = protocolFrom(options);

    std::vector<int> steps(StepCount);
    std::iota(steps.begin(), steps.end(), 0);
    // The fixed seed keeps the order the same from run to run, so a failure can be repeated.
    std::shuffle(steps.begin(), steps.end(), std::mt19937(5));
    QByteArray input;
    // The second pass asks the same steps in reverse, so each step is asked once with each of two
    // different histories.
    for (int pass = 0; pass < 2; ++pass) {
        for (int step : steps)
            input += request(QByteArray::number(LowestStepMhz + StepMhz * step, 'f', 1).constData());
        std::reverse(steps.begin(), steps.end());
    }
    const QByteArray replies = texts(protocol.receive(input).replies).join();

    // The minus is optional so that readings garbled by no-minus are counted and compared as well;
    // the sign is put back below.
    static const QRegularExpression readingPattern(QStringLiteral("RX (\\d+\\.\\d) \\r\\n-?(\\d+) dBm"));
    int readings = 0;
    for (const QRegularExpressionMatch &match : readingPattern.globalMatch(QString::fromLatin1(replies))) {
        const double mhz = match.captured(1).toDouble();
        // The level is checked against the frequency in the reply, not in the request, so a stale
        // reading must carry its own step's level.
        QCOMPARE(-match.captured(2).toInt(), model.steadyLevelAt(mhz));
        ++readings;
    }
    // One reading per request plus a stale one for every third request. The division rounds down:
    // 100 steps would give 200 + 66 readings.
    QCOMPARE(readings, 2 * StepCount + 2 * StepCount / 3);
    // A width of 0.4 reaches 0.2 to each side of 915.0, so 914.8 still belongs to the carrier.
    QCOMPARE(model.steadyLevelAt(914.8), -60);
    QCOMPARE(model.steadyLevelAt(903.0), -75);
    QCOMPARE(model.steadyLevelAt(903.2), -105);
}

void RadioProtocolTest::levelModel_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<double>("mhz");
    QTest::addColumn<int>("level");

    QTest::newRow("noise floor default") << QStringList{} << 902.2 << -110;
    QTest::newRow("noise floor set") << QStringList{"--noise-floor", "-95"} << 902.2 << -95;
    QTest::newRow("on the carrier") << QStringList{"--signal", "915.0:-60"} << 915.0 << -60;
    QTest::newRow("next step off a narrow carrier") << QStringList{"--signal", "915.0:-60"} << 915.2 << -110;
    // The width is the full span and its edge is included: 0.4 around 915.0 covers 914.8 to 915.2.
    QTest::newRow("edge of a wide carrier") << QStringList{"--signal", "915.0:-60:0.4"} << 915.2 << -60;
    QTest::newRow("beyond a wide carrier") << QStringList{"--signal", "915.0:-60:0.4"} << 915.4 << -110;
    // The wide carrier reaches 915.5, so both cover 915.2. The stronger one sets the level; they
    // are not added up.
    QTest::newRow("strongest of overlapping carriers")
        << QStringList{"--signal", "915.0:-70:1.0", "--signal", "915.2:-50"} << 915.2 << -50;
    // The floor takes part in the same choice of the strongest, so -130 disappears under -110.
    QTest::newRow("carrier weaker than the floor") << QStringList{"--signal", "915.0:-130"} << 915.0 << -110;
    QTest::newRow("not a frequency") << QStringList{"--signal", "915.0:-60"} << 0.0 << -110;
}

void RadioProtocolTest::levelModel()
{
    QFETCH(QStringList, options);
    QFETCH(double, mhz);
    QFETCH(int, level);
    LevelModel model(optionsFrom(options).levels);
    QCOMPARE(model.levelAt(mhz), level);
}

void RadioProtocolTest::timedCarriers_data()
{
    QTest::addColumn<QString>("signal");
    // Requests as "MHZ@SECONDS"; the level each gets.
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QList<int>>("levels");
    // The start belongs to the span and the end does not: 10 is on the air, 19.9 still is, and 20
    // is not.
    QTest::newRow("from 10 up to 20 seconds")
        << "910.0:-60@10-20" << QStringList{"910.0@5", "910.0@10", "910.0@19.9", "910.0@20", "910.0@300"}
        << QList<int>{-110, -60, -60, -110, -110};
    // At 0 s the carrier has not begun. At 1.2 s the time fits, but 910.4 lies beyond the 0.2 MHz
    // to each side.
    QTest::newRow("seconds with their unit, a wide carrier")
        << "910.0:-60:0.4@0.5-1.5s" << QStringList{"909.8@0", "909.8@1", "910.2@1.2", "910.4@1.2"}
        << QList<int>{-110, -60, -60, -110};
    // A pass begins with a request lower than the one before.
    QTest::newRow("in passes 2 and 3")
        << "910.0:-60@2-3p" << QStringList{"909.8@0", "910.0@0", "909.8@0", "910.0@0", "910.0@0",
                                           "909.8@0", "910.0@0", "909.8@0", "910.0@0"}
        << QList<int>{-110, -110, -110, -60, -60, -110, -60, -110, -110};
    // The step down from 930.0 to 910.0 begins pass 2, and the carrier is gone.
    QTest::newRow("in pass 1 alone") << "910.0:-60@1-1p" << QStringList{"910.0@0", "930.0@0", "910.0@0"}
                                     << QList<int>{-60, -110, -110};
}

void RadioProtocolTest::timedCarriers()
{
    QFETCH(QString, signal);
    QFETCH(QStringList, requests);
    QFETCH(QList<int>, levels);
    const SimOptions options = optionsFrom({"--already-setup", "--signal", signal});
    double now = 0;
    // The clock is handed in and reads now by reference, so setting the variable before a request
    // sets the radio's time without waiting.
    RadioProtocol protocol(options.behaviour, LevelModel(options.levels), [&now] { return now; });
    QList<int> seen;
    for (const QString &item : requests) {
        now = item.section(u'@', 1).toDouble();
        const QByteArray mhz = item.section(u'@', 0, 0).toLatin1();
        const RadioOutput output = protocol.receive(request(mhz.constData()));
        QCOMPARE(output.replies.size(), std::size_t(1));
        const QByteArray reply = output.replies.front().bytes;
        // The level stands between the first line end and the next space: "-60 dBm" gives -60.
        seen << reply.mid(reply.indexOf("\r\n") + 2).split(' ').front().toInt();
    }
    QCOMPARE(seen, levels);
    // Printed levels show every carrier on the air.
    QCOMPARE(LevelModel(options.levels).steadyLevelAt(910.0), -60);
}

void RadioProtocolTest::jitterIsBoundedAndSeeded()
{
    // A new model per call starts the random sequence from its seed; with a shared model the
    // second list would continue the first.
    const auto samples = [](const QStringList &options) {
        LevelModel model(optionsFrom(options).levels);
        std::vector<int> levels;
        for (int i = 0; i < 200; ++i)
            levels.push_back(model.levelAt(902.2));
        return levels;
    };
    const std::vector<int> first = samples({"--noise-floor", "-100", "--jitter", "3", "--seed", "7"});
    QCOMPARE(samples({"--noise-floor", "-100", "--jitter", "3", "--seed", "7"}), first);
    QVERIFY(samples({"--noise-floor", "-100", "--jitter", "3", "--seed", "8"}) != first);
    const std::set<int> distinct(first.begin(), first.end());
    // Jitter of 3 around -100 allows seven values. The set must equal them, so both ends have to
    // occur among the 200 samples and nothing may lie beyond.
    QCOMPARE(distinct, (std::set<int>{-103, -102, -101, -100, -99, -98, -97}));

    const LevelModel jittered(optionsFrom({"--noise-floor", "-100", "--jitter", "3"}).levels);
    // The steady level leaves the jitter out.
    QCOMPARE(jittered.steadyLevelAt(902.2), -100);

    // Jitter of 5 could lift -2 to 3, so this checks that the upper limit holds after the jitter
    // is added.
    for (int level : samples({"--noise-floor", "-2", "--jitter", "5"}))
        QVERIFY(level <= StrongestLevelDbm);
    // The same at the lower end, where -198 could fall to -203.
    for (int level : samples({"--noise-floor", "-198", "--jitter", "5"}))
        QVERIFY(level >= WeakestLevelDbm);
}

// Each row has one fault in otherwise acceptable arguments, so a refusal can be traced to that
// value.
void RadioProtocolTest::badOptionsAreRejected_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown option") << QStringList{"--volume", "11"};
    QTest::newRow("positional argument") << QStringList{"/dev/ttyUSB0"};
    QTest::newRow("carrier without level") << QStringList{"--signal", "915.0"};
    QTest::newRow("carrier with text frequency") << QStringList{"--signal", "abc:-60"};
    QTest::newRow("carrier with positive level") << QStringList{"--signal", "915.0:20"};
    QTest::newRow("carrier with negative width") << QStringList{"--signal", "915.0:-60:-1"};
    QTest::newRow("noise floor above 0 dBm") << QStringList{"--noise-floor", "3"};
    QTest::newRow("noise floor too weak to print") << QStringList{"--noise-floor", "-1000"};
    QTest::newRow("chunk of no bytes") << QStringList{"--chunk", "0"};
    QTest::newRow("negative latency") << QStringList{"--latency", "-5"};
    QTest::newRow("negative reading latency") << QStringList{"--reading-latency", "-5"};
    QTest::newRow("garble every 0th") << QStringList{"--garble-every", "0"};
    QTest::newRow("unknown garble kind") << QStringList{"--garble-kind", "loud"};
    QTest::newRow("count that is not a number") << QStringList{"--closed-after", "few"};
    QTest::newRow("empty password") << QStringList{"--password", ""};
    QTest::newRow("silence without its length") << QStringList{"--silent-for", "3"};
    QTest::newRow("silence of no requests") << QStringList{"--silent-for", "3:0"};
    QTest::newRow("silence in words") << QStringList{"--silent-for", "a:b"};
    // 2147483647 is the largest 32-bit int, so the count plus one silent request would overflow.
    QTest::newRow("silence past the count") << QStringList{"--silent-for", "2147483647:1"};
    QTest::newRow("CLOSED every 0") << QStringList{"--closed-every", "0"};
    QTest::newRow("vanish every 0") << QStringList{"--vanish-every", "0"};
    // One bad entry spoils the list, even after a good one.
    QTest::newRow("unknown kind in a garble list") << QStringList{"--garble-kind", "no-minus,loud"};
    QTest::newRow("empty garble list") << QStringList{"--garble-kind", ""};
    QTest::newRow("stale every 0") << QStringList{"--stale-every", "0"};
    QTest::newRow("unknown stale place") << QStringList{"--stale-place", "middle"};
    QTest::newRow("split every 0") << QStringList{"--split-every", "0"};
    QTest::newRow("line rate 0") << QStringList{"--line-rate", "0"};
    QTest::newRow("line rate in words") << QStringList{"--line-rate", "fast"};
    QTest::newRow("negative reappearance") << QStringList{"--reappear-after", "-1"};
    QTest::newRow("negative muted logins") << QStringList{"--mute-logins", "-1"};
    QTest::newRow("muted logins every 0") << QStringList{"--mute-logins-every", "0"};
    QTest::newRow("events without a file") << QStringList{"--events", ""};
    QTest::newRow("carrier gone before it comes") << QStringList{"--signal", "915.0:-60@20-10"};
    // The end is not part of the span, so equal times would leave a carrier that is never heard.
    QTest::newRow("carrier for no time") << QStringList{"--signal", "915.0:-60@10-10"};
    QTest::newRow("carrier times without an end") << QStringList{"--signal", "915.0:-60@10"};
    QTest::newRow("carrier times in words") << QStringList{"--signal", "915.0:-60@soon-later"};
    // Passes are numbered from 1 and counted whole, unlike seconds, which may begin at 0 and have
    // fractions.
    QTest::newRow("carrier from pass 0") << QStringList{"--signal", "915.0:-60@0-3p"};
    QTest::newRow("carrier in part of a pass") << QStringList{"--signal", "915.0:-60@1.5-3p"};
    QTest::newRow("carrier's passes backwards") << QStringList{"--signal", "915.0:-60@4-3p"};
}

void RadioProtocolTest::badOptionsAreRejected()
{
    QFETCH(QStringList, arguments);
    const ParsedArguments parsed = parseArguments(QStringList{QStringLiteral("radio-sim")} + arguments);
    // Only the presence of an error is checked, so its wording can change freely.
    QVERIFY(!parsed.error.isEmpty());
}

QTEST_GUILESS_MAIN(RadioProtocolTest)
#include "RadioProtocolTest.moc"
