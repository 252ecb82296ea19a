/*
 * Drives the splash screen inside the test process, both as the start-up window that runs a loader
 * and as the About box that runs none. SplashUnderTest joins a splash with a scaled clock, a spy
 * on its finished signal and a count of its timer ticks. A test calls load(), which runs the
 * loader before it returns, and then lets the ticks run out or closes the splash early. The main
 * measure is the finished count: one for a handover, and zero when the loader returned false or
 * the splash was abandoned. The last two tests connect that signal to a real main window.
 */
#include "RadioSimProcess.h"
#include "TestWindow.h"
#include "WaitUntil.h"

#include "app/SplashScreen.h"
#include "platform/ProgramTime.h"
#include "platform/ProgressBar.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVersionNumber>

namespace {

// Ticks that come as fast as the event loop turns, or at their real pace.
constexpr double FastTicks = 0.01;
// For tests that act on an open splash: at 20 ms a tick, the 41 ticks of a start-up leave roughly
// 0.8 s for the click or key to come first.
constexpr double RealTicks = 1.0;

// A splash with a count of its Timer1 ticks and a record of the values its
// bar was given.
struct SplashUnderTest {
    // The order of these members matters: the splash is constructed with the clock and the spy
    // with the splash, and they are destroyed in reverse.
    ProgramTime time;
    SplashScreen splash;
    QSignalSpy finished;
    int ticks = 0;
    int highestValue = 0;

    // Qt calls slots in the order they were connected, so a slot that the splash connected in its
    // own constructor has already run when the bar is read here. The lambda holds this, so the
    // object must stay where it was built.
    explicit SplashUnderTest(double scale)
        : time(scale), splash(time), finished(&splash, &SplashScreen::finished)
    {
        QObject::connect(timer(), &QTimer::timeout, &splash, [this] {
            ++ticks;
            highestValue = std::max(highestValue, bar()->value());
        });
    }

    // The children are found by object name, so these names are part of what the tests fix; a
    // renamed child would come back as a null pointer.
    QTimer *timer() const { return splash.findChild<QTimer *>(QStringLiteral("Timer1")); }
    ProgressBar *bar() const { return splash.findChild<ProgressBar *>(QStringLiteral("pBar1")); }
    QLabel *label(const QString &name) const { return splash.findChild<QLabel *>(name); }

    // load() takes the flag as a variable because it also changes it, as the About box test shows.
    // The loader returns true when the splash may hand over and false when it must close without
    // doing so.
    void startUp(const SplashScreen::WindowLoader &loader = [] { return true; })
    {
        bool aboutMode = false;
        splash.load(aboutMode, loader);
    }

    // A closed splash has not necessarily handed over: isClosed() also holds after abandon() or a
    // loader that returned false, so tests check the finished count as well.
    bool waitUntilClosed()
    {
        return waitUntil([this] { return splash.isClosed(); });
    }
};

// The point is in the label's own coordinates, as mouseClick() expects for the widget it is given.
void clickLabel(QLabel *label, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(label, button, Qt::NoModifier, label->rect().center());
}

// Com1 gets the given device, and Com2 to Com10 get distinct paths in the temporary directory,
// such as one ending in spectrumscope-absent2, so that no real serial device of the machine is
// named.
QByteArray profileWithRadioOnPort1(const QString &device)
{
    QByteArray text = "[SerialDevices]\n";
    for (int port = 1; port <= 10; ++port)
        text +=
            "Com" + QByteArray::number(port) + '='
            + (port == 1 ? device : QDir::tempPath() + QStringLiteral("/spectrumscope-absent%1").arg(port))
                  .toUtf8()
            + '\n';
    return text + "[Program]\nPort=1\n[DefaultSettings]\nForever=1\n";
}

}  // namespace

// Every test that needs a splash builds its own, so no tick or signal count carries over from one
// to the next.
class SplashScreenTest : public QObject {
    Q_OBJECT

private slots:
    void versionLine_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("line");

        QTest::newRow("4.0.1") << "4.0.1"
                               << "Version 4.0.1";
        QTest::newRow("two-digit parts") << "10.12.305"
                                         << "Version 10.12.305";
        QTest::newRow("revision missing") << "4.2"
                                          << "Version 4.2.0";
        // The line shows exactly three numbers: a missing one reads as 0, as in the row above, and
        // any after the third are dropped.
        QTest::newRow("fourth number left out") << "1.2.3.4"
                                                << "Version 1.2.3";
    }

    void versionLine()
    {
        QFETCH(QString, version);
        QFETCH(QString, line);
        QCOMPARE(splashVersionLine(QVersionNumber::fromString(version)), line);
    }

    // The bar keeps the value it was given and limits only what it shows: with a range of 1 to 40,
    // 161 is shown as 40 and 0 as 1. The splash needs this, as its last tick goes one past the
    // maximum.
    void progressBarTakesValuesOutsideItsRange_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("shown");

        QTest::newRow("inside") << 20 << 20;
        QTest::newRow("maximum") << 40 << 40;
        QTest::newRow("one past the maximum") << 41 << 40;
        QTest::newRow("About box's last") << 161 << 40;
        QTest::newRow("below the minimum") << 0 << 1;
    }

    void progressBarTakesValuesOutsideItsRange()
    {
        QFETCH(int, value);
        QFETCH(int, shown);
        ProgressBar bar;
        bar.setRange(1, 40);
        // QProgressBar would replace %p with the percentage; here the text must come back
        // unchanged.
        bar.setText(QStringLiteral(" LOADING %p%"));
        bar.setValue(value);
        QCOMPARE(bar.value(), value);
        QCOMPARE(bar.shownValue(), shown);
        QCOMPARE(bar.minimum(), 1);
        QCOMPARE(bar.maximum(), 40);
        QCOMPARE(bar.text(), QStringLiteral(" LOADING %p%"));
    }

    void designTexts_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");

        QTest::newRow("lblArdeno") << "lblArdeno"
                                   << "ARDENO";
        QTest::newRow("lblCorporation") << "lblCorporation"
                                        << "CORPORATION";
        QTest::newRow("lblProductName") << "lblProductName"
                                        << "Carrylink SS";
        QTest::newRow("lblCompanyProduct") << "lblCompanyProduct"
                                           << "Spectrum Analyzer";
        QTest::newRow("Date") << "Date"
                              << "10/30/09";
        // Built from the version the build defines, so a new version number needs no change to
        // this row.
        const QVersionNumber version = QVersionNumber::fromString(QStringLiteral(SPECTRUMSCOPE_VERSION));
        QTest::newRow("lblPlatform") << "lblPlatform"
                                     << QStringLiteral("Version %1.%2.%3")
                                            .arg(version.majorVersion())
                                            .arg(version.minorVersion())
                                            .arg(version.microVersion());
    }

    void designTexts()
    {
        QFETCH(QString, label);
        QFETCH(QString, text);
        SplashUnderTest s(RealTicks);
        s.startUp();
        QVERIFY(s.label(label));
        QCOMPARE(s.label(label)->text(), text);
        QCOMPARE(s.splash.objectName(), QStringLiteral("frmSplash"));
        QVERIFY(!s.splash.parentWidget());
        // The unscaled interval, which is why this test uses RealTicks.
        QCOMPARE(s.timer()->interval(), 20);
    }

    // The splash closes on the tick that passes endCount(), not on the one that reaches it: with
    // an end of 40 it takes 41 ticks, and the bar's value ends at 41 while it shows 40.
    void startUpRunsFortyOneTicks()
    {
        SplashUnderTest s(FastTicks);
        int loads = 0;
        s.startUp([&] {
            ++loads;
            return true;
        });
        QCOMPARE(loads, 1);
        QCOMPARE(s.splash.endCount(), 40);
        // isVisibleTo() asks whether the bar itself is hidden, whatever the state of the splash
        // around it.
        QVERIFY(s.bar()->isVisibleTo(&s.splash));
        QCOMPARE(s.bar()->minimum(), 1);
        QCOMPARE(s.bar()->maximum(), 40);
        QCOMPARE(s.bar()->text(), QStringLiteral(" LOADING"));

        QVERIFY(s.waitUntilClosed());
        QCOMPARE(s.ticks, 41);
        QCOMPARE(s.highestValue, 41);
        QCOMPARE(s.bar()->value(), 41);
        QCOMPARE(s.bar()->shownValue(), 40);
        QCOMPARE(s.finished.count(), 1);
        QVERIFY(!s.splash.isVisible());
        QVERIFY(!s.timer()->isActive());
    }

    // The same rule with a longer count: an end of 160 gives 161 ticks. The loader is passed in
    // only to prove that it is not called in this mode.
    void aboutBoxRunsOneHundredSixtyOneTicksWithoutLoading()
    {
        SplashUnderTest s(FastTicks);
        bool aboutMode = true;
        int loads = 0;
        s.splash.load(aboutMode, [&] {
            ++loads;
            return true;
        });
        // load() clears the caller's flag before it returns, while the About box is still open, so
        // a later load() with the same variable would be a start-up.
        QVERIFY(!aboutMode);
        QVERIFY(s.splash.isVisible());
        QVERIFY(!s.bar()->isVisibleTo(&s.splash));
        QCOMPARE(s.splash.endCount(), 160);

        QVERIFY(s.waitUntilClosed());
        QCOMPARE(loads, 0);
        QCOMPARE(s.ticks, 161);
        QCOMPARE(s.highestValue, 161);
        QCOMPARE(s.finished.count(), 1);
    }

    void loadsOnlyOnce()
    {
        SplashUnderTest s(RealTicks);
        int loads = 0;
        const auto loader = [&] {
            ++loads;
            return true;
        };
        s.startUp(loader);
        s.startUp(loader);
        QCOMPARE(loads, 1);
    }

    void clickOrKeyClosesAtOnce_data()
    {
        QTest::addColumn<QString>("label");

        for (const char *name :
             {"lblArdeno", "lblCorporation", "lblProductName", "lblCompanyProduct", "lblPlatform", "Date"})
            QTest::newRow(name) << name;
        // This row names no label, which makes the test send a key press instead of a click.
        QTest::newRow("key") << "";
    }

    void clickOrKeyClosesAtOnce()
    {
        QFETCH(QString, label);
        SplashUnderTest s(RealTicks);
        s.startUp();
        QCOMPARE(s.finished.count(), 0);
        if (label.isEmpty())
            QTest::keyClick(&s.splash, Qt::Key_Space);
        else
            clickLabel(s.label(label));
        // Checked without waiting: after the load an early close finishes within the click or key
        // event itself.
        QCOMPARE(s.finished.count(), 1);
        QVERIFY(!s.splash.isVisible());
        QVERIFY(!s.timer()->isActive());
        // Shows that the input closed the splash and not the end of its count.
        QVERIFY(s.splash.tickCounter() < 40);
    }

    void otherButtonsDoNotClose()
    {
        SplashUnderTest s(RealTicks);
        s.startUp();
        clickLabel(s.label(QStringLiteral("lblArdeno")), Qt::RightButton);
        clickLabel(s.label(QStringLiteral("Date")), Qt::MiddleButton);
        QCOMPARE(s.finished.count(), 0);
        QVERIFY(s.splash.isVisible());
    }

    // close() sends the same close event as the button in the window frame, and it counts as a
    // handover just like a click.
    void closingByTheFrameIsAnEarlyClose()
    {
        SplashUnderTest s(RealTicks);
        s.startUp();
        s.splash.close();
        QCOMPARE(s.finished.count(), 1);
        QVERIFY(!s.splash.isVisible());
    }

    // A message during the load runs its own event loop, in which the ticks
    // go on; the window is handed over only once the load has returned.
    void handsOverOnlyAfterTheLoadHasReturned()
    {
        SplashUnderTest s(FastTicks);
        bool seenDuringLoad = false;
        s.startUp([&] {
            const bool ticksRanOut = waitUntil([&] { return !s.timer()->isActive(); });
            // A handover must not come now: a bounded wait for it.
            QTest::qWait(20);
            // Kept in a variable because QVERIFY leaves the function with a plain return, which a
            // lambda returning bool cannot do. All three parts are needed: the ticks have run out,
            // yet the splash is still visible and has not finished.
            seenDuringLoad = ticksRanOut && s.splash.isVisible() && s.finished.count() == 0;
            return true;
        });
        // No further wait is needed: with the ticks already used up, the handover is done by the
        // time startUp() returns.
        QVERIFY(seenDuringLoad);
        QCOMPARE(s.ticks, 41);
        QCOMPARE(s.finished.count(), 1);
        QVERIFY(!s.splash.isVisible());
    }

    void earlyCloseDuringTheLoadWaitsForIt()
    {
        SplashUnderTest s(RealTicks);
        // Starts at -1 so that a loader that never ran is not mistaken for one that saw a count of
        // 0.
        qsizetype finishedDuringLoad = -1;
        s.startUp([&] {
            clickLabel(s.label(QStringLiteral("lblArdeno")));
            QTest::keyClick(&s.splash, Qt::Key_Escape);
            // The close must not finish now: a bounded wait for it.
            QTest::qWait(30);
            finishedDuringLoad = s.finished.count();
            return true;
        });
        QCOMPARE(finishedDuringLoad, 0);
        // The click and the key both asked for a close during the load, yet they lead to one
        // handover, made once the loader has returned.
        QCOMPARE(s.finished.count(), 1);
        QVERIFY(!s.splash.isVisible());
    }

    void restartForTheManifestClosesWithoutHandingOver()
    {
        SplashUnderTest s(FastTicks);
        s.startUp([] { return false; });
        QVERIFY(s.splash.isClosed());
        QVERIFY(!s.splash.isVisible());
        QVERIFY(!s.timer()->isActive());
        // Nothing may finish later: a bounded wait for it.
        QTest::qWait(30);
        QCOMPARE(s.finished.count(), 0);
        // hasFinished() tells the two endings apart: this splash is closed but never handed over.
        QVERIFY(!s.splash.hasFinished());
    }

    void terminationDuringTheLoadLeavesNoWindow()
    {
        SplashUnderTest s(FastTicks);
        s.startUp([&] {
            bool abandoned = false;
            // Posted to the event loop so that abandon() runs inside the loop the loader is
            // waiting in, as it would during a message. The loader still returns true, and the
            // abandoned splash must not hand over even so.
            QTimer::singleShot(0, &s.splash, [&] {
                s.splash.abandon();
                abandoned = true;
            });
            waitUntil([&] { return abandoned; });
            return true;
        });
        // Nothing may finish later: a bounded wait for it.
        QTest::qWait(30);
        QCOMPARE(s.finished.count(), 0);
        QVERIFY(s.splash.isClosed());
        QVERIFY(!s.splash.isVisible());
    }

    void terminationAfterTheLoadLeavesNoWindow()
    {
        SplashUnderTest s(RealTicks);
        s.startUp();
        s.splash.abandon();
        // This key would close a live splash and emit finished; after abandon() it must do
        // nothing.
        QTest::keyClick(&s.splash, Qt::Key_Space);
        QCOMPARE(s.finished.count(), 0);
        QVERIFY(!s.splash.isVisible());
        QVERIFY(!s.timer()->isActive());
    }

    // An abandoned splash stays closed: a later load() neither calls the loader nor shows the
    // window.
    void terminationBeforeTheLoadSkipsIt()
    {
        SplashUnderTest s(RealTicks);
        s.splash.abandon();
        int loads = 0;
        s.startUp([&] {
            ++loads;
            return true;
        });
        QCOMPARE(loads, 0);
        QVERIFY(!s.splash.isVisible());
        QCOMPARE(s.finished.count(), 0);
    }

    // The start-up as the program runs it: the real window is loaded behind
    // the splash and shown only when the splash hands over.
    void realWindowIsShownWhenTheSplashHandsOver()
    {
        TestWindow t;
        SplashUnderTest s(FastTicks);
        MainWindow &window = *t.window;
        connect(&s.splash, &SplashScreen::finished, &window, [&window] {
            window.show();
            window.setEnabled(true);
        });
        // Starts as true so that the check below also fails if the loader is never run.
        bool shownDuringLoad = true;
        s.startUp([&] {
            window.load();
            shownDuringLoad = window.isVisible();
            // A window that shut down during its load makes the loader return false, so the splash
            // closes without showing it.
            return !window.hasShutDown();
        });
        QVERIFY(!shownDuringLoad);
        QCOMPARE(t.messages.countWithTitle(QStringLiteral("Serial Port Error")), 1);
        QVERIFY(s.waitUntilClosed());
        QVERIFY(window.isVisible());
        QVERIFY(window.isEnabled());
    }

    // The About box is modeless: behind it the link connects by itself and
    // logs in while the main window takes no input.
    void aboutBoxLeavesTheLinkRunning()
    {
        RadioSimProcess radio;
        QVERIFY(radio.start());
        TestWindow t(profileWithRadioOnPort1(radio.devicePath()), TwipsLayout(15, 15), 0.02);
        MainWindow &window = *t.window;
        window.load();
        window.show();

        // Half pace makes the 161 ticks last about 1.6 s. The link has to be running before they
        // end, since the splash must still be visible when that is checked.
        SplashUnderTest s(0.5);
        connect(&s.splash, &SplashScreen::finished, &window, [&window] {
            window.show();
            window.setEnabled(true);
        });
        bool aboutMode = true;
        s.splash.load(aboutMode);
        // The test itself disables the window here; the slot connected above enables it again when
        // the About box finishes.
        window.setEnabled(false);

        // The result is not used because the comparison that follows reports the state actually
        // reached if the wait runs out.
        waitUntil([&] { return window.linkStatus().state() == LinkState::Running; }, 10000);
        QCOMPARE(window.linkStatus().state(), LinkState::Running);
        QVERIFY(radio.waitForReceived("PASS RJ36\r"));
        QVERIFY(s.splash.isVisible());
        QVERIFY(!window.isEnabled());

        QVERIFY(s.waitUntilClosed());
        QCOMPARE(s.ticks, 161);
        QVERIFY(window.isEnabled());
        QCOMPARE(window.linkStatus().state(), LinkState::Running);
    }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(SplashScreenTest)
#include "SplashScreenTest.moc"
