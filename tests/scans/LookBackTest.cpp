/*
 * Looks back at recorded passes through the window: saving or declining a scan, reopening it,
 * paging, dragging the thumb, reading the plot with the pointer, exporting and restarting. Dialogs
 * are found by object name among the application's top level widgets. A click in one only leaves
 * an answer, which the window's poll takes later, so the tests click and then wait until the
 * dialog no longer exists. Without AutoSaveScan the save question follows a stop and has to be
 * answered before the test goes on. Passes lie in the working file until they are saved under a
 * name.
 */
#include "ScanningWindow.h"
#include "WaitUntil.h"

#include "ScrollThumb.h"
#include "display/PlotCanvas.h"

#include <spanbar/ScrollLong.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// A dialog shown now.
QWidget *topLevel(const char *name)
{
    // Looks once and does not wait, so a dialog that opens later needs waitUntil around the call.
    // Hidden ones are passed over, which keeps an answered dialog from being taken for a new one.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(name) && widget->isVisible())
            return widget;
    return nullptr;
}

// A dialog that still exists, shown or hidden: the window's poll has not
// taken its answer yet.
bool exists(const char *name)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(name))
            return true;
    return false;
}

template <typename T> T *child(QWidget *dialog, const char *name)
{
    // Both the name and the type must match; otherwise the result is nullptr.
    return dialog->findChild<T *>(QLatin1String(name));
}

// Waits for a count above `passes`, and the count takes in the pass under way, so at least
// `passes` passes have ended by then. With 3 the stop comes in the fourth pass or later; with 0 it
// can come in the first. On return the save question is open, unless the settings save by
// themselves.
void scanAndStop(ScanningWindow &s, int passes)
{
    s.button("cmdConnect")->click();
    // The count of an earlier scan outlives its stop, so the new scan must be seen running before
    // the count means anything.
    QVERIFY(waitUntil([&] { return s.window().scanStatus().active(); }, 60000));
    QVERIFY(waitUntil([&] { return s.window().scanStatus().passCount() > passes; }, 60000));
    s.button("cmdStopTest")->click();
    QVERIFY(waitUntil([&] { return !s.window().scanStatus().active(); }, 60000));
}

QWidget *openRestoreDialog(ScanningWindow &s)
{
    // The dialog is looked up straight after the trigger, so the action must show it and return
    // without waiting for its answer. The result is nullptr when none was shown.
    s.t->find<QAction>("mnuOpenSavedScan")->trigger();
    QWidget *dialog = topLevel("frmScanRestore");
    return dialog;
}

void select(QListWidget *list, const QString &name)
{
    // A name that is not in the list leaves nothing selected, so a later button press cannot act
    // on the row chosen before.
    list->clearSelection();
    const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty()) {
        // The row is made both current and selected, so it is found by either.
        list->setCurrentItem(found.first());
        found.first()->setSelected(true);
    }
}

// Every pass holds this radio's level at every step it measured.
bool allFrom(const QList<ScanRecord> &records, const QList<int> &levelsDbm)
{
    // An empty recording counts as a failure; otherwise a file that could not be read would pass
    // as being all from one radio.
    if (records.isEmpty() || levelsDbm.size() != ScanRecord::StepCount)
        return false;
    // Steps outside 32 to 159 were not measured and are skipped. Levels are stored without their
    // sign, so -40 must be found as 40; GroupOffMarker stands at a step with no level and is let
    // through.
    for (const ScanRecord &record : records)
        for (int step = 32; step < 160; ++step)
            if (record.LastLevels[step] != std::abs(levelsDbm[step])
                && record.LastLevels[step] != GroupOffMarker)
                return false;
    return true;
}

// The program started again in the same install directory: the window
// before it is gone, and with it its hold on the data directory.
void restart(ScanningWindow &s)
{
    AppEnvironment environment;
    environment.installDir = s.t->installDir.path();
    environment.twips = TwipsLayout(15, 15);
    // The factor is taken back out of the old window while it still exists: if 1000 scales to 50,
    // the new window gets 0.05.
    environment.timeScale = s.window().time().scaled(1000) / 1000.0;
    // The same message list serves both windows, so a count of the boxes shown covers the time
    // before and after the restart.
    environment.messages = &s.t->messages;
    // The old window has to go first. The assignment below would build the new one before
    // destroying the old, and it would find the data directory still held.
    s.t->window.reset();
    s.t->window = std::make_unique<MainWindow>(environment);
    s.window().load();
}

QStringList listedInTheRestoreDialog(ScanningWindow &s)
{
    QWidget *restore = openRestoreDialog(s);
    // QVERIFY returns no value and so cannot be used in this function. A failure is put into the
    // list as text instead, where the caller's comparison fails and prints it.
    if (!restore)
        return {QStringLiteral("no restore dialog")};
    auto *list = child<QListWidget>(restore, "lstScans");
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        names << list->item(row)->text();
    child<QPushButton>(restore, "cmdCancel")->click();
    // The dialog must be gone before the next step, since the window is disabled while it is open.
    if (!waitUntil([] { return !exists("frmScanRestore"); }))
        names << QStringLiteral("the restore dialog stayed");
    return names;
}

// The pointer over the plot's column of 915.0 MHz, the strong carrier, in
// the default span; the readout's text then.
QString readoutAt915(ScanningWindow &s)
{
    PlotCanvas *plot = s.window().form().plot;
    // 915.0 MHz is step 96 and the plot begins at step 32, so this is column 64 of 128, the middle
    // of the plot. At a width of 640 the pointer goes to 640 * 64 / 128 + 2 = 322; the 2 keeps it
    // off the column's edge.
    const int column = 96 - 32;
    const int x = plot->width() * column / 128 + 2;
    // The first move lies one pixel lower, so the second changes the position even if the pointer
    // was already there from an earlier reading.
    QTest::mouseMove(plot, QPoint(x, plot->height() / 2 + 1));
    QTest::mouseMove(plot, QPoint(x, plot->height() / 2));
    return s.t->find<QPlainTextEdit>("txtStatBox")->toPlainText();
}

QString countCaption(ScanningWindow &s)
{
    return s.window().captions().text(StatusCaptions::PassCount);
}

}  // namespace

class LookBackTest : public QObject {
    Q_OBJECT
private slots:
    // A scan stopped, saved through the dialog, reopened from "Open Saved
    // Scan", paged, read with the pointer and deleted, all through the
    // real window.
    void recordedScanSavedReopenedPagedReadAndDeleted()
    {
        ScanningWindow s({});
        QVERIFY(s.t);
        s.window().show();
        // The keys and the pointer are aimed at real widgets further down, so the window has to be
        // on the screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&s.window()));
        scanAndStop(s, 3);

        QWidget *save = topLevel("frmDlgFileSave");
        QVERIFY(save);
        // While the question is open the window is disabled; it must come back once the answer is
        // taken.
        QVERIFY(!s.window().isEnabled());
        child<QLineEdit>(save, "txtFileName")->setText(QStringLiteral("site1"));
        child<QPushButton>(save, "cmdSave")->click();
        QVERIFY(waitUntil([&] { return !exists("frmDlgFileSave"); }));
        QVERIFY(s.window().isEnabled());
        // The name was typed without an ending, and ".dat" is added on saving.
        QCOMPARE(s.saved(), QStringList{QStringLiteral("site1.dat")});
        QVERIFY(!s.data().exists(RecordingFiles::WorkingFileName));
        const int passes = static_cast<int>(recordsOf(s.data().filePath(QStringLiteral("site1.dat"))).size());
        QVERIFY(passes >= 3);

        QWidget *restore = openRestoreDialog(s);
        QVERIFY(restore);
        auto *list = child<QListWidget>(restore, "lstScans");
        QCOMPARE(list->count(), 1);
        select(list, QStringLiteral("site1.dat"));
        child<QPushButton>(restore, "cmdOpenScan")->click();
        // The result of the wait is not looked at: after a timeout the comparison below fails and
        // prints the value that was found.
        waitUntil([&] { return s.window().scanStatus().replayValue() == 1; });
        // A reopened recording starts at its first pass, unlike a scan just stopped, which shows
        // its last.
        QCOMPARE(s.window().scanStatus().replayValue(), 1);
        QCOMPARE(s.window().scanStatus().replayMaximum(), passes);
        // Looking back, the caption gives the pass on show and then the number of passes, such as
        // "Count: 1 (4)".
        QCOMPARE(s.window().captions().text(StatusCaptions::PassCount),
                 QStringLiteral("Count: 1 (%1)").arg(passes));

        auto *bar = s.t->find<SpanBar::ScrollLong>("scrollTime");
        QVERIFY(bar);
        bar->setFocus();
        // The bar may hand its focus to an inner widget; the key has to go to the one that really
        // holds it.
        QTest::keyClick(bar->focusProxy() ? bar->focusProxy() : bar, Qt::Key_Right);
        waitUntil([&] { return s.window().scanStatus().replayValue() == 2; });
        QCOMPARE(s.window().scanStatus().replayValue(), 2);
        QCOMPARE(s.window().captions().text(StatusCaptions::PassCount),
                 QStringLiteral("Count: 2 (%1)").arg(passes));
        s.button("cmdGotoEnd")->click();
        QCOMPARE(s.window().scanStatus().replayValue(), passes);
        // On the last pass there is nowhere further to go, so the button switches itself off.
        QVERIFY(!s.button("cmdGotoEnd")->isEnabled());

        // The pointer over the step of 915.0 MHz, the strong carrier.
        PlotCanvas *plot = s.window().form().plot;
        const int column = 96 - 32;
        const int x = s.window().form().plot->width() * column / 128 + 2;
        QTest::mouseMove(plot, QPoint(x, plot->height() / 2));
        QVERIFY(waitUntil([&] {
            return s.t->find<QPlainTextEdit>("txtStatBox")
                ->toPlainText()
                .contains(QStringLiteral("915.0 mHz"));
        }));
        QVERIFY(s.t->find<QPlainTextEdit>("txtStatBox")->toPlainText().contains(QStringLiteral("Last: -58")));

        // The open recording cannot be deleted.
        restore = openRestoreDialog(s);
        QVERIFY(restore);
        list = child<QListWidget>(restore, "lstScans");
        select(list, QStringLiteral("site1.dat"));
        // The answer is laid ready before the trigger that asks for it. With "Yes" given, only the
        // program's own refusal can keep the file.
        s.t->messages.answers = {MessageAnswer::Yes};
        child<QAction>(restore, "mnuDeleteScans")->trigger();
        s.t->messages.settle();
        QVERIFY(s.data().exists(QStringLiteral("site1.dat")));
        child<QPushButton>(restore, "cmdCancel")->click();
        QVERIFY(waitUntil([&] { return !exists("frmScanRestore"); }));
        QVERIFY(s.window().isEnabled());

        // Another scan, declined, closes it; then it goes.
        scanAndStop(s, 1);
        save = topLevel("frmDlgFileSave");
        QVERIFY(save);
        child<QPushButton>(save, "cmdNoSave")->click();
        QVERIFY(waitUntil([&] { return !exists("frmDlgFileSave"); }));
        QVERIFY(s.window().isEnabled());
        restore = openRestoreDialog(s);
        QVERIFY(restore);
        list = child<QListWidget>(restore, "lstScans");
        select(list, QStringLiteral("site1.dat"));
        s.t->messages.answers = {MessageAnswer::Yes};
        child<QAction>(restore, "mnuDeleteScans")->trigger();
        s.t->messages.settle();
        QVERIFY(!s.data().exists(QStringLiteral("site1.dat")));
        // The row must go at once, while the dialog is still open.
        QCOMPARE(list->count(), 0);
        child<QPushButton>(restore, "cmdCancel")->click();
        QVERIFY(waitUntil([&] { return !exists("frmScanRestore"); }));
        QVERIFY(s.window().isEnabled());
    }

    // At the line's own pace a pass ends about twice a second: the thumb
    // held back stays where the user holds it while passes end, and the
    // pass under it is shown once it is let go, until ">>".
    void heldThumbLooksBackWhilePassesEndAtTheLineRate()
    {
        ScanningWindow s({QStringLiteral("--line-rate"), QStringLiteral("auto")}, {}, 0.05, "Speed=4\n");
        QVERIFY(s.t);
        s.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.window()));
        s.button("cmdConnect")->click();
        // A reference, so each reading below gives the state at that moment.
        const ScanStatus &scan = s.window().scanStatus();
        // Some passes have to lie behind the live end, or the thumb would have nowhere to be
        // dragged to.
        QVERIFY(waitUntil([&] { return scan.replayMaximum() >= 4; }, 60000));
        auto *bar = s.t->find<SpanBar::ScrollLong>("scrollTime");
        QVERIFY(bar);
        // The inner scroll bar is what takes the mouse, so the events go to it, while value and
        // maximum are read from the outer one.
        QScrollBar *thumbBar = bar->hWnd();
        QVERIFY(thumbBar);

        // Taken at the live end and dragged to the start; the drag's steps
        // are handled before any pass can end between them.
        const QPoint press = thumbCentre(thumbBar);
        const QPoint at(2, press.y());
        QTest::mousePress(thumbBar, Qt::LeftButton, {}, press);
        // The drag goes by way of the midpoint, so the bar sees a movement and not a single jump.
        QTest::mouseMove(thumbBar, (press + at) / 2);
        // Only events already posted are delivered here. No event loop runs, so the radio's
        // replies wait and the maximum stays put during the drag.
        QCoreApplication::sendPostedEvents();
        QTest::mouseMove(thumbBar, at);
        QCoreApplication::sendPostedEvents();
        // Where the thumb ended up depends on the bar's width, so the value is read from the bar,
        // not assumed to be 1.
        const qint32 held = bar->Value();
        const qint32 maximumAtPress = bar->Max();
        QVERIFY(held < maximumAtPress);

        QList<qint32> valuesAtPassEnds;
        // Max changes when a pass ends. The value is noted at that very moment, because a thumb
        // that jumped to the live end and back would look unmoved afterwards.
        connect(bar, &SpanBar::ScrollLong::PropertyChanged, this, [&](const QString &name) {
            if (name == QLatin1String("Max"))
                valuesAtPassEnds << bar->Value();
        });
        QVERIFY(waitUntil([&] { return bar->Max() >= maximumAtPress + 2; }, 60000));
        QCOMPARE(bar->Value(), held);
        QVERIFY(valuesAtPassEnds.size() >= 2);
        // The noted values are compared with as many copies of the held one; two passes at least
        // must have ended for this to mean anything.
        QCOMPARE(valuesAtPassEnds, QList<qint32>(valuesAtPassEnds.size(), held));
        // Not let go yet: the plot goes on with the live pass.
        QVERIFY(scan.showingNewestPass());

        QTest::mouseRelease(thumbBar, Qt::LeftButton, {}, at);
        // The release is acted on a little later, so the shown pass is waited for, then compared
        // so that a failure prints it.
        waitUntil([&] { return scan.replayValue() == held; });
        QCOMPARE(scan.replayValue(), held);
        QCOMPARE(countCaption(s), QStringLiteral("Count: %1 (%2)").arg(held).arg(scan.replayMaximum()));
        // The scan is still running, but the passes that have ended can already be read from the
        // working file.
        const QList<ScanRecord> records = recordsOf(s.data().filePath(RecordingFiles::WorkingFileName));
        QVERIFY(records.size() >= held);
        // Passes count from 1 and the list from 0, so pass 3 is record 2. Index 96 is the step of
        // 915.0 MHz.
        const int level = records.at(held - 1).LastLevels[96];
        // The record holds the level without its sign and the readout shows it with one: 58 must
        // read "Last: -58". The line break at the end keeps a stored 5 from matching that text.
        QVERIFY(readoutAt915(s).contains(QStringLiteral("Last: -%1\n").arg(level)));

        // Further passes leave the pass on show.
        const qint32 maximumAtRelease = scan.replayMaximum();
        QVERIFY(waitUntil([&] { return scan.replayMaximum() >= maximumAtRelease + 2; }, 60000));
        QCOMPARE(scan.replayValue(), held);
        QCOMPARE(bar->Value(), held);
        // The first number stays with the held pass while the total goes on growing.
        QCOMPARE(countCaption(s), QStringLiteral("Count: %1 (%2)").arg(held).arg(scan.replayMaximum()));

        // ">>" follows the newest pass again.
        s.button("cmdGotoEnd")->click();
        QVERIFY(scan.showingNewestPass());
        const qint32 maximumAtEnd = scan.replayMaximum();
        QVERIFY(waitUntil([&] { return scan.replayMaximum() > maximumAtEnd; }, 60000));
        QCOMPARE(bar->Value(), bar->Max());
        // At the live end the caption has one number, the newest pass that has ended. passCount()
        // is one ahead because it takes in the pass under way: at 9 the caption says 8.
        QCOMPARE(countCaption(s), QStringLiteral("Count: %1").arg(scan.passCount() - 1));
    }

    // A scan of a single pass is read like a longer one, saved or not.
    void scanEndedAfterItsFirstPassIsRead_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::newRow("saved") << QByteArray("AutoSaveScan=1\n");
        QTest::newRow("declined") << QByteArray();
    }
    void scanEndedAfterItsFirstPassIsRead()
    {
        QFETCH(QByteArray, settings);
        ScanningWindow s({}, settings);
        QVERIFY(s.t);
        s.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.window()));
        scanAndStop(s, 0);
        // Empty settings mean that the save question opens, and it is declined here. The pass must
        // stay readable on the plot all the same.
        if (settings.isEmpty()) {
            QWidget *save = topLevel("frmDlgFileSave");
            QVERIFY(save);
            child<QPushButton>(save, "cmdNoSave")->click();
            QVERIFY(waitUntil([&] { return !exists("frmDlgFileSave"); }));
        }
        QCOMPARE(s.window().recording().recordCount(), 1);
        const QString readout = readoutAt915(s);
        // The levels given by the radio already carry their sign, so no minus is added to the text
        // here.
        QVERIFY2(readout.contains(QStringLiteral("Last: %1\n").arg(s.levels.value(96))), qPrintable(readout));
    }

    void exportWritesThreeFilesBesideTheOpenRecording()
    {
        ScanningWindow s({}, "AutoSaveScan=1\n");
        QVERIFY(s.t);
        scanAndStop(s, 2);
        QCOMPARE(s.saved().size(), 1);
        auto *exportAction = s.t->find<QAction>("mnuExportRecording");
        // The menu sets its actions on or off when it is about to open. Nobody opens it here, so
        // the signal is sent by hand; otherwise isEnabled() would give an old state.
        emit s.window().form().displayMenu->aboutToShow();
        QVERIFY(exportAction->isEnabled());
        exportAction->trigger();
        // The window goes on answering while the export runs.
        QVERIFY(waitUntil(
            [&] { return s.window().form().bannerBox->text().startsWith(QLatin1String("Exported: ")); },
            60000));
        // Takes off ".dat", so the three exported names share the recording's stem.
        const QString stem = s.saved().first().chopped(4);
        for (const QString &name : {stem + QStringLiteral(".csv"), stem + QStringLiteral("-waterfall.png"),
                                    stem + QStringLiteral("-occupancy.csv")})
            QVERIFY2(s.data().exists(name), qPrintable(name));
        QCOMPARE(s.t->messages.shown.size(), 0);

        s.button("cmdConnect")->click();
        QVERIFY(waitUntil([&] { return s.window().scanStatus().active(); }, 60000));
        // During a scan the export must be off, though a recording could be exported just before.
        emit s.window().form().displayMenu->aboutToShow();
        QVERIFY(!exportAction->isEnabled());
    }

    // "Quit" and "Yes" during a scan leave its passes in the working file;
    // the next start lists them at once. A scan the user declined stays
    // out of the list after a restart too, and goes with the next scan.
    void passesLeftByAQuitAreListedAtTheNextStart()
    {
        ScanningWindow s({});
        QVERIFY(s.t);
        s.window().show();
        s.button("cmdConnect")->click();
        QVERIFY(waitUntil([&] { return s.window().scanStatus().passCount() > 2; }, 60000));
        s.window().requestQuit();
        QWidget *quit = topLevel("frmScanQuit");
        QVERIFY(quit);
        child<QPushButton>(quit, "cmdYes")->click();
        // The window shuts down after the click, not within it, so the working file is read only
        // once that is over.
        QVERIFY(waitUntil([&] { return s.window().hasShutDown(); }, 60000));
        const QList<ScanRecord> passes = recordsOf(s.data().filePath(RecordingFiles::WorkingFileName));
        // The third pass was under way at the quit, so two had ended for certain.
        QVERIFY(passes.size() >= 2);
        QCOMPARE(s.saved(), QStringList());

        restart(s);
        // The expected name comes from the first pass, since the scan's own start time is not
        // known to the test.
        const QString kept = RecordingFiles::datedNameOf(passes.first());
        // Loading the window is enough to move the passes to their dated name; no scan has been
        // started yet.
        QCOMPARE(s.saved(), QStringList{kept});
        QVERIFY(!s.data().exists(RecordingFiles::WorkingFileName));
        QCOMPARE(recordsOf(s.data().filePath(kept)).size(), passes.size());
        QCOMPARE(listedInTheRestoreDialog(s), QStringList{kept});
        QCOMPARE(s.t->messages.shown.size(), 0);

        // Declined, then restarted: nothing new is listed.
        QVERIFY(s.data().remove(kept));
        scanAndStop(s, 1);
        QWidget *save = topLevel("frmDlgFileSave");
        QVERIFY(save);
        child<QPushButton>(save, "cmdNoSave")->click();
        QVERIFY(waitUntil([&] { return !exists("frmDlgFileSave"); }));
        // The number is noted to show that the restart leaves the declined passes lying where they
        // are. A quit leaves its passes under the same file name, yet those are moved to a dated
        // one, so the start has to tell the two cases apart.
        const qint64 declined = recordsOf(s.data().filePath(RecordingFiles::WorkingFileName)).size();
        QVERIFY(declined >= 1);
        restart(s);
        QCOMPARE(s.saved(), QStringList());
        QCOMPARE(listedInTheRestoreDialog(s), QStringList());
        QCOMPARE(recordsOf(s.data().filePath(RecordingFiles::WorkingFileName)).size(), declined);
        s.button("cmdConnect")->click();
        QVERIFY(waitUntil([&] { return s.window().scanStatus().active(); }, 60000));
        // The new scan takes over the working file without first keeping the declined passes under
        // a dated name.
        QCOMPARE(s.saved(), QStringList());
        QCOMPARE(s.t->messages.shown.size(), 0);
    }

    // Two programs whose data directory is one: the second finds the first
    // recording there, says so and records nothing until the first program
    // has ended; each radio's passes are then found whole.
    void secondProgramWaitsForTheFirstToEnd()
    {
        // The second radio has a carrier more than the first, so a pass shows by its levels which
        // of the two it came from.
        const QStringList strongCarrier{QStringLiteral("--signal"), QStringLiteral("920.0:-40")};
        ScanningWindow first({});
        ScanningWindow second(strongCarrier, "Forever=1\n");
        QVERIFY(first.t && second.t);
        const QList<int> secondLevels = RadioSimProcess::stepLevels(Carriers + strongCarrier);
        QVERIFY(secondLevels != first.levels);
        // The one directory, as an installed program's instances share it.
        QVERIFY(second.data().rmdir(second.data().path()));
        QVERIFY(QFile::link(first.data().path(), second.window().dataDirectory()));

        first.button("cmdConnect")->click();
        QVERIFY(waitUntil([&] { return first.window().scanStatus().passCount() > 2; }, 60000));
        const auto refusals = [&] {
            return second.t->messages.countWithTitle(QStringLiteral("Filesystem Error"));
        };
        // A second refusal shows that the waiting program tries again by itself.
        QVERIFY(waitUntil([&] { return refusals() >= 2; }, 60000));
        // A reference into a list that grows with each refusal, so it is used up before the event
        // loop runs again.
        const ScriptedMessages::Shown &refusal = second.t->messages.shown.first();
        QCOMPARE(refusal.text, QStringLiteral("Unspecified File I/O Error"));
        QVERIFY2(refusal.detail.startsWith(
                     QStringLiteral("Another program (process %1) is recording into the data directory")
                         .arg(QCoreApplication::applicationPid())),
                 qPrintable(refusal.detail));
        QCOMPARE(second.t->messages.shown.size(), refusals());
        QVERIFY(!second.window().scanStatus().active());
        // A program that was refused must not ask its radio for levels either.
        QVERIFY(!second.radio.receivedBytes().contains("RSSI!"));
        QVERIFY(first.window().scanStatus().active());
        QCOMPARE(first.saved(), QStringList());

        // Saved, and the first program goes on holding the directory.
        first.button("cmdStopTest")->click();
        QVERIFY(waitUntil([&] { return topLevel("frmDlgFileSave"); }, 60000));
        child<QLineEdit>(topLevel("frmDlgFileSave"), "txtFileName")->setText(QStringLiteral("first"));
        child<QPushButton>(topLevel("frmDlgFileSave"), "cmdSave")->click();
        QVERIFY(waitUntil([&] { return !exists("frmDlgFileSave"); }));
        // The count is taken after the save, so a further refusal can only come from a hold that
        // outlasted it.
        const qsizetype refusedBefore = refusals();
        QVERIFY(waitUntil([&] { return refusals() > refusedBefore; }, 60000));
        QCOMPARE(first.saved(), QStringList{QStringLiteral("first.dat")});

        // A copy, taken while the first window exists, because the directory is still read after
        // that window is gone.
        const QDir data = first.data();
        // Destroying the window stands for the end of the first program and gives up its hold on
        // the directory.
        first.t->window.reset();
        QVERIFY(waitUntil([&] { return second.window().scanStatus().passCount() > 2; }, 60000));
        QVERIFY(recordsOf(data.filePath(QStringLiteral("first.dat"))).size() >= 3);
        // The levels of the two radios differ, so a single pass of the other in either file would
        // fail these checks.
        QVERIFY(allFrom(recordsOf(data.filePath(QStringLiteral("first.dat"))), first.levels));
        QVERIFY(allFrom(recordsOf(data.filePath(RecordingFiles::WorkingFileName)), secondLevels));
        // No third recording may appear: the second program must not have taken anything of the
        // first for passes to be kept.
        QCOMPARE(data.entryList({QStringLiteral("*.dat")}, QDir::Files),
                 (QStringList{QStringLiteral("first.dat"), RecordingFiles::WorkingFileName}));
    }

    void reconnectionWaitsForTheSaveQuestion()
    {
        // The radio closes after 200 replies, one pass of 128 and 72 steps more. The scan so ends
        // by itself with a pass to save, and the question opens without a stop being pressed.
        ScanningWindow s({QStringLiteral("--closed-every"), QStringLiteral("200")}, {}, 0.02);
        QVERIFY(s.t);
        s.button("cmdConnect")->click();
        QVERIFY(waitUntil([&] { return topLevel("frmDlgFileSave"); }, 60000));
        // Counted with the question already open, so a login from here on would be one that did
        // not wait for the answer.
        const qsizetype logins = s.radio.receivedBytes().count("PASS RJ36");
        // No login may come while the question is open: a bounded wait past
        // the connection watchdog's tick.
        QTest::qWait(s.window().time().scaled(12000));
        QCOMPARE(s.radio.receivedBytes().count("PASS RJ36"), logins);
        QVERIFY(!s.window().scanStatus().active());
        child<QPushButton>(topLevel("frmDlgFileSave"), "cmdNoSave")->click();
        // Any answer frees the connection; declining is enough for a new login and a new scan.
        QVERIFY(waitUntil([&] { return s.radio.receivedBytes().count("PASS RJ36") > logins; }, 60000));
        QVERIFY(waitUntil([&] { return s.window().scanStatus().active(); }, 60000));
    }
};

QTEST_MAIN(LookBackTest)
#include "LookBackTest.moc"
