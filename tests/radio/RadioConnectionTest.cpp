#include "MemoryTransport.h"
#include "WaitUntil.h"

#include "model/LinkStatus.h"
#include "model/Options.h"
#include "platform/ProgramTime.h"
#include "radio/RadioConnection.h"
#include "settings/Profile.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QByteArray Esc("\x1b");
// A whole login against a silent radio is about 14 s of the program's time.
constexpr int LoginTimeoutMs = 10000;

// The cast gives QCOMPARE the same type on both sides when the expected value is an int literal.
int count(const QByteArray &haystack, const QByteArray &needle)
{
    return static_cast<int>(haystack.count(needle));
}

// The connection on a line in memory, its waits at a hundredth of their
// time, and a radio that answers the chosen wake-up probe.
struct ConnectionOnMemory {
    QTemporaryDir dir;
    Profile profile{dir.filePath(QStringLiteral("ArdenoRevoRe.ini"))};
    Options options;
    LinkStatus link;
    ProgramTime time{0.01};
    MemoryTransport transport;
    RadioConnection connection{transport, profile, link, options, time};
    QSignalSpy loggedIn{&connection, &RadioConnection::loggedIn};
    QSignalSpy asked{&connection, &RadioConnection::retryQuestionAsked};
    QSignalSpy failed{&connection, &RadioConnection::portFailed};
    // Wake-up probes (CR LF) the radio leaves unanswered; -1 for never.
    int silentProbes = 0;
    QByteArray answer = "\r\nSETUP>";

    ConnectionOnMemory()
    {
        // The login is the only reader here.
        QObject::connect(&transport, &RadioTransport::dataReceived, &connection, &RadioConnection::receive);
        connection.choosePort(1);
        transport.onWrite = [this](const QByteArray &bytes) {
            if (bytes != "\r\n" || silentProbes < 0)
                return;
            if (silentProbes > 0) {
                --silentProbes;
                return;
            }
            transport.radioSends(answer);
        };
    }

    QByteArray loginBytes() const { return transport.written(); }
};

}  // namespace

class RadioConnectionTest : public QObject {
    Q_OBJECT
private slots:
    // The bytes on the wire, as the radio receives them: the port probe, a
    // wake-up, and the setup command only when the answer lacks the prompt.
    void loginBytes_data()
    {
        QTest::addColumn<int>("silentProbes");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("fresh radio") << 0 << QByteArray("\r\nOK")
                                     << QByteArray("TEST\x1b\r\nSETUP\rPASS RJ36\r");
        QTest::newRow("already in setup mode")
            << 0 << QByteArray("\r\nSETUP>") << QByteArray("TEST\x1b\r\nPASS RJ36\r");
        QTest::newRow("answers the third probe")
            << 2 << QByteArray("x") << QByteArray("TEST\x1b\r\n\r\n\r\nSETUP\rPASS RJ36\r");
        QTest::newRow("answers in the second attempt")
            << 4 << QByteArray("SETUP>") << QByteArray("TEST\x1b\r\n\r\n\r\n\r\n\x1b\r\nPASS RJ36\r");
    }
    void loginBytes()
    {
        QFETCH(int, silentProbes);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, expected);
        ConnectionOnMemory c;
        c.silentProbes = silentProbes;
        c.answer = answer;
        c.connection.startConnection();
        QVERIFY(c.loggedIn.wait(LoginTimeoutMs));
        QCOMPARE(c.loginBytes(), expected);
        QCOMPARE(c.link.state(), LinkState::Running);
        QVERIFY(!c.link.attemptInProgress());
        QVERIFY(c.transport.portOpen());
    }

    void silentRadioIsProbedTwentyFourTimesThenAsked_data()
    {
        QTest::addColumn<bool>("tryAgain");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }
    void silentRadioIsProbedTwentyFourTimesThenAsked()
    {
        QFETCH(bool, tryAgain);
        ConnectionOnMemory c;
        c.silentProbes = -1;
        QSignalSpy idle(&c.connection, &RadioConnection::returnedToIdle);
        c.connection.startConnection();
        QVERIFY(c.asked.wait(LoginTimeoutMs));
        QCOMPARE(c.asked.first().first().toInt(), 1);
        // Six attempts of four probes each make the 24 below.
        QCOMPARE(count(c.loginBytes(), Esc), 6);
        QCOMPARE(count(c.loginBytes(), "\r\n"), 24);
        QVERIFY(!c.loginBytes().contains("SETUP"));
        QVERIFY(!c.loginBytes().contains("PASS"));
        // Nothing starts while the question waits, not even the watchdog's tick.
        c.connection.startConnection();
        // Two watchdog periods in scaled time, so that at least one tick falls while the question
        // is open. A single TEST afterwards shows that neither the tick nor the call above began a
        // new login.
        QTest::qWait(c.time.scaled(RadioConnection::WatchdogMs) * 2);
        QCOMPARE(count(c.loginBytes(), "TEST"), 1);
        QVERIFY(c.link.attemptInProgress());

        c.connection.answerRetryQuestion(tryAgain);
        if (tryAgain) {
            QVERIFY(c.asked.wait(LoginTimeoutMs));
            // The transport keeps all that was written, so a second full round brings the six Escs
            // to twelve.
            QCOMPARE(count(c.loginBytes(), Esc), 12);
            return;
        }
        // Checked without a wait: answering No must bring the connection back to idle within the
        // call itself.
        QCOMPARE(idle.size(), 1);
        QCOMPARE(c.link.state(), LinkState::Idle);
        QVERIFY(!c.link.attemptInProgress());
        QVERIFY(!c.transport.portOpen());
        QVERIFY(c.connection.startAllowed());
    }

    void runForeverWaitsAndTriesAgainWithoutAsking()
    {
        ConnectionOnMemory c;
        c.silentProbes = -1;
        c.options.setRunForever(true);
        QSignalSpy waiting(&c.connection, &RadioConnection::waitingToRetry);
        c.connection.startConnection();
        QVERIFY(waiting.wait(LoginTimeoutMs));
        QCOMPARE(c.link.state(), LinkState::Connecting);
        waitUntil([&] { return count(c.loginBytes(), "TEST") == 2; }, LoginTimeoutMs);
        QCOMPARE(count(c.loginBytes(), "TEST"), 2);
        QCOMPARE(c.asked.size(), 0);
    }

    // A radio that floods the line while the login waits: what arrives is
    // read at once and only the newest bytes are kept, so the answer is
    // judged by them.
    void floodDuringTheLoginKeepsOnlyTheNewest()
    {
        ConnectionOnMemory c;
        c.silentProbes = -1;
        qsizetype mostWaiting = 0;
        QTimer flood;
        connect(&flood, &QTimer::timeout, &flood, [&] {
            mostWaiting = std::max<qsizetype>(mostWaiting, c.transport.pendingBytes());
            c.transport.radioSends(QByteArray(64 * 1024, 'n'));
        });
        c.transport.onWrite = [&](const QByteArray &bytes) {
            if (bytes == Esc)
                c.transport.radioSends("SETUP>");
            if (bytes == "\r\n")
                flood.start(0);
        };
        c.connection.startConnection();
        QVERIFY(c.loggedIn.wait(LoginTimeoutMs));
        flood.stop();
        QVERIFY2(mostWaiting <= 64 * 1024, qPrintable(QString::number(mostWaiting)));
        // "SETUP>" came before the flood, which pushed it out.
        QVERIFY(c.loginBytes().endsWith("SETUP\rPASS RJ36\r"));
    }

    void portThatRefusesToOpenIsReportedOncePerOutage()
    {
        ConnectionOnMemory c;
        c.transport.refusal = QStringLiteral("memory1: Permission denied.");
        c.connection.startConnection();
        // No wait is needed, because a refused open is reported before startConnection returns.
        QCOMPARE(c.failed.size(), 1);
        QCOMPARE(c.failed.first().at(0).toString(), QStringLiteral("memory1: Permission denied."));
        // The second argument is true for the first report of an outage and false for a repeat;
        // the signal itself is sent both times.
        QCOMPARE(c.failed.first().at(1).toBool(), true);
        c.connection.startConnection();
        QCOMPARE(c.failed.size(), 2);
        QCOMPARE(c.failed.last().at(1).toBool(), false);
        // "Start" pressed by the user tells again.
        c.connection.startConnectionByUser();
        QCOMPARE(c.failed.last().at(1).toBool(), true);
        QCOMPARE(c.link.state(), LinkState::Idle);
        QVERIFY(!c.link.attemptInProgress());
    }

    // A profile's password that would reach the radio as commands of its
    // own: not a byte of the login goes out, no other password stands in,
    // and "Run Forever" tries again with the profile as it then is.
    void profilePasswordThatTalksToTheRadioIsNeverSent_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::newRow("escape and carriage return") << QByteArray("RJ36\x1bSETUP\rXYZ");
        QTest::newRow("tab") << QByteArray("Secret\t42");
        QTest::newRow("delete") << QByteArray("RJ36\x7f");
    }
    void profilePasswordThatTalksToTheRadioIsNeverSent()
    {
        QFETCH(QByteArray, password);
        ConnectionOnMemory c;
        const auto writeProfile = [&](const QByteArray &value) {
            QFile file(c.profile.path());
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                   && file.write("[Program]\nRadioPassword=" + value + '\n') > 0;
        };
        QVERIFY(writeProfile(password));
        QSignalSpy refused(&c.connection, &RadioConnection::passwordRefused);
        c.connection.startConnection();
        QCOMPARE(refused.size(), 1);
        const QString reason = refused.first().at(0).toString();
        QVERIFY2(reason.contains(QStringLiteral("RadioPassword")), qPrintable(reason));
        QVERIFY(reason.contains(c.profile.path()));
        QCOMPARE(refused.first().at(1).toBool(), true);
        QCOMPARE(c.connection.passwordProblem(), reason);
        QCOMPARE(c.loginBytes(), QByteArray());
        QCOMPARE(c.link.state(), LinkState::Idle);
        QVERIFY(!c.link.attemptInProgress());
        QVERIFY(c.connection.startAllowed());
        // Said once an outage, and again when the user presses "Start".
        c.connection.startConnection();
        QCOMPARE(refused.last().at(1).toBool(), false);
        c.connection.startConnectionByUser();
        QCOMPARE(refused.last().at(1).toBool(), true);

        c.options.setRunForever(true);
        c.connection.startConnection();
        QVERIFY(waitUntil([&] { return refused.size() >= 5; }, LoginTimeoutMs));
        QCOMPARE(c.loginBytes(), QByteArray());
        QVERIFY(!refused.last().at(1).toBool());
        QVERIFY(writeProfile("Mended-1"));
        QVERIFY(c.loggedIn.wait(LoginTimeoutMs));
        QVERIFY(c.loginBytes().endsWith("PASS Mended-1\r"));
        QCOMPARE(count(c.loginBytes(), "PASS"), 1);
    }

    void deviceLostDuringTheLoginEndsIt()
    {
        ConnectionOnMemory c;
        c.silentProbes = -1;
        c.transport.onWrite = [&](const QByteArray &bytes) {
            // The unplugging is put off to the event loop, so that the device vanishes after the
            // write has returned and not in the middle of it.
            if (bytes == "\r\n")
                QTimer::singleShot(0, &c.transport, [&] { c.transport.unplug(QStringLiteral("gone")); });
        };
        c.connection.startConnection();
        QVERIFY(c.failed.wait(LoginTimeoutMs));
        QCOMPARE(c.failed.first().at(0).toString(), QStringLiteral("gone"));
        QCOMPARE(c.link.state(), LinkState::Idle);
        QVERIFY(!c.link.attemptInProgress());
        // No step of the abandoned login comes later.
        QTest::qWait(c.time.scaled(2000));
        // The one probe is the write that set off the unplugging; a step still pending would have
        // added another.
        QCOMPARE(count(c.loginBytes(), "\r\n"), 1);
    }
};

QTEST_GUILESS_MAIN(RadioConnectionTest)
#include "RadioConnectionTest.moc"
