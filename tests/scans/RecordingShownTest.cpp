/*
 * Drives the real main window through its menus, dialogs and keys, and checks the captions, the
 * pointer readout and the plot image of the recording on show. WindowWithRecordings writes files
 * of made-up passes into the window's data directory, opens one through the dialog and pages with
 * the scroll bar. For surveys still being recorded, a second ScanRecording on the same directory
 * plays the other program. Much of what the window does arrives later through the event loop, so
 * the tests wait for a condition and then compare.
 */
#include "TestWindow.h"
#include "WaitUntil.h"

#include "analyzer/AnalyzerWindow.h"
#include "analyzer/RecordingAnalysis.h"

#include "display/PlotCanvas.h"
#include "model/PlotColors.h"
#include "model/PlotGeometry.h"
#include "model/ScanStatus.h"
#include "model/SpectrumStore.h"
#include "model/StatusCaptions.h"
#include "platform/UpDown.h"
#include "recordings/EventsFile.h"
#include "recordings/ScanRecord.h"
#include "recordings/SidecarFiles.h"
#include "scans/RecordingGrowth.h"
#include "scans/ScanControls.h"
#include "scans/ScanRecording.h"

#include <spanbar/ScrollLong.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Every step of pass n reads -(80 + n) dBm, its peak 10 dB stronger, its
// average 5 dB weaker.
ScanRecord pass(int number)
{
    // Levels are stored without their minus sign, so a peak 10 dB stronger is a smaller number:
    // pass 2 holds 82, 72 and 87, read out as -82, -72 and -87.0.
    ScanRecord record;
    record.PassNumber = number;
    record.PassTime = QByteArray("10-30-2009  16:48:") + QByteArray::number(10 + number);
    const auto level = static_cast<uint8_t>(80 + number);
    record.LastLevels.fill(level);
    record.PeakLevels.fill(static_cast<uint8_t>(level - 10));
    record.AverageLevels.fill(static_cast<uint8_t>(level + 5));
    return record;
}

// Records follow each other with nothing between them, so the length of the bytes alone tells how
// many passes there are.
QByteArray passes(int count)
{
    QByteArray bytes;
    for (int n = 1; n <= count; ++n)
        bytes += encodeScanRecord(pass(n));
    return bytes;
}

// Returns the first visible match, or null when there is none, so a dialog that is closed but not
// yet destroyed is not taken for an open one.
QWidget *topLevel(const char *name)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(name) && widget->isVisible())
            return widget;
    return nullptr;
}

// Unlike topLevel, this also finds hidden widgets. Waiting for it to turn false therefore waits
// until the dialog is destroyed, not just closed.
bool exists(const char *name)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(name))
            return true;
    return false;
}

// The real window, started, with recordings in its data directory.
struct WindowWithRecordings {
    TestWindow t;
    // The plot's geometry is in twips, here 15 to a pixel, so a width of 150 twips would cover 10
    // pixels.
    TwipsLayout twips{15, 15};

    explicit WindowWithRecordings(const QMap<QString, QByteArray> &recordings)
    {
        t.window->load();
        t.window->show();
        // The files are written after the window is loaded and shown, but before a test opens the
        // dialog that lists them. Each QFile closes at the end of its turn, which flushes it.
        for (auto it = recordings.cbegin(); it != recordings.cend(); ++it) {
            QFile file(data().filePath(it.key()));
            if (file.open(QIODevice::WriteOnly))
                file.write(it.value());
        }
    }

    MainWindow &window() { return *t.window; }
    QDir data() { return QDir(window().dataDirectory()); }
    // A deep copy, so that an image kept from before a change does not follow later painting.
    QImage plotImage() { return window().form().plot->readings().copy(); }
    QString caption(StatusCaptions::Line line) { return window().captions().text(line); }
    QString banner() { return window().form().bannerBox->text(); }

    // Chosen in "Open Saved Scan"; before "Open" is pressed, meanwhile runs.
    void open(const QString &name, const std::function<void()> &meanwhile = {})
    {
        window().form().openSavedScanAction->trigger();
        QWidget *dialog = topLevel("frmScanRestore");
        // A failing QVERIFY in here only leaves this helper. The test is marked as failed, but its
        // body goes on after the call.
        QVERIFY(dialog);
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("lstScans"));
        // The match is on the whole text, so a survey in progress needs its "(recording now)"
        // ending in the name as well.
        const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        list->setCurrentItem(found.first());
        // Runs with the item already selected, so a test can spoil the file between its listing
        // and its opening.
        if (meanwhile)
            meanwhile();
        dialog->findChild<QPushButton *>(QStringLiteral("cmdOpenScan"))->click();
        // The dialog must be gone before the next one is looked up by the same name.
        QVERIFY(waitUntil([&] { return !exists("frmScanRestore"); }));
    }

    void pageRight()
    {
        auto *bar = t.find<SpanBar::ScrollLong>(QStringLiteral("scrollTime"));
        bar->setFocus();
        // A widget with a focus proxy hands its keyboard focus to that proxy, so the key goes
        // there. One press moves one pass on; callers then wait for the caption, as the replay may
        // come later.
        QTest::keyClick(bar->focusProxy() ? bar->focusProxy() : bar, Qt::Key_Right);
    }

    // The readout for the pointer over the column of step 40 (903.8 MHz).
    QString readoutAtStep40()
    {
        PlotCanvas *plot = window().form().plot;
        const PlotGeometry &geometry = window().plotGeometry();
        // The first column shows step 32 less LowBandSteps. With 0 extra steps, step 40 is in
        // column 8; with 16 it is in column 24. Taking the geometry anew on each call keeps this
        // right after a limit changed.
        const int column = 40 - 32 + geometry.LowBandSteps;
        const int x = twips.pixelsX(column * geometry.StepWidth + geometry.StepWidth / 2);
        // Going one pixel lower first makes the second move a real change of position, even if the
        // pointer already stood there from an earlier readout.
        QTest::mouseMove(plot, QPoint(x, plot->height() / 2 + 1));
        QTest::mouseMove(plot, QPoint(x, plot->height() / 2));
        return t.find<QPlainTextEdit>(QStringLiteral("txtStatBox"))->toPlainText();
    }

    // Whether the last bar of step 40 stands in its column.
    bool barOfStep40Drawn()
    {
        // Looks at one pixel a third into the column and in the third row from the bottom. It
        // tells that a bar in the last level's colour is there, not how high it reaches.
        const PlotGeometry &geometry = window().plotGeometry();
        const int column = 40 - 32 + geometry.LowBandSteps;
        const QImage image = plotImage();
        const int x = twips.pixelsX(column * geometry.StepWidth + geometry.StepWidth / 3);
        return image.pixelColor(x, image.height() - 3) == window().plotColors().LastColor;
    }
};

// Another program's scan in the data directory: held, started, two passes recorded.
bool recordTwoPasses(ScanRecording &recorder)
{
    // The order matters, and && stops at the first failure: the directory is held, then the
    // working file started, then passes appended. The recorder must outlive the checks, because
    // the survey is listed as being recorded only while a program holds the directory.
    QString problem;
    return recorder.holdDataDirectory(&problem) == DataDirectoryLock::Status::Held
           && recorder.startWorking(&problem) == ScanRecording::StartResult::Recording
           && recorder.append(pass(1), &problem) && recorder.append(pass(2), &problem);
}

// Levels 82, 72 and 87 of pass 2. No other pass gives this text, so it also proves which pass the
// readout comes from.
const QString Pass2Readout = QStringLiteral("Freq: 903.8 mHz\nLast: -82\nPeak: -72\nAve: -87.0");

}  // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds. Each
// run makes a new WindowWithRecordings, so nothing opened in one run is still open in the next.
class RecordingShownTest : public QObject {
    Q_OBJECT
private slots:
    void recordingIsReadWhateverItsLength_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one pass") << 1;
        QTest::newRow("three passes") << 3;
    }
    void recordingIsReadWhateverItsLength()
    {
        QFETCH(int, count);
        WindowWithRecordings w({{QStringLiteral("a.dat"), passes(count)}});
        QVERIFY(QTest::qWaitForWindowExposed(&w.window()));
        w.open(QStringLiteral("a.dat"));
        // Opening shows the first pass whatever the count, so the readout below is that of level
        // 81 in both rows.
        QCOMPARE(w.caption(StatusCaptions::PassCount), QStringLiteral("Count: 1 (%1)").arg(count));
        QCOMPARE(w.readoutAtStep40(), QStringLiteral("Freq: 903.8 mHz\nLast: -81\nPeak: -71\nAve: -86.0"));
    }

    // The plot shows the pass its strip names, also after the plot was
    // erased under it.
    void replayedPassIsDrawnAgainAfterTheRebuild_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("sameImage");
        QTest::newRow("Display Color's, OK") << "colours ok" << true;
        QTest::newRow("Display Color's, Cancel") << "colours cancel" << true;
        QTest::newRow("line view and back") << "line view" << true;
        // Moving a limit changes the span of the axis and with it the picture, so these rows check
        // only the caption, the bar and the readout.
        QTest::newRow("lower frequency limit") << "lower limit" << false;
        QTest::newRow("upper frequency limit") << "upper limit" << false;
    }
    void replayedPassIsDrawnAgainAfterTheRebuild()
    {
        QFETCH(QString, change);
        QFETCH(bool, sameImage);
        WindowWithRecordings w({{QStringLiteral("a.dat"), passes(3)}});
        QVERIFY(QTest::qWaitForWindowExposed(&w.window()));
        w.open(QStringLiteral("a.dat"));
        w.pageRight();
        // The result is ignored on purpose of the compare that follows, which prints the actual
        // caption if the wait ran out.
        waitUntil([&] { return w.caption(StatusCaptions::PassCount) == QStringLiteral("Count: 2 (3)"); });
        QCOMPARE(w.caption(StatusCaptions::PassCount), QStringLiteral("Count: 2 (3)"));
        const QImage before = w.plotImage();
        // Shows that the check finds the bar before the change; otherwise finding it afterwards
        // would prove little.
        QVERIFY(w.barOfStep40Drawn());

        if (change.startsWith(QLatin1String("colours"))) {
            w.t.find<QAction>(QStringLiteral("mnuDisplayColor"))->trigger();
            QWidget *dialog = topLevel("frmColorPalette");
            QVERIFY(dialog);
            const char *button = change.endsWith(QLatin1String("ok")) ? "cmdApplyColor" : "cmdCancelColor";
            dialog->findChild<QPushButton *>(QLatin1String(button))->click();
            // The window is disabled while the colour dialog is open, so being enabled again marks
            // the end of the dialog's work.
            QVERIFY(waitUntil([&] { return w.window().isEnabled(); }));
        } else if (change == QLatin1String("line view")) {
            // Switching there and back must end in the very same picture, with pass 2 drawn again.
            w.window().options().setLineView(true);
            w.window().options().setLineView(false);
        } else {
            const char *spinner = change == QLatin1String("lower limit") ? "udFLLimit" : "udFULimit";
            auto *limit = w.t.find<UpDown>(QLatin1String(spinner));
            limit->setValue(2);
        }

        QCOMPARE(w.caption(StatusCaptions::PassCount), QStringLiteral("Count: 2 (3)"));
        QVERIFY(w.barOfStep40Drawn());
        // Compares every pixel, so a bar of another pass or a missing colour would show here,
        // beyond the single pixel tested above.
        if (sameImage)
            QCOMPARE(w.plotImage(), before);
        QCOMPARE(w.readoutAtStep40(), Pass2Readout);
    }

    // What is open stays open and shown when the chosen recording cannot be
    // opened; with nothing open, nothing is named.
    void failedOpenLeavesWhatIsShown_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("openBefore");
        QTest::newRow("vanished") << "vanished" << true;
        QTest::newRow("a folder now") << "folder" << true;
        QTest::newRow("emptied") << "empty" << true;
        QTest::newRow("cut short") << "short" << true;
        QTest::newRow("unreadable") << "unreadable" << true;
        // The only row with nothing open beforehand; it checks that a failed open does not leave a
        // name or an open state behind.
        QTest::newRow("vanished, nothing open") << "vanished" << false;
    }
    void failedOpenLeavesWhatIsShown()
    {
        QFETCH(QString, how);
        QFETCH(bool, openBefore);
        WindowWithRecordings w({{QStringLiteral("a.dat"), passes(3)}, {QStringLiteral("b.dat"), passes(2)}});
        QVERIFY(QTest::qWaitForWindowExposed(&w.window()));
        if (openBefore) {
            w.open(QStringLiteral("a.dat"));
            // Paging to pass 2 sets the state apart from a fresh opening: a window that reopened
            // a.dat would show pass 1 and fail the compares.
            w.pageRight();
            waitUntil([&] { return w.caption(StatusCaptions::PassCount) == QStringLiteral("Count: 2 (3)"); });
            QCOMPARE(w.caption(StatusCaptions::PassCount), QStringLiteral("Count: 2 (3)"));
        }
        // Everything visible is noted before the attempt, so the checks below compare with this
        // state and hold whether or not a recording was open.
        const QImage image = w.plotImage();
        const QString banner = w.banner();
        const bool bannerShown = w.window().form().bannerBox->isVisible();
        QStringList captions;
        for (StatusCaptions::Line line : {StatusCaptions::Status, StatusCaptions::PassCount,
                                          StatusCaptions::Elapsed, StatusCaptions::ShownPassTime})
            captions << w.caption(line);

        const QString target = w.data().filePath(QStringLiteral("b.dat"));
        bool unreadable = false;
        // The callback runs when b.dat is already selected in the list, so the opening meets a
        // file that changed after it was listed.
        w.open(QStringLiteral("b.dat"), [&] {
            // For the folder case the file has to go first, as a directory cannot be made where a
            // file of that name stands.
            if (how == QLatin1String("vanished") || how == QLatin1String("folder"))
                QFile::remove(target);
            if (how == QLatin1String("folder"))
                QDir().mkpath(target);
            if (how == QLatin1String("empty") || how == QLatin1String("short")) {
                QFile file(target);
                // Truncating alone gives the empty case. The short case then writes one byte less
                // than a whole record, so not even one pass can be read.
                if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && how == QLatin1String("short"))
                    file.write(passes(1).left(ScanRecord::Size - 1));
            }
            if (how == QLatin1String("unreadable")) {
                QFile::setPermissions(target, QFileDevice::WriteOwner);
                QFile probe(target);
                // Some accounts can read a file despite its permissions. The probe finds out
                // whether the removed right has any effect here.
                unreadable = !probe.open(QIODevice::ReadOnly);
            }
        });
        // Where the file stayed readable nothing failed, so there is no failure to check and the
        // row is skipped.
        if (how == QLatin1String("unreadable") && !unreadable)
            QSKIP("running with rights that ignore file permissions");

        waitUntil([&] { return w.t.messages.countWithTitle(QStringLiteral("Filesystem Error")) == 1; });
        // Waiting stops at the first message; the compare then insists on exactly one.
        QCOMPARE(w.t.messages.countWithTitle(QStringLiteral("Filesystem Error")), 1);
        QCOMPARE(w.banner(), banner);
        QCOMPARE(w.window().form().bannerBox->isVisible(), bannerShown);
        QCOMPARE(w.plotImage(), image);
        QStringList after;
        for (StatusCaptions::Line line : {StatusCaptions::Status, StatusCaptions::PassCount,
                                          StatusCaptions::Elapsed, StatusCaptions::ShownPassTime})
            after << w.caption(line);
        QCOMPARE(after, captions);
        QCOMPARE(w.window().scanStatus().recordingOpen(), openBefore);
        if (!openBefore) {
            QVERIFY(w.window().recording().openPath().isEmpty());
            // Without an open recording there is no readout and no pass to page to, so the
            // remaining checks do not apply.
            return;
        }
        QCOMPARE(QFileInfo(w.window().recording().openPath()).fileName(), QStringLiteral("a.dat"));
        QCOMPARE(w.readoutAtStep40(), Pass2Readout);
        // The bar still pages through what is open.
        w.pageRight();
        waitUntil([&] { return w.caption(StatusCaptions::PassCount) == QStringLiteral("Count: 3 (3)"); });
        QCOMPARE(w.caption(StatusCaptions::PassCount), QStringLiteral("Count: 3 (3)"));
    }

    // A survey another program records into the data directory now is
    // listed, opens for reading only and grows on the replay bar as its
    // passes come; once that program saves it, the window follows it to its
    // dated name and it grows no more.
    void surveyRecordedNowGrowsOnTheReplayBar()
    {
        WindowWithRecordings w({{QStringLiteral("a.dat"), passes(1)}});
        // A second ScanRecording on the window's own data directory acts as the other program; the
        // two share only the files there.
        ScanRecording recorder(w.window().dataDirectory());
        QVERIFY(recordTwoPasses(recorder));
        QString problem;

        w.open(QStringLiteral("lastScan.dat (recording now)"));
        QCOMPARE(w.caption(StatusCaptions::PassCount), QStringLiteral("Count: 1 (2)"));
        // The window reads the recorder's working file itself, yet its own recording does not
        // count as working, since it is not the one that writes.
        QVERIFY(w.window().recording().isOpenAs(recorder.workingPath()));
        QVERIFY(!w.window().recording().isWorking());

        // A pass more: the bar holds it, the pass on show stays.
        QVERIFY(recorder.append(pass(3), &problem));
        QVERIFY(waitUntil(
            [&] { return w.caption(StatusCaptions::PassCount) == QStringLiteral("Count: 1 (3)"); }));
        // At the newest, the bar moves on with each new pass.
        w.t.find<QPushButton>(QStringLiteral("cmdGotoEnd"))->click();
        QCOMPARE(w.caption(StatusCaptions::PassCount), QStringLiteral("Count: 3 (3)"));
        // With the bar at 3 of 3, the fourth pass moves both numbers. Before, at 1 of 2, a new
        // pass raised only the number in brackets.
        QVERIFY(recorder.append(pass(4), &problem));
        QVERIFY(waitUntil(
            [&] { return w.caption(StatusCaptions::PassCount) == QStringLiteral("Count: 4 (4)"); }));
        QCOMPARE(w.caption(StatusCaptions::ShownPassTime), QStringLiteral("10-30-2009  16:48:14"));

        QString saved;
        QVERIFY(recorder.saveWorkingAs(QStringLiteral("2009-10-30_16-48-11.dat"), false, &saved, &problem));
        // The window is told nothing directly; that the file has a new name reaches it by its own
        // watching, so the banner needs a wait.
        QVERIFY(waitUntil([&] { return w.banner() == saved; }));
        QVERIFY(w.window().recording().openPath().endsWith(u'/' + saved));
        // The recorder's next scan is another recording.
        QCOMPARE(recorder.startWorking(&problem), ScanRecording::StartResult::Recording);
        // This pass goes into a new working file. A window that still followed the old name
        // instead of the saved recording would now change its count.
        QVERIFY(recorder.append(pass(1), &problem));
        // The point is that nothing more comes: ten of the window's polls.
        QTest::qWait(w.window().time().scaled(10 * RecordingGrowth::PollMs));
        // Still four of four: neither the saved file nor the recorder's new scan has added a pass.
        QCOMPARE(w.caption(StatusCaptions::PassCount), QStringLiteral("Count: 4 (4)"));
        // The window wrote nothing into what it watched.
        QFile kept(w.data().filePath(saved));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // Compared byte for byte with the four passes the recorder appended, so an added, lost or
        // altered byte would fail.
        QCOMPARE(kept.readAll(), passes(4));
    }

    // The analyzer takes no note in a survey another program records now, and says so; once
    // that program saved it, the note goes beside the recording under its name.
    void surveyRecordedNowTakesNotesOnceSaved()
    {
        WindowWithRecordings w({{QStringLiteral("a.dat"), passes(1)}});
        ScanRecording recorder(w.window().dataDirectory());
        QVERIFY(recordTwoPasses(recorder));
        QString problem;
        w.open(QStringLiteral("lastScan.dat (recording now)"));
        w.t.find<QAction>(QStringLiteral("mnuAnalyzer"))->trigger();
        AnalyzerWindow *analyzer = w.window().analyzer();
        QVERIFY(analyzer);
        const RecordingFollower &follower = analyzer->recording();
        // Both conditions are needed: the analyzer must have taken up the working file and also
        // have finished loading it before its button and label are judged.
        QVERIFY(
            waitUntil([&] { return follower.path() == recorder.workingPath() && !follower.isLoading(); }));
        auto *note = analyzer->findChild<QPushButton *>(QStringLiteral("cmdNote"));
        QVERIFY(!note->isEnabled());
        QVERIFY(analyzer->findChild<QLabel *>(QStringLiteral("lblNotes"))
                    ->text()
                    .contains(QStringLiteral("Another program is still recording")));

        QString saved;
        QVERIFY(recorder.saveWorkingAs(QStringLiteral("2009-10-30_16-48-11.dat"), false, &saved, &problem));
        // The button itself signals that the analyzer noticed the save; a click before that would
        // do nothing, as a disabled button ignores it.
        QVERIFY(waitUntil([&] { return note->isEnabled(); }));
        note->click();
        auto *dialog = analyzer->findChild<QDialog *>(QStringLiteral("dlgNote"));
        QVERIFY(dialog);
        dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtNote"))->setPlainText(QStringLiteral("saved"));
        dialog->accept();
        // Read back from disk under the saved name, which proves that the note went beside the
        // dated recording and not beside the working file.
        const std::vector<Note> notes =
            readRecordingEvents(sidecarPaths(w.data().filePath(saved)).events).notes;
        QCOMPARE(notes.size(), size_t(1));
        // The window was never paged on from the first pass, and the note carries pass 1.
        QCOMPARE(notes[0].pass, 1);
        QCOMPARE(notes[0].text, QStringLiteral("saved"));
    }

    // Without a program that holds the directory, the working file is not
    // listed.
    void workingFileNobodyRecordsIsNotListed()
    {
        WindowWithRecordings w({{QStringLiteral("a.dat"), passes(1)}});
        {
            // The inner scope destroys the recorder before the dialog opens. Unlike
            // recordTwoPasses, it never calls holdDataDirectory, so no program holds the directory
            // at any point.
            ScanRecording recorder(w.window().dataDirectory());
            QString problem;
            QCOMPARE(recorder.startWorking(&problem), ScanRecording::StartResult::Recording);
            QVERIFY(recorder.append(pass(1), &problem));
        }
        w.window().form().openSavedScanAction->trigger();
        QWidget *dialog = topLevel("frmScanRestore");
        QVERIFY(dialog);
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("lstScans"));
        // Only a.dat may be listed; a working file taken into the list would make the count 2.
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("a.dat"));
        // Closes the dialog again, so that it is not left open when the window is destroyed at the
        // end of the test.
        dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
    }
};

QTEST_MAIN(RecordingShownTest)
#include "RecordingShownTest.moc"
