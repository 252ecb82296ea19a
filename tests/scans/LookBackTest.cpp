#include "ScanningWindow.h"

#include "ScrollThumb.h"
#include "display/PlotCanvas.h"

#include <spanbar/ScrollLong.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

// A dialog shown now.
QWidget *topLevel(const char *name)
{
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
    return dialog->findChild<T *>(QLatin1String(name));
}

void scanAndStop(ScanningWindow &s, int passes)
{
    s.button("cmdConnect")->click();
    QTRY_VERIFY_WITH_TIMEOUT(s.window().scanStatus().active(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(s.window().scanStatus().passCount() > passes, 60000);
    s.button("cmdStopTest")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!s.window().scanStatus().active(), 60000);
}

QWidget *openRestoreDialog(ScanningWindow &s)
{
    s.t->find<QAction>("mnuOpenSavedScan")->trigger();
    QWidget *dialog = topLevel("frmScanRestore");
    return dialog;
}

void select(QListWidget *list, const QString &name)
{
    list->clearSelection();
    const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty()) {
        list->setCurrentItem(found.first());
        found.first()->setSelected(true);
    }
}

// The pointer over the plot's column of 915.0 MHz, the strong carrier, in
// the default span; the readout's text then.
QString readoutAt915(ScanningWindow &s)
{
    PlotCanvas *plot = s.window().form().plot;
    const int column = 96 - 32;
    const int x = plot->width() * column / 128 + 2;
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
        QVERIFY(QTest::qWaitForWindowExposed(&s.window()));
        scanAndStop(s, 3);

        QWidget *save = topLevel("frmDlgFileSave");
        QVERIFY(save);
        QVERIFY(!s.window().isEnabled());
        child<QLineEdit>(save, "txtFileName")->setText(QStringLiteral("site1"));
        child<QPushButton>(save, "cmdSave")->click();
        QTRY_VERIFY(!exists("frmDlgFileSave"));
        QVERIFY(s.window().isEnabled());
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
        QTRY_COMPARE(s.window().scanStatus().replayValue(), 1);
        QCOMPARE(s.window().scanStatus().replayMaximum(), passes);
        QCOMPARE(s.window().captions().text(StatusCaptions::PassCount),
                 QStringLiteral("Count: 1 (%1)").arg(passes));

        auto *bar = s.t->find<SpanBar::ScrollLong>("scrollTime");
        QVERIFY(bar);
        bar->setFocus();
        QTest::keyClick(bar->focusProxy() ? bar->focusProxy() : bar, Qt::Key_Right);
        QTRY_COMPARE(s.window().scanStatus().replayValue(), 2);
        QCOMPARE(s.window().captions().text(StatusCaptions::PassCount),
                 QStringLiteral("Count: 2 (%1)").arg(passes));
        s.button("cmdGotoEnd")->click();
        QCOMPARE(s.window().scanStatus().replayValue(), passes);
        QVERIFY(!s.button("cmdGotoEnd")->isEnabled());

        // The pointer over the step of 915.0 MHz, the strong carrier.
        PlotCanvas *plot = s.window().form().plot;
        const int column = 96 - 32;
        const int x = s.window().form().plot->width() * column / 128 + 2;
        QTest::mouseMove(plot, QPoint(x, plot->height() / 2));
        QTRY_VERIFY(
            s.t->find<QPlainTextEdit>("txtStatBox")->toPlainText().contains(QStringLiteral("915.0 mHz")));
        QVERIFY(s.t->find<QPlainTextEdit>("txtStatBox")->toPlainText().contains(QStringLiteral("Last: -58")));

        // The open recording cannot be deleted.
        restore = openRestoreDialog(s);
        QVERIFY(restore);
        list = child<QListWidget>(restore, "lstScans");
        select(list, QStringLiteral("site1.dat"));
        s.t->messages.answers = {MessageAnswer::Yes};
        child<QAction>(restore, "mnuDeleteScans")->trigger();
        s.t->messages.settle();
        QVERIFY(s.data().exists(QStringLiteral("site1.dat")));
        child<QPushButton>(restore, "cmdCancel")->click();
        QTRY_VERIFY(!exists("frmScanRestore"));
        QVERIFY(s.window().isEnabled());

        // Another scan, declined, closes it; then it goes.
        scanAndStop(s, 1);
        save = topLevel("frmDlgFileSave");
        QVERIFY(save);
        child<QPushButton>(save, "cmdNoSave")->click();
        QTRY_VERIFY(!exists("frmDlgFileSave"));
        QVERIFY(s.window().isEnabled());
        restore = openRestoreDialog(s);
        QVERIFY(restore);
        list = child<QListWidget>(restore, "lstScans");
        select(list, QStringLiteral("site1.dat"));
        s.t->messages.answers = {MessageAnswer::Yes};
        child<QAction>(restore, "mnuDeleteScans")->trigger();
        s.t->messages.settle();
        QVERIFY(!s.data().exists(QStringLiteral("site1.dat")));
        QCOMPARE(list->count(), 0);
        child<QPushButton>(restore, "cmdCancel")->click();
        QTRY_VERIFY(!exists("frmScanRestore"));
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
        const ScanStatus &scan = s.window().scanStatus();
        QTRY_VERIFY_WITH_TIMEOUT(scan.replayMaximum() >= 4, 60000);
        auto *bar = s.t->find<SpanBar::ScrollLong>("scrollTime");
        QVERIFY(bar);
        QScrollBar *thumbBar = bar->hWnd();
        QVERIFY(thumbBar);

        // Taken at the live end and dragged to the start; the drag's steps
        // are handled before any pass can end between them.
        const QPoint press = thumbCentre(thumbBar);
        const QPoint at(2, press.y());
        QTest::mousePress(thumbBar, Qt::LeftButton, {}, press);
        QTest::mouseMove(thumbBar, (press + at) / 2);
        QCoreApplication::sendPostedEvents();
        QTest::mouseMove(thumbBar, at);
        QCoreApplication::sendPostedEvents();
        const qint32 held = bar->Value();
        const qint32 maximumAtPress = bar->Max();
        QVERIFY(held < maximumAtPress);

        QList<qint32> valuesAtPassEnds;
        connect(bar, &SpanBar::ScrollLong::PropertyChanged, this, [&](const QString &name) {
            if (name == QLatin1String("Max"))
                valuesAtPassEnds << bar->Value();
        });
        QTRY_VERIFY_WITH_TIMEOUT(bar->Max() >= maximumAtPress + 2, 60000);
        QCOMPARE(bar->Value(), held);
        QVERIFY(valuesAtPassEnds.size() >= 2);
        QCOMPARE(valuesAtPassEnds, QList<qint32>(valuesAtPassEnds.size(), held));
        // Not let go yet: the plot goes on with the live pass.
        QVERIFY(scan.showingNewestPass());

        QTest::mouseRelease(thumbBar, Qt::LeftButton, {}, at);
        QTRY_COMPARE(scan.replayValue(), held);
        QCOMPARE(countCaption(s), QStringLiteral("Count: %1 (%2)").arg(held).arg(scan.replayMaximum()));
        const QList<ScanRecord> records = recordsOf(s.data().filePath(RecordingFiles::WorkingFileName));
        QVERIFY(records.size() >= held);
        const int level = records.at(held - 1).LastLevels[96];
        QVERIFY(readoutAt915(s).contains(QStringLiteral("Last: -%1\n").arg(level)));

        // Further passes leave the pass on show.
        const qint32 maximumAtRelease = scan.replayMaximum();
        QTRY_VERIFY_WITH_TIMEOUT(scan.replayMaximum() >= maximumAtRelease + 2, 60000);
        QCOMPARE(scan.replayValue(), held);
        QCOMPARE(bar->Value(), held);
        QCOMPARE(countCaption(s), QStringLiteral("Count: %1 (%2)").arg(held).arg(scan.replayMaximum()));

        // ">>" follows the newest pass again.
        s.button("cmdGotoEnd")->click();
        QVERIFY(scan.showingNewestPass());
        const qint32 maximumAtEnd = scan.replayMaximum();
        QTRY_VERIFY_WITH_TIMEOUT(scan.replayMaximum() > maximumAtEnd, 60000);
        QCOMPARE(bar->Value(), bar->Max());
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
        if (settings.isEmpty()) {
            QWidget *save = topLevel("frmDlgFileSave");
            QVERIFY(save);
            child<QPushButton>(save, "cmdNoSave")->click();
            QTRY_VERIFY(!exists("frmDlgFileSave"));
        }
        QCOMPARE(s.window().recording().recordCount(), 1);
        const QString readout = readoutAt915(s);
        QVERIFY2(readout.contains(QStringLiteral("Last: %1\n").arg(s.levels.value(96))), qPrintable(readout));
    }

    void exportWritesThreeFilesBesideTheOpenRecording()
    {
        ScanningWindow s({}, "AutoSaveScan=1\n");
        QVERIFY(s.t);
        scanAndStop(s, 2);
        QCOMPARE(s.saved().size(), 1);
        auto *exportAction = s.t->find<QAction>("mnuExportRecording");
        emit s.window().form().displayMenu->aboutToShow();
        QVERIFY(exportAction->isEnabled());
        exportAction->trigger();
        // The window goes on answering while the export runs.
        QTRY_VERIFY_WITH_TIMEOUT(s.window().form().bannerBox->text().startsWith(QLatin1String("Exported: ")),
                                 60000);
        const QString stem = s.saved().first().chopped(4);
        for (const QString &name : {stem + QStringLiteral(".csv"), stem + QStringLiteral("-waterfall.png"),
                                    stem + QStringLiteral("-occupancy.csv")})
            QVERIFY2(s.data().exists(name), qPrintable(name));
        QCOMPARE(s.t->messages.shown.size(), 0);

        s.button("cmdConnect")->click();
        QTRY_VERIFY_WITH_TIMEOUT(s.window().scanStatus().active(), 60000);
        emit s.window().form().displayMenu->aboutToShow();
        QVERIFY(!exportAction->isEnabled());
    }

    void reconnectionWaitsForTheSaveQuestion()
    {
        ScanningWindow s({QStringLiteral("--closed-every"), QStringLiteral("200")}, {}, 0.02);
        QVERIFY(s.t);
        s.button("cmdConnect")->click();
        QTRY_VERIFY_WITH_TIMEOUT(topLevel("frmDlgFileSave"), 60000);
        const qsizetype logins = s.radio.receivedBytes().count("PASS RJ36");
        QTest::qWait(s.window().time().scaled(12000));
        QCOMPARE(s.radio.receivedBytes().count("PASS RJ36"), logins);
        QVERIFY(!s.window().scanStatus().active());
        child<QPushButton>(topLevel("frmDlgFileSave"), "cmdNoSave")->click();
        QTRY_VERIFY_WITH_TIMEOUT(s.radio.receivedBytes().count("PASS RJ36") > logins, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(s.window().scanStatus().active(), 60000);
    }
};

QTEST_MAIN(LookBackTest)
#include "LookBackTest.moc"
