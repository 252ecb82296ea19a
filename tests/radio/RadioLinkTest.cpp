/*
 * Runs the real main window against simulated radios and checks the serial link from start-up to
 * shutdown. Most tests build a RadioWindow, which starts a radio process, writes a profile naming
 * it as port 1 and loads the window. They then press buttons by object name, let the event loop
 * run, and compare the bytes the radio logged with the window's link state, timers and recorded
 * message boxes. Loading already probes the ports, so a radio's log begins with "TEST" before
 * anything is clicked. Answers to questions have to be queued in the message recorder before the
 * click that leads to them.
 */
#include "RadioSimProcess.h"
#include "StandardErrorCapture.h"
#include "TestWindow.h"
#include "WaitUntil.h"
#include "platform/LoopLevelProbe.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Marks one wake-up of the login. Counting it in the radio's log tells how far a login got: a
// radio that never answers is sent six, so two failed attempts leave twelve.
const QByteArray Esc("\x1b");
const QString FailedToConnect = QStringLiteral("Failed to connect");
// A whole login against a silent radio is about 14 s of the program's time.
constexpr int LoginTimeoutMs = 30000;

// A profile that puts the given devices behind ports 1-10; every other port
// names a device that does not exist, so no real adapter is ever probed.
QByteArray profileWithDevices(const QString &missingDir, const QMap<int, QString> &devices,
                              const QByteArray &extra = {})
{
    QByteArray text = "[SerialDevices]\n";
    // A port missing from the map falls back to a path of its own. With only port 1 given, the
    // section reads Com1=<device>, Com2=<missingDir>/absent2 and so on to
    // Com10=<missingDir>/absent10.
    for (int port = 1; port <= 10; ++port)
        text += "Com" + QByteArray::number(port) + '='
                + devices.value(port, missingDir + QStringLiteral("/absent%1").arg(port)).toUtf8() + '\n';
    // The extra text lands straight after the device list, so it must open with its own section
    // header. Without one its keys would be read as part of [SerialDevices].
    return text + extra;
}

// The real window whose port 1 is a simulated radio.
struct RadioWindow {
    // The order of these members matters, since they are destroyed in reverse: the window goes
    // first, then the radio it talks to, then the directory that holds the link.
    QTemporaryDir linkDir;
    RadioSimProcess radio;
    std::unique_ptr<TestWindow> t;

    // Leaves t null when the radio does not start. A constructor cannot fail the test for its
    // caller, so each test checks r.t before it touches the window, and window() and button() may
    // be used only after that check.
    explicit RadioWindow(const QStringList &radioOptions, const QByteArray &extra = "[Program]\nPort=1\n",
                         double timeScale = 0.05)
    {
        // The window knows the radio by a link of its own, which goes with
        // the radio: a pseudo-terminal number freed by it may soon belong to
        // another test's radio.
        if (!radio.start(radioOptions + QStringList{QStringLiteral("--link"), linkPath()}))
            return;
        t = std::make_unique<TestWindow>(
            profileWithDevices(QDir::tempPath() + QStringLiteral("/spectrumscope-absent"), {{1, linkPath()}},
                               extra),
            TwipsLayout(15, 15), timeScale);
        // Loading comes last because it probes the devices of the profile: the link has to exist
        // and the radio has to be listening by then.
        t->window->load();
    }

    MainWindow &window() { return *t->window; }
    QPushButton *button(const char *name) { return t->find<QPushButton>(QLatin1String(name)); }
    QString linkPath() const { return linkDir.filePath(QStringLiteral("radio")); }
};

// Counts matches anywhere in the log, not only whole commands. "TESTTEST" gives 2 for "TEST": one
// probe from loading and one from the first connection attempt.
int count(const QByteArray &haystack, const QByteArray &needle)
{
    return static_cast<int>(haystack.count(needle));
}

}  // namespace

// Qt Test runs each private slot as one test, or once per row where a slot of the same name ending
// in _data fills a table. No window or radio is carried from one test to the next, as each builds
// its own.
class RadioLinkTest : public QObject {
    Q_OBJECT

private slots:
    void loginBytesAsTheRadioReceivesThem_data()
    {
        QTest::addColumn<QStringList>("radioOptions");
        QTest::addColumn<QByteArray>("expected");
        // The scan starts on the login; its first request follows it.
        QTest::newRow("fresh radio") << QStringList{QStringLiteral("--silent-after"), QStringLiteral("0")}
                                     << QByteArray("TESTTEST\x1b\r\nSETUP\rPASS RJ36\rRX 902.2\rRSSI!\r");
        // A radio that is in setup mode already is not sent "SETUP": the password follows the
        // first wake-up directly. That is the only difference between the two expected logs.
        QTest::newRow("already in setup mode")
            << QStringList{QStringLiteral("--already-setup"), QStringLiteral("--silent-after"),
                           QStringLiteral("0")}
            << QByteArray("TESTTEST\x1b\r\nPASS RJ36\rRX 902.2\rRSSI!\r");
    }

    void loginBytesAsTheRadioReceivesThem()
    {
        QFETCH(QStringList, radioOptions);
        QFETCH(QByteArray, expected);
        RadioWindow r(radioOptions);
        QVERIFY(r.t);
        // The spy has to exist before the click, and the login must go on after click() returns:
        // wait() counts only signals that arrive while it is waiting.
        QSignalSpy loggedIn(&r.window().engine(), &ScanEngine::loggedIn);
        r.button("cmdConnect")->click();

        QVERIFY(loggedIn.wait(LoginTimeoutMs));
        QCOMPARE(r.window().linkStatus().state(), LinkState::Running);
        QVERIFY(!r.window().linkStatus().attemptInProgress());
        // The login's signal comes before the first request has reached the radio, so the exact
        // comparison below has to wait for the last command. The radio is silent from then on,
        // which keeps a second request out of the log.
        QVERIFY(r.radio.waitForReceived("RSSI!\r"));
        QCOMPARE(r.radio.receivedBytes(), expected);
        QCOMPARE(r.t->find<QLineEdit>("txtRestoredScan")->text(), QStringLiteral("Active Scan"));
        QVERIFY(r.window().scanStatus().active());
        QCOMPARE(r.t->find<QLineEdit>("txtTerm")->text(), QStringLiteral("Connecting"));
        QVERIFY(r.button("cmdSetup")->isEnabled());
        QVERIFY(!r.button("cmdConnect")->isEnabled());
        QVERIFY(r.window().engine().portState().open);
        QCOMPARE(r.t->messages.shown.size(), 0);
    }

    void passwordComesFromTheProfile()
    {
        // The simulated radio and the profile are given the same password, which has a space in
        // it, so the test also shows that the space survives the way from profile to radio.
        RadioWindow r({QStringLiteral("--password"), QStringLiteral("Zx 9")},
                      "[Program]\nPort=1\nRadioPassword=Zx 9\n");
        QVERIFY(r.t);
        r.button("cmdConnect")->click();
        QVERIFY(r.radio.waitForReceived("PASS Zx 9\r"));
        r.window().unload();
        // The starting profile has no such section, so finding it proves that unload() wrote the
        // file. The password must then be there once, neither lost nor doubled, and must not show
        // in the terminal line.
        QVERIFY(r.t->profileBytes().contains("[DefaultSettings]"));
        QCOMPARE(count(r.t->profileBytes(), "Zx 9"), 1);
        QVERIFY(!r.t->find<QLineEdit>("txtTerm")->text().contains(QLatin1String("Zx")));
    }

    // A profile's password that would reach the radio as commands of its
    // own is refused in a box naming the key; no login goes out at all.
    void profilePasswordThatTalksToTheRadioIsRefused()
    {
        // The escape byte and the carriage return inside the password are what make it unsendable:
        // on the line, "\rXYZ" would end the PASS command and begin another one.
        RadioWindow r({}, "[Program]\nPort=1\nRadioPassword=RJ36\x1bSETUP\rXYZ\n");
        QVERIFY(r.t);
        r.t->messages.shown.clear();
        r.button("cmdConnect")->click();
        QCOMPARE(r.t->messages.shown.size(), 1);
        QCOMPARE(r.t->messages.shown.first().title, applicationTitle());
        QCOMPARE(r.t->messages.shown.first().text,
                 QStringLiteral("The radio password of the profile cannot be sent."));
        QVERIFY2(r.t->messages.shown.first().detail.contains(QStringLiteral("RadioPassword")),
                 qPrintable(r.t->messages.shown.first().detail));
        QCOMPARE(r.window().linkStatus().state(), LinkState::Idle);
        QVERIFY(r.button("cmdConnect")->isEnabled());
        // Nothing of a login follows, not even by the watchdog (a wait that
        // is meant to see nothing happen).
        QTest::qWait(r.window().time().scaled(12000));
        // Only the login's own bytes are ruled out. The log as a whole is not empty, since loading
        // the window has already written its probe.
        QVERIFY(!r.radio.receivedBytes().contains(Esc));
        QVERIFY(!r.radio.receivedBytes().contains("PASS"));
    }

    // The login cannot tell whether the radio took the password. A radio
    // that answers the login and then not a byte is said to point at it,
    // once however often the watchdog starts the scan again, on standard
    // error and in the count's tooltip; bytes that are no reading are not.
    void silenceAfterTheLoginPointsAtThePassword_data()
    {
        QTest::addColumn<QStringList>("radioOptions");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("pointsAtThePassword");
        // Without "Run Forever" the connection watchdog, which no reply
        // stops, starts the scans again; bytes stop it, and "Run Forever"
        // reconnects.
        QTest::newRow("a radio with another password")
            << QStringList{"--password", "Other-7"} << QByteArray() << true;
        // Here bytes do arrive after the login, but none make a reading. That separates a radio
        // that is talking badly from one that says nothing, and only the latter may be blamed on
        // the password.
        QTest::newRow("every reply cut short")
            << QStringList{"--garble-every", "1", "--garble-kind", "truncate"}
            << QByteArray("[DefaultSettings]\nForever=1\n") << false;
    }
    void silenceAfterTheLoginPointsAtThePassword()
    {
        QFETCH(QStringList, radioOptions);
        QFETCH(QByteArray, settings);
        QFETCH(bool, pointsAtThePassword);
        const QString line = QStringLiteral("the radio answered the login but not the first reading: check "
                                            "RadioPassword");
        RadioWindow r(radioOptions, "[Program]\nPort=1\n" + settings);
        QVERIFY(r.t);
        QTemporaryDir dir;
        const QString errors = dir.filePath(QStringLiteral("stderr"));
        {
            // The inner block ends the capture before the file is opened below, so the file is
            // read only after standard error has been given back.
            const StandardErrorCapture capture(errors);
            r.button("cmdConnect")->click();
            // Three scans ended by the reply watchdog, and a fourth login.
            waitUntil([&] { return count(r.radio.receivedBytes(), "PASS RJ36\r") >= 4; }, LoginTimeoutMs);
        }
        QCOMPARE(count(r.radio.receivedBytes(), "PASS RJ36\r"), 4);
        QFile said(errors);
        QVERIFY(said.open(QIODevice::ReadOnly));
        // The needle holds the program's prefix and the line end, so only the complete line
        // counts. Three scans have ended in silence by now, and the expected count is still 1.
        QCOMPARE(count(said.readAll(), "spectrumscope: " + line.toUtf8() + '\n'),
                 pointsAtThePassword ? 1 : 0);
        QCOMPARE(r.t->find<QLabel>("lblCount")->toolTip(), pointsAtThePassword ? line : QString());
    }

    void radioThatNeverAnswersIsProbedTwentyFourTimesThenAsked()
    {
        RadioWindow r({QStringLiteral("--mute")});
        QVERIFY(r.t);
        r.t->messages.answers = {MessageAnswer::No};
        QSignalSpy asked(&r.window().engine(), &ScanEngine::retryQuestionAsked);
        r.button("cmdConnect")->click();

        QVERIFY(asked.wait(LoginTimeoutMs));
        const QByteArray received = r.radio.receivedBytes();
        // With no answer the login runs to its full length: 6 wake-ups and 24 line ends, which is
        // four line ends for each wake-up. "SETUP" and "PASS" must be absent because they are sent
        // only once the radio has answered.
        QCOMPARE(count(received, Esc), 6);
        QCOMPARE(count(received, "\r\n"), 24);
        QVERIFY(!received.contains("SETUP"));
        QVERIFY(!received.contains("PASS"));
        QCOMPARE(r.t->messages.countWithTitle(FailedToConnect), 1);
        QCOMPARE(r.t->messages.shown.last().text,
                 QStringLiteral(
                     "Connect Failed.\r\n\r\nBe sure there is a Carrylink radio attached to Com 1.\r\n\r\n"
                     "If there is, make sure it is powered up.\r\n\r\nTry Again ?\r\n"));
        QCOMPARE(r.t->find<QLineEdit>("txtTerm")->text(), QStringLiteral("Connecting........"));

        // "No" leaves everything idle, so the window may close.
        r.t->messages.settle();
        // The question is asked while the attempt is still being wound up, so the idle state is
        // checked only after settle() has let the answer take effect.
        QCOMPARE(r.window().linkStatus().state(), LinkState::Idle);
        QVERIFY(!r.window().engine().portState().open);
        QVERIFY(r.button("cmdConnect")->isEnabled());
        QVERIFY(!r.t->find<QTimer>("tmrConnect")->isActive());
        QVERIFY(r.t->find<QLineEdit>("txtRestoredScan")->isHidden());
        QVERIFY(r.window().close());
    }

    void yesTriesAgainFromTheEventLoop()
    {
        RadioWindow r({QStringLiteral("--mute")}, "[Program]\nPort=1\n", 0.005);
        QVERIFY(r.t);
        // Five times "Yes" and then "No" makes six attempts, each ending in a question. At six
        // wake-ups an attempt, the radio's log must hold 6 x 6 = 36 of them.
        r.t->messages.answers = QList<MessageAnswer>(5, MessageAnswer::Yes) << MessageAnswer::No;
        r.button("cmdConnect")->click();
        // The result of the wait is dropped on purpose: the comparison after it fails on a timeout
        // too, and then prints the count that was reached.
        waitUntil([&] { return r.t->messages.countWithTitle(FailedToConnect) == 6; }, 30000);
        QCOMPARE(r.t->messages.countWithTitle(FailedToConnect), 6);
        r.t->messages.settle();
        QCOMPARE(r.window().linkStatus().state(), LinkState::Idle);
        QCOMPARE(count(r.radio.receivedBytes(), Esc), 36);
        // A retry started from inside the handling of the previous question would nest one event
        // loop in another, deeper with each "Yes". A depth of at most 1 after six attempts shows
        // that every retry began from the outer loop.
        QVERIFY(LoopLevelProbe::deepest() <= 1);
    }

    void runForeverRetriesWithBoundedDepth()
    {
        // The very small time scale is what lets twenty complete logins, each with all its waits,
        // fit into the limit below.
        RadioWindow r({QStringLiteral("--mute")}, "[Program]\nPort=1\n[DefaultSettings]\nForever=1\n", 0.002);
        QVERIFY(r.t);
        r.button("cmdConnect")->click();
        waitUntil(
            [&] {
                return r.t->find<QLineEdit>("txtRestoredScan")->text()
                       == QStringLiteral("Connect Failed - Waiting.....");
            },
            LoginTimeoutMs);
        QCOMPARE(r.t->find<QLineEdit>("txtRestoredScan")->text(),
                 QStringLiteral("Connect Failed - Waiting....."));
        // 6 x 20 = 120 wake-ups mean that the twentieth attempt has sent its last one, though the
        // probe of a twenty-first may not have gone out yet.
        QVERIFY(waitUntil([&] { return count(r.radio.receivedBytes(), Esc) >= 6 * 20; }, 60000));

        QCOMPARE(r.t->messages.countWithTitle(FailedToConnect), 0);
        QCOMPARE(r.window().linkStatus().state(), LinkState::Connecting);
        QVERIFY(LoopLevelProbe::deepest() <= 1);
        // Every attempt begins with its port probe and sends exactly six
        // wake-ups: no watchdog tick ever started a second login.
        const QByteArray log = r.radio.receivedBytes();
        int complete = 0;
        // The search starts at offset 4 to pass over the probe made by loading, which belongs to
        // no attempt. Each piece then runs from one probe to the next. The last piece has no probe
        // after it and may be unfinished, so the loop leaves it out.
        for (qsizetype start = log.indexOf("TEST", 4), next = 0; start >= 0; start = next) {
            next = log.indexOf("TEST", start + 4);
            if (next < 0)
                break;
            QCOMPARE(count(log.mid(start, next - start), Esc), 6);
            ++complete;
        }
        // Twenty attempts have begun at least, and the last one is not counted, which leaves 19.
        // Without this check an empty log would pass the loop unnoticed.
        QVERIFY(complete >= 19);
    }

    void watchdogDuringALoginWaitsForIt()
    {
        // The watchdog ticks many times while a login to a silent radio waits.
        RadioWindow r({QStringLiteral("--mute")});
        QVERIFY(r.t);
        // Stays at -1 unless the watchdog ticks, which tells "never fired" apart from "fired and
        // saw no probe".
        int probesWhenAsked = -1;
        r.t->messages.answers = {MessageAnswer::No};
        auto *watchdog = r.t->find<QTimer>("tmrConnect");
        watchdog->setInterval(r.window().time().scaled(1000));
        // This timer is never started. It serves as the context object of the connection, and
        // being declared after the window it is destroyed first, so the lambda cannot run on
        // variables that are gone.
        QTimer spy;
        connect(watchdog, &QTimer::timeout, &spy,
                [&] { probesWhenAsked = count(r.radio.receivedBytes(), "TEST"); });
        QSignalSpy asked(&r.window().engine(), &ScanEngine::retryQuestionAsked);
        r.button("cmdConnect")->click();
        QVERIFY(asked.wait(LoginTimeoutMs));
        QVERIFY2(probesWhenAsked >= 0, "the watchdog did not fire during the login");
        // One probe is from loading and one from the single attempt. A third would mean that a
        // watchdog tick had started a login on top of the running one.
        QCOMPARE(count(r.radio.receivedBytes(), "TEST"), 2);
        QCOMPARE(count(r.radio.receivedBytes(), Esc), 6);
    }

    void watchdogConnectsByItselfWithRunForever()
    {
        RadioWindow r({}, "[Program]\nPort=1\n[DefaultSettings]\nForever=1\n", 0.01);
        QVERIFY(r.t);
        // No button is pressed in this test: with "Run Forever" in the profile, loading alone must
        // have started the timer that makes the connection.
        QVERIFY(r.t->find<QTimer>("tmrConnect")->isActive());
        waitUntil([&] { return r.window().linkStatus().state() == LinkState::Running; }, 20000);
        QCOMPARE(r.window().linkStatus().state(), LinkState::Running);
        // The first request is written after the link runs; radio-sim logs it when it reads it.
        QVERIFY(waitUntil(
            [&] { return r.radio.receivedBytes().contains("\x1b\r\nSETUP\rPASS RJ36\rRX 902.2\rRSSI!\r"); }));
    }

    void lineFormatIsSetBeforeThePortOpens()
    {
        RadioWindow r({}, "[Program]\nPort=1\nSpeed=2\n");
        QVERIFY(r.t);
        QCOMPARE(r.t->find<QScrollBar>("scrlSpeed")->value(), 2);
        r.button("cmdConnect")->click();
        // Read directly after the click, with no wait between, so the stored speed 2 must already
        // have become 38400 baud when the port is opened.
        QCOMPARE(r.window().engine().portState().lineFormat, QStringLiteral("38400,n,8,1"));
        QVERIFY(r.radio.waitForReceived("\x1b"));
        const QStringList trace = r.radio.traceLines();
        // The trace holds the escape byte written out as the four characters \x1b, hence the
        // doubled backslash. A trace line begins with the line speed, so the first match shows the
        // speed in force when the first wake-up reached the radio.
        const auto first = std::find_if(trace.begin(), trace.end(), [](const QString &line) {
            return line.contains(QLatin1String("\\x1b"));
        });
        QVERIFY(first != trace.end());
        QVERIFY2(first->startsWith(QLatin1String("38400 ")), qPrintable(*first));
    }

    void firstStartReportsThePort()
    {
        // The profile has no [Program] section, so there is no stored port. It is treated as port
        // 0, which is the number the message names.
        TestWindow t(profileWithDevices(QDir::tempPath() + QStringLiteral("/spectrumscope-absent"), {}));
        t.window->load();
        QCOMPARE(t.messages.countWithTitle(QStringLiteral("Serial Port Error")), 1);
        QCOMPARE(t.messages.shown.first().text,
                 QStringLiteral("The Com Port number that was saved from the previous\r\nsession (Com 0) is "
                                "no longer valid."));
        QCOMPARE(t.find<QLabel>("lblCurrentComPort")->text(), QStringLiteral("Com ?"));
        QCOMPARE(t.window->linkStatus().comPortNumber(), 0);
        QVERIFY(!t.find<QTimer>("tmrConnect")->isActive());
    }

    void storedPortIsRestored_data()
    {
        // The rows keep two outcomes apart. A stored value that is too high or no number gives
        // "Com ?" and a message box. A stored 2 with no device, or a stored 7 even with one, gives
        // "COM 0" without a message.
        QTest::addColumn<int>("simPort");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("caption");
        QTest::newRow("port 3 present") << 3 << QByteArray("3") << 3 << "Current Port: COM 3";
        QTest::newRow("port 7 present") << 7 << QByteArray("7") << 0 << "Current Port: COM 0";
        QTest::newRow("port 2 absent") << 3 << QByteArray("2") << 0 << "Current Port: COM 0";
        QTest::newRow("15 is too high") << 3 << QByteArray("15") << 0 << "Com ?";
        QTest::newRow("not a number") << 3 << QByteArray("three") << 0 << "Com ?";
    }

    void storedPortIsRestored()
    {
        QFETCH(int, simPort);
        QFETCH(QByteArray, stored);
        QFETCH(int, selected);
        QFETCH(QString, caption);
        RadioSimProcess radio;
        QVERIFY(radio.start());
        TestWindow t(profileWithDevices(QDir::tempPath() + QStringLiteral("/spectrumscope-absent"),
                                        {{simPort, radio.devicePath()}}, "[Program]\nPort=" + stored + "\n"));
        t.window->load();
        const MainForm &f = t.window->form();
        QCOMPARE(t.window->linkStatus().comPortNumber(), selected);
        QCOMPARE(t.find<QLabel>("lblCurrentComPort")->text(), caption);
        // Being enabled follows the device that is present, being ticked follows the selection.
        // With port 7 present and 0 selected, entry 7 is enabled and no entry is ticked, as n
        // never equals 0.
        for (int n = 1; n <= 10; ++n) {
            QCOMPARE(f.ports.portEntries[n - 1]->isEnabled(), n == simPort);
            QCOMPARE(f.ports.portEntries[n - 1]->isChecked(), n == selected);
        }
        QCOMPARE(t.messages.countWithTitle(QStringLiteral("Serial Port Error")), caption == "Com ?" ? 1 : 0);
        // The radio was probed by loading whether or not its port was the stored one: in the row
        // that stores 2, the radio sits on port 3.
        QVERIFY(radio.receivedBytes().startsWith("TEST"));
    }

    void storedSpeedIsRestored_data()
    {
        // Speeds 1 and 3 are kept as stored, while 0, 5 and a missing key all end at 4. The
        // profile names no existing device, so the speed is restored without a working port.
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<int>("speed");
        QTest::newRow("0") << QByteArray("Speed=0\n") << 4;
        QTest::newRow("5") << QByteArray("Speed=5\n") << 4;
        QTest::newRow("missing") << QByteArray() << 4;
        QTest::newRow("1") << QByteArray("Speed=1\n") << 1;
        QTest::newRow("3") << QByteArray("Speed=3\n") << 3;
    }

    void storedSpeedIsRestored()
    {
        QFETCH(QByteArray, program);
        QFETCH(int, speed);
        TestWindow t(profileWithDevices(QDir::tempPath(), {}, "[Program]\nPort=1\n" + program));
        t.window->load();
        QCOMPARE(t.find<QScrollBar>("scrlSpeed")->value(), speed);
    }

    void menuPortWhoseProbeFailsKeepsTheSelection()
    {
        RadioSimProcess first;
        RadioSimProcess second;
        QVERIFY(first.start());
        QVERIFY(second.start());
        TestWindow t(profileWithDevices(QDir::tempPath(), {{1, first.devicePath()}, {2, second.devicePath()}},
                                        "[Program]\nPort=1\n"));
        t.window->load();
        const MainForm &f = t.window->form();
        QVERIFY(f.ports.portEntries[1]->isEnabled());

        // The radio goes away only after loading, so its menu entry is still enabled and the
        // choice is turned down by the new probe alone.
        second.stop();
        f.ports.portEntries[1]->trigger();
        QCOMPARE(t.window->linkStatus().comPortNumber(), 1);
        QVERIFY(f.ports.portEntries[0]->isChecked());
        QVERIFY(!f.ports.portEntries[1]->isChecked());
        QCOMPARE(t.messages.shown.size(), 0);

        // A port that answers the probe is taken.
        f.ports.portEntries[0]->trigger();
        // Choosing the port that is already selected must leave its tick in place, although
        // triggering a checkable action can flip it.
        QVERIFY(f.ports.portEntries[0]->isChecked());
        QCOMPARE(t.find<QLabel>("lblCurrentComPort")->text(), QStringLiteral("Current Port: COM 1"));
        // The list counts from 0, so entry 4 is port 5, which has no device in this profile.
        f.ports.portEntries[4]->trigger();
        QVERIFY(!f.ports.portEntries[4]->isChecked());
        QCOMPARE(t.window->linkStatus().comPortNumber(), 1);
    }

    void portThatVanishesDuringLoginTakesTheErrorPath()
    {
        RadioWindow r({QStringLiteral("--mute")});
        QVERIFY(r.t);
        // Unplugged once the first wake-up has gone out.
        QTimer unplug;
        // The timer polls the radio's log from the event loop while the login waits, so the radio
        // is stopped in the middle of the attempt. It stops itself first, so that the radio is
        // stopped only once.
        connect(&unplug, &QTimer::timeout, &unplug, [&] {
            if (r.radio.receivedBytes().contains(Esc)) {
                unplug.stop();
                r.radio.stop();
            }
        });
        unplug.start(1);
        r.button("cmdConnect")->click();
        waitUntil([&] { return r.t->messages.countWithTitle(applicationTitle()) == 1; }, LoginTimeoutMs);
        QCOMPARE(r.t->messages.countWithTitle(applicationTitle()), 1);
        QVERIFY(r.t->messages.shown.last().text.startsWith(
            QStringLiteral("A serial port that was detected at program starup failed\r\n")));
        QVERIFY2(r.t->messages.shown.last().detail.contains(QStringLiteral("unplugged")),
                 qPrintable(r.t->messages.shown.last().detail));
        QVERIFY(!r.window().engine().portState().open);
        QCOMPARE(r.window().linkStatus().state(), LinkState::Idle);
        QVERIFY(r.button("cmdConnect")->isEnabled());
        QVERIFY(!r.t->find<QAction>("mnuCom1")->isChecked());
        // Without "Run Forever" nothing tries again until "Start".
        QVERIFY(!r.t->find<QTimer>("tmrConnect")->isActive());
        QVERIFY(r.window().close());
    }

    void shutdownDuringALoginEndsItQuietly()
    {
        RadioWindow r({QStringLiteral("--mute")});
        QVERIFY(r.t);
        QTimer shutdown;
        connect(&shutdown, &QTimer::timeout, &shutdown, [&] {
            if (r.radio.receivedBytes().contains(Esc)) {
                shutdown.stop();
                // unload() is called here from a timer event while the login is still waiting for
                // its answer, so the login has to notice the shutdown when it goes on.
                r.window().unload();
            }
        });
        shutdown.start(1);
        r.button("cmdConnect")->click();
        QVERIFY(waitUntil([&] { return r.window().hasShutDown(); }, LoginTimeoutMs));
        QCOMPARE(r.t->messages.shown.size(), 0);
        QVERIFY(!r.window().engine().portState().open);
        QVERIFY(!r.t->find<QTimer>("tmrConnect")->isActive());
        // One wake-up instead of the usual six proves that the login was broken off where it stood
        // and did not run on after the shutdown.
        QCOMPARE(count(r.radio.receivedBytes(), Esc), 1);
        QVERIFY(r.t->profileBytes().contains("[DefaultSettings]"));
    }

    void startWithoutAWorkingPortReportsIt()
    {
        TestWindow t(profileWithDevices(QDir::tempPath(), {}));
        t.window->load();
        // Loading a profile without a stored port has reported that already. Clearing the list
        // makes first() below the message of the click.
        t.messages.shown.clear();
        t.find<QPushButton>("cmdConnect")->click();
        QCOMPARE(t.messages.countWithTitle(applicationTitle()), 1);
        QCOMPARE(t.messages.shown.first().text,
                 QStringLiteral("A serial port that was detected at program starup failed\r\n"
                                "to initialze properly. The port will be removed from the\r\n"
                                "selection box.\r\n\r\nPlease select another port."));
        // Below the fixed text: why, and what to do.
        QVERIFY(t.messages.shown.first().detail.startsWith(QStringLiteral("No serial port is chosen")));
        QCOMPARE(t.window->linkStatus().state(), LinkState::Idle);
        QVERIFY(!t.find<QTimer>("tmrConnect")->isActive());
        QVERIFY(t.find<QPushButton>("cmdConnect")->isEnabled());
    }

    // An adapter unplugged while the link waits, is linked, or after "Yes":
    // one message, the link back at idle, the window free to close, and
    // only "Run Forever" trying again, silently.
    void unpluggedAdapterWindsTheLinkBack_data()
    {
        QTest::addColumn<QStringList>("radioOptions");
        QTest::addColumn<bool>("runForever");
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<bool>("untickForeverFirst");
        QTest::newRow("while linked") << QStringList() << false << false << false;
        QTest::newRow("while linked, Run Forever") << QStringList() << true << false << false;
        QTest::newRow("in a Run Forever wait")
            << QStringList{QStringLiteral("--mute")} << true << false << false;
        QTest::newRow("in a Run Forever wait, then unticked")
            << QStringList{QStringLiteral("--mute")} << true << false << true;
        QTest::newRow("after Yes") << QStringList{QStringLiteral("--mute")} << false << true << false;
    }
    void unpluggedAdapterWindsTheLinkBack()
    {
        QFETCH(QStringList, radioOptions);
        QFETCH(bool, runForever);
        QFETCH(bool, answerYes);
        QFETCH(bool, untickForeverFirst);
        RadioWindow r(
            radioOptions,
            runForever ? "[Program]\nPort=1\n[DefaultSettings]\nForever=1\n" : "[Program]\nPort=1\n", 0.005);
        QVERIFY(r.t);
        if (answerYes)
            r.t->messages.answers = {MessageAnswer::Yes};
        r.button("cmdConnect")->click();
        // The attempt must be under way when click() returns, or the radio would be stopped under
        // an idle link and no port would be lost.
        QVERIFY(!r.window().linkStatus().isIdle());
        if (untickForeverFirst)
            r.t->find<QCheckBox>("chkRunForever")->setChecked(false);
        r.radio.stop();

        waitUntil([&] { return r.t->messages.countWithTitle(applicationTitle()) == 1; }, 20000);
        QCOMPARE(r.t->messages.countWithTitle(applicationTitle()), 1);
        waitUntil([&] { return r.window().linkStatus().state() == LinkState::Idle; });
        QCOMPARE(r.window().linkStatus().state(), LinkState::Idle);
        QVERIFY(!r.window().engine().portState().open);
        QVERIFY(r.button("cmdConnect")->isEnabled());
        QVERIFY(!r.t->find<QTimer>("tmrFlash")->isActive());
        QVERIFY(!r.window().scanStatus().active());
        // Nothing is left to wait for: the port and a recording may be chosen.
        QVERIFY(!r.window().linkStatus().attemptInProgress());
        // The watchdog goes on only in the two rows where "Run Forever" is set and stays ticked.
        // Unticking it during the attempt must count just as much as never having set it.
        QCOMPARE(r.t->find<QTimer>("tmrConnect")->isActive(), runForever && !untickForeverFirst);
        // Watchdog ticks meet the same dead port without a second message:
        // a bounded wait of two ticks and a half, for nothing must come.
        QTest::qWait(r.window().time().scaled(25000));
        QCOMPARE(r.t->messages.countWithTitle(applicationTitle()), 1);
        QVERIFY(r.window().close());
    }

    void serialPortMenuIsLockedWhileTheLinkIsUp()
    {
        RadioWindow r({});
        QVERIFY(r.t);
        r.button("cmdConnect")->click();
        waitUntil([&] { return r.window().linkStatus().state() == LinkState::Running; }, LoginTimeoutMs);
        QCOMPARE(r.window().linkStatus().state(), LinkState::Running);
        auto *settingsMenu = r.t->find<QMenu>("mnuSettings");
        // The menu is never opened on screen, so the signal is raised by hand. It is what brings
        // the menu's entries up to date, and the locked state can be read right after it.
        emit settingsMenu->aboutToShow();
        QVERIFY(!r.t->find<QMenu>("mnuSerialPort")->menuAction()->isEnabled());
        // Triggering the action directly gets past the locked submenu, so this also shows that
        // choosing the port in use leaves a running link alone.
        r.t->find<QAction>("mnuCom1")->trigger();
        QVERIFY(r.window().engine().portState().open);
        QCOMPARE(r.window().linkStatus().state(), LinkState::Running);
        QCOMPARE(r.t->messages.shown.size(), 0);
    }

    void terminalSendsOnlyWhileThePortIsOpen()
    {
        // The radio answers no reading, so nothing but the first request
        // comes between the keys.
        RadioWindow r(
            {QStringLiteral("--already-setup"), QStringLiteral("--silent-after"), QStringLiteral("0")});
        QVERIFY(r.t);
        auto *keyboard = r.t->find<QLineEdit>("txtTerm2");
        QTest::keyClicks(keyboard, QStringLiteral("ab"));
        // A click on a disabled button does nothing. Enabling it by force makes sure that the
        // closed port, and not the button, is what holds "SETUP" back.
        r.button("cmdSetup")->setEnabled(true);
        r.button("cmdSetup")->click();
        QCOMPARE(r.radio.receivedBytes(), QByteArray("TEST"));

        r.button("cmdConnect")->click();
        QVERIFY(r.radio.waitForReceived("RSSI!\r", LoginTimeoutMs));
        QVERIFY(r.window().engine().portState().open);
        QTest::keyClicks(keyboard, QStringLiteral("x"));
        QTest::keyClick(keyboard, Qt::Key_Return);
        QTest::keyClick(keyboard, Qt::Key_Backspace);
        QTest::keyClick(keyboard, Qt::Key_Escape);
        r.button("cmdSetup")->click();
        QVERIFY(r.radio.waitForReceived("SETUP\r\n"));
        // The keys must arrive in the order typed: x, Return as \r, Backspace as \b, Escape as
        // \x1b. The button ends its "SETUP" with \r\n where the login uses a bare \r, so the wait
        // above cannot take one for the other.
        QVERIFY(r.radio.receivedBytes().endsWith("PASS RJ36\rRX 902.2\rRSSI!\rx\r\b\x1bSETUP\r\n"));

        r.button("Command8")->click();
        QCOMPARE(r.t->find<QLineEdit>("txtTerm")->text(), QString());
    }

    void connectButtonArmsTheWatchdog()
    {
        TestWindow t(profileWithDevices(QDir::tempPath(), {}));
        t.window->load();
        QVERIFY(!t.find<QTimer>("tmrConnect")->isActive());
        // This is cmdConnect1, not the cmdConnect of the other tests. It starts the watchdog even
        // though the profile has no working port, and leaves the port set to report from the first
        // byte received.
        t.find<QPushButton>("cmdConnect1")->click();
        QVERIFY(t.find<QTimer>("tmrConnect")->isActive());
        QCOMPARE(t.window->engine().portState().receiveThreshold, 1);
    }
};

// The widgets need a full application object, which this macro creates before it runs the tests.
// The moc output is included below because the class with Q_OBJECT is defined in a source file and
// not in a header.
QTEST_MAIN(RadioLinkTest)
#include "RadioLinkTest.moc"
