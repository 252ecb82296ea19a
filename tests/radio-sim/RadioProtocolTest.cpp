#include "LevelModel.h"
#include "RadioProtocol.h"
#include "SimOptions.h"

#include <QTest>

#include <set>

using namespace radiosim;

namespace {

constexpr char Banner[] = "\r\nCarrylink SS radio\r\n";
constexpr char Prompt[] = "\r\nSETUP>";
constexpr char PasswordPrompt[] = "\r\nPassword: ";
constexpr char Login[] = "\x1b\r\nSETUP\rPASS RJ36\r";
constexpr char Request[] = "RX 902.2\rRSSI!\r";
constexpr char Reading[] = "RX 902.2 \r\n-110 dBm\r\nSETUP>";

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

}  // namespace

class RadioProtocolTest : public QObject {
    Q_OBJECT

private slots:
    void answersTheWire_data();
    void answersTheWire();
    void inputSplitAnywhereGivesTheSameAnswers();
    void garbledReadingsStillEndLikeReadings_data();
    void garbledReadingsStillEndLikeReadings();
    void levelModel_data();
    void levelModel();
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

    QTest::newRow("wake-up CR LF") << QStringList{} << QByteArray("\r\n") << QByteArrayList{Banner} << false
                                   << false;
    QTest::newRow("wake-up CR alone")
        << QStringList{} << QByteArray("\r") << QByteArrayList{Banner} << false << false;
    QTest::newRow("port probe ignored")
        << QStringList{} << QByteArray("TEST") << QByteArrayList{} << false << false;
    QTest::newRow("ESC drops probe bytes")
        << QStringList{} << QByteArray("TESTTEST\x1b\r\n") << QByteArrayList{Banner} << false << false;
    QTest::newRow("unknown line ignored")
        << QStringList{} << QByteArray("TEST\r") << QByteArrayList{} << false << false;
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
    QTest::newRow("default password refused when another is set")
        << QStringList{"--password", "s3cret"} << QByteArray("PASS RJ36\r")
        << QByteArrayList{"\r\nDenied\r\n"} << false << false;
    QTest::newRow("already setup: wake-up shows the prompt")
        << QStringList{"--already-setup"} << QByteArray("\x1b\r\n") << QByteArrayList{Prompt} << true
        << false;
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
    QTest::newRow("mute") << QStringList{"--mute"} << login + request << QByteArrayList{} << true << false;
    QTest::newRow("silent after 2") << QStringList{"--already-setup", "--silent-after", "2"}
                                    << request.repeated(4) << QByteArrayList{Reading, Reading} << true
                                    << false;
    QTest::newRow("silent after 0 still answers wake-ups")
        << QStringList{"--already-setup", "--silent-after", "0"} << request + "\r" << QByteArrayList{Prompt}
        << true << false;
    QTest::newRow("closed after 1, then requests need a new login")
        << QStringList{"--already-setup", "--closed-after", "1"} << request.repeated(3)
        << QByteArrayList{Reading, "\r\nCLOSED\r\n"} << false << false;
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
    QTest::newRow("garble kinds cycle")
        << QStringList{"--already-setup", "--garble-every", "1"} << request.repeated(2)
        << QByteArrayList{"RX 902.2 \r\n110 dBm\r\nSETUP>", "RX ???.? \r\n-110 dBm\r\nSETUP>"} << true
        << false;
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
    QCOMPARE(output.replies, replies);
    QCOMPARE(protocol.inSetupMode(), setupMode);
    QCOMPARE(output.vanish, vanish);
}

void RadioProtocolTest::inputSplitAnywhereGivesTheSameAnswers()
{
    const QByteArray input = QByteArray(Login) + Request + "RX 915.0\rRSSI!\r";
    const QStringList options{"--signal", "915.0:-60", "--jitter", "5", "--seed", "3"};

    RadioProtocol whole = protocolFrom(options);
    const QByteArrayList expected = whole.receive(input).replies;

    RadioProtocol byteByByte = protocolFrom(options);
    QByteArrayList replies;
    for (char byte : input)
        replies += byteByByte.receive(QByteArrayView(&byte, 1)).replies;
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
    const QByteArrayList replies = protocol.receive(QByteArray(Request).repeated(3)).replies;
    QCOMPARE(replies.size(), 3);
    for (const QByteArray &reply : replies) {
        QVERIFY2(reply.endsWith("dBm\r\nSETUP>"), reply.constData());
        // The reply must fail at least one of the two things the program cuts out.
        const bool levelReadable = reply.contains('-');
        const bool frequencyReadable = reply.startsWith("RX 902.2 ");
        QVERIFY2(!(levelReadable && frequencyReadable), reply.constData());
        QVERIFY2(!reply.contains("CLOSED"), reply.constData());
    }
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
    QTest::newRow("edge of a wide carrier") << QStringList{"--signal", "915.0:-60:0.4"} << 915.2 << -60;
    QTest::newRow("beyond a wide carrier") << QStringList{"--signal", "915.0:-60:0.4"} << 915.4 << -110;
    QTest::newRow("strongest of overlapping carriers")
        << QStringList{"--signal", "915.0:-70:1.0", "--signal", "915.2:-50"} << 915.2 << -50;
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

void RadioProtocolTest::jitterIsBoundedAndSeeded()
{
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
    QCOMPARE(distinct, (std::set<int>{-103, -102, -101, -100, -99, -98, -97}));

    for (int level : samples({"--noise-floor", "-2", "--jitter", "5"}))
        QVERIFY(level <= StrongestLevelDbm);
    for (int level : samples({"--noise-floor", "-198", "--jitter", "5"}))
        QVERIFY(level >= WeakestLevelDbm);
}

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
    QTest::newRow("garble every 0th") << QStringList{"--garble-every", "0"};
    QTest::newRow("unknown garble kind") << QStringList{"--garble-kind", "loud"};
    QTest::newRow("count that is not a number") << QStringList{"--closed-after", "few"};
    QTest::newRow("empty password") << QStringList{"--password", ""};
}

void RadioProtocolTest::badOptionsAreRejected()
{
    QFETCH(QStringList, arguments);
    const ParsedArguments parsed = parseArguments(QStringList{QStringLiteral("radio-sim")} + arguments);
    QVERIFY(!parsed.error.isEmpty());
}

QTEST_GUILESS_MAIN(RadioProtocolTest)
#include "RadioProtocolTest.moc"
