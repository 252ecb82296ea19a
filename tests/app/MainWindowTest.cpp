/*
 * Checks the main window from outside: profile text goes in, load() applies it, and the test then
 * works the widgets, menu actions and the scan and link states, and compares what the window
 * shows, reports and writes back. Widgets and dialogs are found by object name, so renaming one in
 * the program breaks the tests that look it up. Dialogs and menus do not block their caller, so a
 * test goes on while one is open and uses waitUntil for what the event loop finishes later.
 * Settings are checked through the profile file, mostly after close() or unload(), and for some
 * controls right after the change.
 */
#include "MemoryRadio.h"
#include "TestWindow.h"
#include "WaitUntil.h"

#include "analyzer/AlarmPanel.h"
#include "analyzer/AnalyzerWindow.h"
#include "display/PlotCanvas.h"
#include "platform/UpDown.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Compared with the shown message as a whole, so the wording and the \r\n breaks both have to
// match the program's text exactly.
const QString DataDirectoryError = QStringLiteral("Error creating data sub-directory.\r\n\r\nBe sure you "
                                                  "have permission\r\nto write to the install directory.");

// Returns the first match, hidden or not, because Qt lists hidden top-level widgets too. A null
// result therefore means that the dialog object is gone, while a caller that cares whether it can
// be seen has to ask isVisible() as well.
QWidget *topLevel(const char *name)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(name))
            return widget;
    return nullptr;
}

// Looks the dialog up afresh on each call, so that a test never holds a pointer across the
// dialog's deletion.
QWidget *quitDialog()
{
    return topLevel("frmScanQuit");
}

// What a directory holds, name and contents.
QMap<QString, QByteArray> snapshotOf(const QString &directory)
{
    // A QMap keeps its keys sorted, so two snapshots compare equal whatever order the directory
    // was listed in.
    QMap<QString, QByteArray> files;
    // Hidden entries and subdirectories count too, so a stray dot file or a new directory shows up
    // as a difference. Subdirectories are not descended into.
    for (const QString &name :
         QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile file(QDir(directory).filePath(name));
        // An entry that cannot be opened still goes in, with empty contents, so that its name
        // alone can make two snapshots differ.
        files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return files;
}

}  // namespace

// Qt Test runs the private slots one by one. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row and builds a new window each time, so no
// state passes from row to row.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void firstStartAppliesCatalogueDefaults()
    {
        TestWindow t;
        // Checked before load() so that the later check proves load() made the directory, and not
        // the construction of the window.
        QVERIFY(!QDir(t.installDir.filePath(QStringLiteral("Data"))).exists());
        t.window->load();

        QVERIFY(QDir(t.installDir.filePath(QStringLiteral("Data"))).exists());
        QCOMPARE(t.messages.countWithTitle(applicationTitle()), 0);
        QCOMPARE(t.window->windowTitle(),
                 QStringLiteral("ARDENO Corporation Carrylink SS Spectrum Analyzer v%1")
                     .arg(SPECTRUMSCOPE_VERSION));
        QCOMPARE(t.window->profilePath(), t.profilePath());

        QCOMPARE(t.find<UpDown>("udULimit")->value(), -40);
        QCOMPARE(t.find<UpDown>("udLLimit")->value(), -120);
        // The two span controls hold step numbers, not frequencies: here 3 stands for 902.2 at the
        // lower end and 1 for 927.6 at the upper. The span rows in LayoutTest pair 1 and 3 with
        // 895.8 and 934.0, so a smaller lower step or a larger upper step widens the span.
        QCOMPARE(t.find<UpDown>("udFLLimit")->value(), 3);
        QCOMPARE(t.find<UpDown>("udFULimit")->value(), 1);
        QCOMPARE(t.find<QLineEdit>("txtFLLimit")->text(), QStringLiteral("902.2"));
        QCOMPARE(t.find<QLineEdit>("txtFULimit")->text(), QStringLiteral("927.6"));
        for (const char *checked : {"chkSpectrum", "chkShowPeaks", "chkShowAverages"})
            QVERIFY2(t.find<QCheckBox>(checked)->isChecked(), checked);
        for (const char *clear : {"chkLine", "chkChannel", "chkRunForever"})
            QVERIFY2(!t.find<QCheckBox>(clear)->isChecked(), clear);
        // The window is not shown in this test, so isVisible() would be false for every child.
        // isHidden() tells whether the widget itself was hidden, which is what the setting
        // controls.
        QVERIFY(t.find<QWidget>("picLegend")->isHidden());
        QVERIFY(!t.window->options().autoSaveScans());
        QVERIFY(!t.find<QTimer>("tmrConnect")->isActive());
        QVERIFY(t.find<QTimer>("timeTimer")->isActive());
    }

    void profileValuesApplyAsTheCatalogueSays_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QVariant>("expected");

        // A stored 0 does not clear this box. restoredSetAppliesAsTheCatalogueSays expects the
        // same of a saved set.
        QTest::newRow("Peak 0 keeps Show Peaks") << QByteArray("Peak=0") << "chkShowPeaks" << QVariant(true);
        QTest::newRow("Mode 1 checks Line") << QByteArray("Mode=1") << "chkLine" << QVariant(true);
        // Line is checked for exactly 1, not for any value other than zero.
        QTest::newRow("Mode 2 is not 1") << QByteArray("Mode=2") << "chkLine" << QVariant(false);
        QTest::newRow("Legend 0 hides the legend")
            << QByteArray("Legend=0") << "picLegend" << QVariant(false);
        QTest::newRow("Legend 1 shows the legend") << QByteArray("Legend=1") << "picLegend" << QVariant(true);
        // Zero is taken as no value, so the default of -40 applies instead of 0 being clamped to
        // -35 as 10 is in the row below.
        QTest::newRow("LUL 0 is like missing") << QByteArray("LUL=0") << "udULimit" << QVariant(-40);
        QTest::newRow("LUL applied") << QByteArray("LUL=-60") << "udULimit" << QVariant(-60);
        // Out-of-range values move to the nearest end of the control's range: 10 becomes -35 here,
        // -200 becomes -120 and a FUL of 7 becomes 3.
        QTest::newRow("LUL above range clamps") << QByteArray("LUL=10") << "udULimit" << QVariant(-35);
        QTest::newRow("LLL below range clamps") << QByteArray("LLL=-200") << "udLLimit" << QVariant(-120);
        QTest::newRow("FUL 7 clamps") << QByteArray("FUL=7") << "udFULimit" << QVariant(3);
        // Another key stands in the section, so that it is FUL alone that is missing and not the
        // whole section.
        QTest::newRow("FUL missing is 1") << QByteArray("LUL=-40") << "udFULimit" << QVariant(1);
        QTest::newRow("FLL 0 is 3") << QByteArray("FLL=0") << "udFLLimit" << QVariant(3);
        // The lower-case key is deliberate: the result is 1 and not the default 3 only if key
        // names are matched without regard to case.
        QTest::newRow("FLL 1") << QByteArray("fll=1") << "udFLLimit" << QVariant(1);
        QTest::newRow("Forever 1 checks Run Forever")
            << QByteArray("Forever=1") << "chkRunForever" << QVariant(true);
    }

    void profileValuesApplyAsTheCatalogueSays()
    {
        QFETCH(QByteArray, section);
        QFETCH(QString, control);
        QFETCH(QVariant, expected);
        // These profiles end their lines with \r\n while other tests use a plain \n, so the reader
        // has to accept both.
        TestWindow t("[DefaultSettings]\r\n" + section + "\r\n");
        t.window->load();
        QWidget *widget = t.find<QWidget>(control);
        // A mistyped control name stops the row here; without this check the last branch below
        // would dereference a null pointer.
        QVERIFY(widget);
        // The widget's class decides how the expected value is read: a number for an UpDown, the
        // checked state for a check box, and for anything else whether it is shown.
        if (auto *upDown = qobject_cast<UpDown *>(widget))
            QCOMPARE(upDown->value(), expected.toInt());
        else if (auto *box = qobject_cast<QCheckBox *>(widget))
            QCOMPARE(box->isChecked(), expected.toBool());
        else
            QCOMPARE(!widget->isHidden(), expected.toBool());
    }

    void foreverStartsTheWatchdogAndAutoSaveSetsTheFlag()
    {
        TestWindow t("[DefaultSettings]\nForever=1\nAutoSaveScan=1\nLegend=1\n");
        t.window->load();
        QVERIFY(t.find<QTimer>("tmrConnect")->isActive());
        QVERIFY(t.window->options().autoSaveScans());
        // One Legend key drives both the legend and the tick of its menu entry, so the two must
        // agree after loading.
        QVERIFY(t.window->form().showLegendAction->isChecked());
    }

    void dataDirectoryThatCannotBeCreatedIsReported()
    {
        TestWindow t;
        // A file named Data stands where the directory should go.
        QFile blocker(t.installDir.filePath(QStringLiteral("Data")));
        // Opening for writing is enough to create the file, and an empty one already takes the
        // name.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        t.window->load();
        QCOMPARE(t.messages.countWithTitle(applicationTitle()), 1);
        QCOMPARE(t.messages.shown.first().text, DataDirectoryError);
        QCOMPARE(t.messages.shown.first().buttons, MessageButtons::Ok);
        // The file must still be a file afterwards: load() may report the obstacle but not replace
        // it.
        QVERIFY(!directoryExists(blocker.fileName()));
    }

    void directoryExistsOnlyForADirectory_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("exists");
        QTest::newRow("directory") << QDir::tempPath() << true;
        // A path that exists on Linux without being a directory, which tells a directory test from
        // a mere test of existence.
        QTest::newRow("file") << QStringLiteral("/proc/self/status") << false;
        QTest::newRow("missing") << QStringLiteral("/no/such/place") << false;
        // QDir takes an empty path for the current directory, so the function has to turn this
        // case down itself.
        QTest::newRow("empty") << QString() << false;
    }

    void directoryExistsOnlyForADirectory()
    {
        QFETCH(QString, path);
        QFETCH(bool, exists);
        QCOMPARE(directoryExists(path), exists);
    }

    void closeGuardRefusesDuringScanOrConnection_data()
    {
        QTest::addColumn<bool>("scanActive");
        QTest::addColumn<int>("linkState");
        // The link states travel as plain numbers and are cast to LinkState in the test, so
        // renumbering that enum changes what these rows check.
        QTest::newRow("scan active") << true << 0;
        QTest::newRow("connecting") << false << 1;
        QTest::newRow("running") << false << 4;
    }

    void closeGuardRefusesDuringScanOrConnection()
    {
        QFETCH(bool, scanActive);
        QFETCH(int, linkState);
        TestWindow t;
        t.window->load();
        t.window->show();
        t.window->scanStatus().setActive(scanActive);
        t.window->linkStatus().setState(static_cast<LinkState>(linkState));
        // QWidget::close() returns false when the close event is refused.
        QVERIFY(!t.window->close());
        QVERIFY(t.window->isVisible());
        // This test starts without profile text, so anything found here would have been written by
        // a close that was refused.
        QVERIFY(t.profileBytes().isEmpty());
        QVERIFY(!quitDialog() || !quitDialog()->isVisible());

        // With both reasons gone the same window must close, which shows that the refusal came
        // from these states and from nothing else.
        t.window->scanStatus().setActive(false);
        t.window->linkStatus().setState(LinkState::Idle);
        QVERIFY(t.window->close());
    }

    void shutdownStoresSettingsAndPort()
    {
        // The values come from three places: LUL, Mode and Speed from this text, LLL and the port
        // from the changes below, and the others from the defaults. The comment line is there to
        // see whether saving preserves what it does not own.
        TestWindow t("[DefaultSettings]\nLUL=-55\nMode=1\n; keep me\n[Program]\nPort=2\nSpeed=3\n");
        t.window->load();
        t.window->show();
        t.window->linkStatus().setComPortNumber(3);
        t.find<UpDown>("udLLimit")->setValue(-110);
        QVERIFY(t.window->close());

        const Profile profile(t.profilePath());
        const auto value = [&](const char *section, const char *key) {
            return profile.readProfileValue(QLatin1String(section), QLatin1String(key));
        };
        QCOMPARE(value("DefaultSettings", "LUL"), QStringLiteral("-55"));
        QCOMPARE(value("DefaultSettings", "LLL"), QStringLiteral("-110"));
        QCOMPARE(value("DefaultSettings", "FUL"), QStringLiteral("1"));
        QCOMPARE(value("DefaultSettings", "FLL"), QStringLiteral("3"));
        QCOMPARE(value("DefaultSettings", "Mode"), QStringLiteral("1"));
        QCOMPARE(value("DefaultSettings", "Peak"), QStringLiteral("1"));
        QCOMPARE(value("DefaultSettings", "Average"), QStringLiteral("1"));
        QCOMPARE(value("DefaultSettings", "Spectrum"), QStringLiteral("1"));
        QCOMPARE(value("DefaultSettings", "Channel"), QStringLiteral("0"));
        QCOMPARE(value("DefaultSettings", "AutoSaveScan"), QStringLiteral("0"));
        QCOMPARE(value("DefaultSettings", "Legend"), QStringLiteral("0"));
        // Closing does not store Forever. The key is written when its box is toggled, as
        // handlersWriteTheirKeysAtOnce checks, so a profile that never had it stays without it.
        QCOMPARE(value("DefaultSettings", "Forever"), Profile::NotSet);
        QCOMPARE(value("Program", "Port"), QStringLiteral("3"));
        QCOMPARE(value("Program", "Speed"), QStringLiteral("3"));
        // Saving has to change single keys within the file; writing the file anew from the known
        // settings would lose this line.
        QVERIFY(t.profileBytes().contains("; keep me\n"));
    }

    void handlersWriteTheirKeysAtOnce()
    {
        TestWindow t;
        t.window->load();
        // Made before any control is touched, yet expected to see every later write, so a read
        // must go to the file and not to values kept from construction.
        const Profile profile(t.profilePath());
        const auto value = [&](const char *section, const char *key) {
            return profile.readProfileValue(QLatin1String(section), QLatin1String(key));
        };

        t.find<QCheckBox>("chkRunForever")->setChecked(true);
        QCOMPARE(value("DefaultSettings", "Forever"), QStringLiteral("1"));
        t.find<QCheckBox>("chkRunForever")->setChecked(false);
        QCOMPARE(value("DefaultSettings", "Forever"), QStringLiteral("0"));

        // trigger() acts as a click on the menu entry does: it flips the tick and runs the
        // handler, so the second call below turns the option off again.
        t.window->form().autoSaveAction->trigger();
        QVERIFY(t.window->options().autoSaveScans());
        QCOMPARE(value("DefaultSettings", "AutoSaveScan"), QStringLiteral("1"));
        t.window->form().autoSaveAction->trigger();
        QVERIFY(!t.window->options().autoSaveScans());
        QCOMPARE(value("DefaultSettings", "AutoSaveScan"), QStringLiteral("0"));

        t.window->form().autoStartAction->trigger();
        QCOMPARE(value("DefaultSettings", "AutoStartScan"), QStringLiteral("1"));

        t.window->form().showLegendAction->trigger();
        QVERIFY(!t.find<QWidget>("picLegend")->isHidden());
        QCOMPARE(value("DefaultSettings", "Legend"), QStringLiteral("1"));
        t.window->form().showLegendAction->trigger();
        QVERIFY(t.find<QWidget>("picLegend")->isHidden());
        QCOMPARE(value("DefaultSettings", "Legend"), QStringLiteral("0"));

        t.find<QScrollBar>("scrlSpeed")->setValue(2);
        QCOMPARE(value("Program", "Speed"), QStringLiteral("2"));
    }

    void displayMenuFollowsTheScanAndTheProfile()
    {
        // AutoStartScan=3 must tick its entry just as 1 would, unlike Mode, where only 1 counts.
        TestWindow t("[DefaultSettings]\nAutoSaveScan=1\nAutoStartScan=3\n");
        t.window->load();
        t.window->show();
        const MainForm &f = t.window->form();
        const QList<QAction *> lockedDuringScan{f.openSavedScanAction, f.displayColorsAction,
                                                f.saveSettingsAction, f.restoreSettingsAction};

        t.window->scanStatus().setActive(true);
        QTest::mouseClick(f.plot, Qt::RightButton, {}, QPoint(20, 20));
        QVERIFY(waitUntil([&] { return f.displayMenu->isVisible(); }));
        for (QAction *entry : lockedDuringScan)
            QVERIFY2(!entry->isEnabled(), qPrintable(entry->objectName()));
        QVERIFY(f.autoSaveAction->isChecked());
        QVERIFY(f.autoStartAction->isChecked());
        // The port menu is not among the locked entries and stays open to the user during a scan.
        QVERIFY(f.ports.serialPortMenu->menuAction()->isEnabled());
        f.displayMenu->hide();

        t.window->scanStatus().setActive(false);
        // The menu is opened a second time after the state changed, so the test asks for the right
        // entries at opening and not for an update while it is open.
        QTest::mouseClick(f.plot, Qt::RightButton, {}, QPoint(20, 20));
        QVERIFY(waitUntil([&] { return f.displayMenu->isVisible(); }));
        for (QAction *entry : lockedDuringScan)
            QVERIFY2(entry->isEnabled(), qPrintable(entry->objectName()));
        f.displayMenu->hide();
    }

    // Installed for a user with no home at all there is no data directory,
    // and the directory the program was started in does not stand in for it.
    void withoutADataDirectoryNoRecordingIsOpenedOrMade()
    {
        QTemporaryDir started;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(started.path()));
        // QVERIFY and QCOMPARE leave the function when they fail, so the old directory is restored
        // by a guard and not by a last statement. The guard is declared after the temporary
        // directory and so runs before its removal; otherwise later tests would start in a
        // directory that no longer exists.
        const auto restoreCurrent = qScopeGuard([&] { QDir::setCurrent(previous); });
        for (const char *name : {"2009-10-30_16-48-49.dat", "lastScan.dat"}) {
            QFile file(QDir(started.path()).filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(2 * 604, '\x50'));
        }
        // Taken before the window is built, so that anything written at construction, loading,
        // scanning or unloading counts as a change.
        const QMap<QString, QByteArray> before = snapshotOf(started.path());

        QTemporaryDir installDir;
        ScriptedMessages messages;
        // Filled in by hand because this case needs an empty dataDir next to a valid install
        // directory and profile path.
        AppEnvironment environment;
        environment.installDir = installDir.path();
        environment.profilePath = installDir.filePath(MainWindow::ProfileFileName);
        environment.dataDir = QString();
        environment.twips = TwipsLayout(15, 15);
        environment.timeScale = TestWindow::TimeScale;
        environment.messages = &messages;
        // Declared before the window and so destroyed after it, since the lambda below holds a
        // reference to it. It stays empty until the window asks for its line; the radio then works
        // on that transport, while the window receives ownership of it.
        std::optional<MemoryRadio> radio;
        environment.radioLine = [&radio] {
            auto line = std::make_unique<MemoryTransport>();
            radio.emplace(*line);
            return line;
        };
        MainWindow window(environment);
        window.load();
        window.show();
        QCOMPARE(messages.countWithTitle(applicationTitle()), 1);

        const MainForm &f = window.form();
        QTest::mouseClick(f.plot, Qt::RightButton, {}, QPoint(20, 20));
        QVERIFY(waitUntil([&] { return f.displayMenu->isVisible(); }));
        QVERIFY(!f.openSavedScanAction->isEnabled());
        QVERIFY(!f.exportRecordingAction->isEnabled());
        f.displayMenu->hide();
        // Asked for all the same, the list does not open.
        f.openSavedScanAction->setEnabled(true);
        // QAction::trigger() does nothing on a disabled action. With the entry enabled by force,
        // this reaches the handler, which must itself refuse to open the list.
        f.openSavedScanAction->trigger();
        QVERIFY(!topLevel("frmScanRestore"));

        // The scan the login starts says it cannot record, and runs on
        // unrecorded.
        window.engine().start();
        // The scan becomes active only after the exchange with the simulated radio, which needs
        // the event loop to run.
        QVERIFY(waitUntil([&] { return window.scanStatus().active(); }));
        QCOMPARE(messages.countWithTitle(QStringLiteral("Filesystem Error")), 1);
        QCOMPARE(messages.shown.last().text, QStringLiteral("Unspecified File I/O Error"));
        QVERIFY2(messages.shown.last().detail.contains(QStringLiteral("no data directory")),
                 qPrintable(messages.shown.last().detail));
        QVERIFY(!window.scanStatus().recordingOpen());
        window.unload();
        // Compared after unload(), so that what shutdown writes is covered as well.
        QCOMPARE(snapshotOf(started.path()), before);
    }

    void quitDuringScanAsksAndNoOrEscCarriesOn_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("scanEndsFirst");
        QTest::newRow("No") << "No" << false;
        QTest::newRow("Esc") << "Esc" << false;
        QTest::newRow("closed by its frame") << "frame" << false;
        // The scan ends while the question is still open; a No must count then too, and the window
        // must not close because nothing is running any more.
        QTest::newRow("No after the scan ended meanwhile") << "No" << true;
    }

    void quitDuringScanAsksAndNoOrEscCarriesOn()
    {
        QFETCH(QString, answer);
        QFETCH(bool, scanEndsFirst);
        TestWindow t;
        t.window->load();
        t.window->show();
        t.window->scanStatus().setActive(true);

        t.find<QPushButton>("cmdClose")->click();
        QVERIFY(!t.window->isEnabled());
        QWidget *dialog = quitDialog();
        QVERIFY(dialog && dialog->isVisible());
        // Disabling a widget in Qt can disable its children along with it, so the dialog is
        // checked separately: locked together with the window, it could not be answered.
        QVERIFY(dialog->isEnabled());
        const QPoint plotCentre = t.window->form().plot->mapToGlobal(t.window->form().plot->rect().center());
        // One pixel of tolerance covers integer halving: a rectangle 300 wide has its centre at
        // offset 149, one 301 wide at 150.
        QVERIFY(qAbs(dialog->frameGeometry().center().x() - plotCentre.x()) <= 1);
        QVERIFY(qAbs(dialog->frameGeometry().center().y() - plotCentre.y()) <= 1);

        if (scanEndsFirst)
            t.window->scanStatus().setActive(false);
        auto *yes = dialog->findChild<QPushButton *>(QStringLiteral("cmdYes"));
        // Only the release of the key is sent, and to the Yes button, so the dialog must act on
        // the release even when a button receives it.
        if (answer == QLatin1String("Esc"))
            QTest::keyRelease(yes, Qt::Key_Escape);
        else if (answer == QLatin1String("frame"))
            dialog->close();
        else
            dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();

        // The window must be usable as soon as the answer is given, while the dialog object may
        // take a few turns of the event loop to go, hence the wait further down.
        QVERIFY(t.window->isEnabled());
        QVERIFY(!t.window->quitConfirmed());
        QVERIFY(waitUntil([&] { return !quitDialog(); }));
        QVERIFY(t.window->isVisible());
        QVERIFY(!t.window->scanStatus().stopRequested());
        // The quit is abandoned: a scan that ends later leaves the window open.
        t.window->scanStatus().setActive(false);
        QVERIFY(t.window->isVisible());
    }

    void quitYesStopsAfterThePassThenCloses()
    {
        TestWindow t;
        t.window->load();
        t.window->show();
        t.window->scanStatus().setActive(true);
        t.window->linkStatus().setState(LinkState::Running);

        t.find<QPushButton>("cmdClose")->click();
        quitDialog()->findChild<QPushButton *>(QStringLiteral("cmdYes"))->click();
        // Yes does not take effect within the click, so both the confirmation and the stop request
        // after it are waited for.
        QVERIFY(waitUntil([&] { return t.window->quitConfirmed(); }));
        QVERIFY(t.window->isEnabled());

        QVERIFY(waitUntil([&] { return t.window->scanStatus().stopRequested(); }));
        QCOMPARE(t.find<QLineEdit>("txtRestoredScan")->text(), QStringLiteral("Quitting After Loop"));
        QVERIFY(!quitDialog());
        // While the pass runs to its end the window stays open: nothing may
        // close it in this time.
        QTest::qWait(50);
        QVERIFY(t.window->isVisible());
        // Settings are stored when the window really closes, not when the user confirms.
        QVERIFY(t.profileBytes().isEmpty());

        // The pass completes: the scan ends and the link goes idle.
        t.window->scanStatus().setActive(false);
        t.window->linkStatus().setState(LinkState::Idle);
        // Nobody calls close() here: the confirmed quit has to close the window by itself once the
        // scan has ended and the link is idle.
        QVERIFY(waitUntil([&] { return !t.window->isVisible(); }));
        QVERIFY(t.profileBytes().contains("[DefaultSettings]"));
    }

    void shutdownClosesTheColourDialog()
    {
        TestWindow t;
        t.window->load();
        t.window->show();
        t.window->form().displayColorsAction->trigger();
        QVERIFY(topLevel("frmColorPalette"));
        QVERIFY(!t.window->isEnabled());
        t.window->unload();
        // No wait here, unlike after the other dialogs: by the time unload() returns the dialog
        // must be gone and the window enabled.
        QVERIFY(!topLevel("frmColorPalette"));
        QVERIFY(t.window->isEnabled());
    }

    void quitWithoutScanClosesAtOnce()
    {
        TestWindow t;
        t.window->load();
        t.window->show();
        t.window->form().quitAction->trigger();
        QVERIFY(!t.window->isVisible());
        QVERIFY(!quitDialog());
        // No port was selected, so none is stored.
        QVERIFY(t.profileBytes().contains("[DefaultSettings]"));
        QVERIFY(!t.profileBytes().contains("Port="));
    }

    void restoredSetAppliesAsTheCatalogueSays()
    {
        // The legend starts out shown so that the set's Legend=0 makes a visible change, and -60
        // differs from the default of -40 for the same reason.
        TestWindow t("[DefaultSettings]\nLegend=1\n[SavedSettings1]\nName=site\nLUL=-60\nPeak=0\nLegend=0\n");
        t.window->load();
        t.window->show();
        QVERIFY(!t.find<QWidget>("picLegend")->isHidden());
        t.window->form().restoreSettingsAction->trigger();
        QWidget *dialog = topLevel("frmDlgSettings");
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!t.window->isEnabled());
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("lstSettings"));
        QCOMPARE(list->count(), 1);
        // An item view receives its mouse events on the viewport, and visualItemRect() gives
        // viewport coordinates, so the clicks go there and not to the list itself.
        QWidget *rows = list->viewport();
        const QPoint first = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(rows, Qt::LeftButton, {}, first);
        QTest::mouseDClick(rows, Qt::LeftButton, {}, first);
        QVERIFY(waitUntil([&] { return !topLevel("frmDlgSettings"); }));
        QVERIFY(t.window->isEnabled());
        QCOMPARE(t.find<UpDown>("udULimit")->value(), -60);
        QVERIFY(t.find<QCheckBox>("chkShowPeaks")->isChecked());
        QVERIFY(t.find<QWidget>("picLegend")->isHidden());
    }

    void aboutBoxLeavesTheWindowUntilItCloses()
    {
        TestWindow t;
        t.window->load();
        t.window->show();
        t.window->form().aboutAction->trigger();
        QVERIFY(topLevel("frmSplash"));
        QVERIFY(!t.window->isEnabled());
        // Nothing in the test dismisses the box; it closes by itself, so the wait is given a much
        // longer limit than the default.
        QVERIFY(waitUntil([&] { return !topLevel("frmSplash"); }, 20000));
        QVERIFY(t.window->isEnabled());
    }

    void storedPortOfAnAbsentAdapterIsKept()
    {
        // Com2 names a device that does not exist, so the stored port cannot be taken into use and
        // the label shows COM 0.
        TestWindow t("[Program]\nPort=2\n[SerialDevices]\nCom2=/dev/spectrumscope-absent-adapter\n");
        t.window->load();
        QCOMPARE(t.find<QLabel>("lblCurrentComPort")->text(), QStringLiteral("Current Port: COM 0"));
        t.window->unload();
        // The stored number must survive although no port is in use; writing the current one would
        // make the user choose again once the adapter is back.
        QVERIFY(t.profileBytes().contains("Port=2"));
        QVERIFY(t.profileBytes().contains("[DefaultSettings]"));
    }

    void theAnalyzersMaskIsSetAgainAtTheNextStart()
    {
        TestWindow t;
        t.window->load();
        t.window->showAnalyzer();
        AlarmPanel *alarms = t.window->analyzer()->alarms();
        alarms->makeFlatMask(-90);
        // Kept as a copy, because the panel belongs to the window that restart() replaces. For the
        // same reason the analyzer is asked for again afterwards and the old pointer is not used.
        const std::optional<LimitMask> made = alarms->mask();
        t.window->unload();
        t.restart();
        t.window->load();
        t.window->showAnalyzer();
        QCOMPARE(t.window->analyzer()->alarms()->mask(), made);

        // No mask, none the next time; a kept mask spoilt is said and leaves none.
        t.window->analyzer()->findChild<QPushButton *>(QStringLiteral("cmdNoMask"))->click();
        const QString kept = t.installDir.filePath(MainWindow::AlarmMaskFileName);
        // Clearing the mask removes its file, so that the next start finds nothing to restore.
        QVERIFY(!QFileInfo::exists(kept));
        t.window->unload();
        QFile spoilt(kept);
        // The second line lacks its level. The good first line must not survive as half a mask:
        // the whole file is turned down.
        QVERIFY(spoilt.open(QIODevice::WriteOnly) && spoilt.write("910 -90\n920\n") > 0);
        spoilt.close();
        t.restart();
        t.window->load();
        t.window->showAnalyzer();
        QCOMPARE(t.window->analyzer()->alarms()->mask(), std::nullopt);
    }

    void displayOnlyBoxesTakeNoInput()
    {
        LoadedWindow window(15);
        for (const char *name :
             {"txtULimit", "txtLLimit", "txtAtten", "txtFLLimit", "txtFULimit", "txtRestoredScan"}) {
            auto *box = window.find<QLineEdit>(QLatin1String(name));
            QVERIFY2(box->isReadOnly(), name);
            QVERIFY2(box->focusPolicy() == Qt::NoFocus || box->isReadOnly(), name);
        }
    }

    void checkBoxCaptionsFit()
    {
        LoadedWindow window(15);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const MainForm &f = window->form();
        // A check box's size hint is the width its style needs for the indicator and the whole
        // caption, so a narrower box would cut the text.
        for (QCheckBox *box : {f.showPeaksBox, f.showAveragesBox, f.lineViewBox, f.runForeverBox})
            QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(box->text()));
        const QList<QWidget *> row{f.runForeverBox, f.foreverFileNameText, f.showPeaksBox, f.showAveragesBox,
                                   f.lineViewBox};
        // QRect::right() is the last column inside the rectangle, so neighbours that just touch
        // pass: a box from 0 to 99 followed by one starting at 100.
        for (qsizetype i = 1; i < row.size(); ++i)
            QVERIFY2(row[i - 1]->geometry().right() < row[i]->geometry().left(),
                     qPrintable(row[i]->objectName()));
    }

    void plotHasItsFrameAndNoStrayMarker()
    {
        LoadedWindow window(15);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(window.find<QWidget>("lineVertLevel")->isHidden());
        const QImage plot = window->form().plot->grab().toImage();
        // The left edge at mid-height serves as the reference: it must differ from the background,
        // and the other three edges must match it. Positions come from the grabbed image's own
        // size, so they hold on a scaled screen too.
        const QColor frame = plot.pixelColor(0, plot.height() / 2);
        QVERIFY(frame != window->plotColors().BackgroundColor);
        QCOMPARE(plot.pixelColor(plot.width() / 2, 0), frame);
        QCOMPARE(plot.pixelColor(plot.width() - 1, plot.height() / 2), frame);
        QCOMPARE(plot.pixelColor(plot.width() / 2, plot.height() - 1), frame);
    }
};

// Supplies main() with a QApplication, which the widgets need; the include after it brings in the
// meta-object code for a class declared in a .cpp file.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
