#include "RadioSimProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

constexpr int TimeoutMs = 10000;

constexpr char Banner[] = "\r\nCarrylink SS radio\r\n";
constexpr char Prompt[] = "\r\nSETUP>";
constexpr char PasswordPrompt[] = "\r\nPassword: ";
constexpr char Request[] = "RX 902.2\rRSSI!\r";
constexpr char ReadingEnd[] = "dBm\r\nSETUP>";

// The deadline only keeps a broken sim from hanging the test.
QByteArray readUntil(QSerialPort &port, QByteArrayView ending)
{
    QByteArray received;
    const QDeadlineTimer deadline(TimeoutMs);
    while (!received.endsWith(ending) && !deadline.hasExpired()) {
        if (port.bytesAvailable() > 0 || port.waitForReadyRead(int(deadline.remainingTime())))
            received += port.readAll();
    }
    return received;
}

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

bool openPort(QSerialPort &port, const QString &path, qint32 baudRate = QSerialPort::Baud115200)
{
    port.setPortName(path);
    port.setBaudRate(baudRate);
    return port.open(QIODevice::ReadWrite);
}

}  // namespace

class RadioSimTest : public QObject {
    Q_OBJECT

private slots:
    void readingOverSerialPort_data();
    void readingOverSerialPort();
    void portProbesLeaveTheSimRunning();
    void vanishRemovesDeviceLinkAndExits();
    void terminationSignalsEndTheSimCleanly_data();
    void terminationSignalsEndTheSimCleanly();
    void linkOnlyReplacesAnEarlierLink_data();
    void linkOnlyReplacesAnEarlierLink();
    void commandLine_data();
    void commandLine();
};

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

    QByteArray sent = "\x1b\r\n";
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
    QVERIFY2(trace.first().startsWith(QString::number(baudRate) + QStringLiteral(" \\x1b")),
             qPrintable(trace.first()));
    for (const QString &line : trace)
        QVERIFY2(line.startsWith(QString::number(baudRate) + u' '), qPrintable(line));
}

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
    QVERIFY(sim.waitForReceived("TESTTESTTEST"));
    QVERIFY(sim.isRunning());

    QSerialPort port;
    QVERIFY2(openPort(port, link), qPrintable(port.errorString()));
    QCOMPARE(exchange(port, "\x1b\r\n", "radio\r\n"), Banner);
    QCOMPARE(exchange(port, "SETUP\r", "Password: "), PasswordPrompt);
    QCOMPARE(exchange(port, "PASS RJ36\r", "SETUP>"), Prompt);
    QCOMPARE(exchange(port, Request, ReadingEnd), QByteArray("RX 902.2 \r\n-110 dBm\r\nSETUP>"));
    QCOMPARE(sim.receivedBytes(), QByteArray("TESTTESTTEST\x1b\r\nSETUP\rPASS RJ36\r") + Request);
}

void RadioSimTest::vanishRemovesDeviceLinkAndExits()
{
    QTemporaryDir directory;
    const QString link = directory.filePath(QStringLiteral("radio"));
    RadioSimProcess sim;
    QVERIFY(sim.start({"--already-setup", "--vanish-after", "1", "--link", link}));
    QVERIFY(QFileInfo(link).isSymLink());

    QSerialPort port;
    QVERIFY2(openPort(port, sim.devicePath()), qPrintable(port.errorString()));
    QCOMPARE(exchange(port, Request, ReadingEnd), QByteArray("RX 902.2 \r\n-110 dBm\r\nSETUP>"));
    send(port, Request);

    QVERIFY(sim.waitForExit());
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
}

void RadioSimTest::terminationSignalsEndTheSimCleanly_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void RadioSimTest::terminationSignalsEndTheSimCleanly()
{
    QFETCH(int, signal);
    QTemporaryDir directory;
    const QString link = directory.filePath(QStringLiteral("radio"));
    RadioSimProcess sim;
    QVERIFY(sim.start({"--link", link}));

    QCOMPARE(::kill(pid_t(sim.processId()), signal), 0);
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

void RadioSimTest::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("--vanish-after <N>");
    QTest::newRow("bad value") << QStringList{"--chunk", "0"} << 2 << QByteArray();
    QTest::newRow("unknown option") << QStringList{"--volume", "11"} << 2 << QByteArray();
}

void RadioSimTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);

    QProcess process;
    process.start(RadioSimProcess::programPath(), arguments);
    QVERIFY(process.waitForFinished(TimeoutMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    const QByteArray printed = process.readAllStandardOutput();
    QVERIFY2(printed.contains(output), printed.constData());
    QVERIFY(!printed.startsWith("DEVICE "));
    if (exitCode != 0)
        QVERIFY(!process.readAllStandardError().isEmpty());
}

QTEST_GUILESS_MAIN(RadioSimTest)
#include "RadioSimTest.moc"
