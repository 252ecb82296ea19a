#include "ScanningWindow.h"
#include "WaitUntil.h"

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
    QVERIFY(waitUntil([&] { return s.window().scanStatus().active(); }, 60000));
    QVERIFY(waitUntil([&] { return s.window().scanStatus().passCount() > passes; }, 60000));
    s.button("cmdStopTest")->click();
    QVERIFY(waitUntil([&] { return !s.window().scanStatus().active(); }, 60000));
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
        QVERIFY(waitUntil([&] { return !exists("frmDlgFileSave"); }));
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
        waitUntil([&] { return s.window().scanStatus().replayValue() == 1; });
        QCOMPARE(s.window().scanStatus().replayValue(), 1);
        QCOMPARE(s.window().scanStatus().replayMaximum(), passes);
        QCOMPARE(s.window().captions().text(StatusCaptions::PassCount),
                 QStringLiteral("Count: 1 (%1)").arg(passes));

        auto *bar = s.t->find<SpanBar::ScrollLong>("scrollTime");
        QVERIFY(bar);
        bar->setFocus();
        QTest::keyClick(bar->focusProxy() ? bar->focusProxy() : bar, Qt::Key_Right);
        waitUntil([&] { return s.window().scanStatus().replayValue() == 2; });
        QCOMPARE(s.window().scanStatus().replayValue(), 2);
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
        s.t->messages.answers = {MessageAnswer::Yes};
        child<QAction>(restore, "mnuDeleteScans")->trigger();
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
        QVERIFY(!s.data().exists(QStringLiteral("site1.dat")));
        QCOMPARE(list->count(), 0);
        child<QPushButton>(restore, "cmdCancel")->click();
        QVERIFY(waitUntil([&] { return !exists("frmScanRestore"); }));
        QVERIFY(s.window().isEnabled());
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
        QVERIFY(waitUntil(
            [&] { return s.window().form().bannerBox->text().startsWith(QLatin1String("Exported: ")); },
            60000));
        const QString stem = s.saved().first().chopped(4);
        for (const QString &name : {stem + QStringLiteral(".csv"), stem + QStringLiteral("-waterfall.png"),
                                    stem + QStringLiteral("-occupancy.csv")})
            QVERIFY2(s.data().exists(name), qPrintable(name));
        QCOMPARE(s.t->messages.shown.size(), 0);

        s.button("cmdConnect")->click();
        QVERIFY(waitUntil([&] { return s.window().scanStatus().active(); }, 60000));
        emit s.window().form().displayMenu->aboutToShow();
        QVERIFY(!exportAction->isEnabled());
    }

    void reconnectionWaitsForTheSaveQuestion()
    {
        ScanningWindow s({QStringLiteral("--closed-every"), QStringLiteral("200")}, {}, 0.02);
        QVERIFY(s.t);
        s.button("cmdConnect")->click();
        QVERIFY(waitUntil([&] { return topLevel("frmDlgFileSave"); }, 60000));
        const qsizetype logins = s.radio.receivedBytes().count("PASS RJ36");
        // No login may come while the question is open: a bounded wait past
        // the connection watchdog's tick.
        QTest::qWait(s.window().time().scaled(12000));
        QCOMPARE(s.radio.receivedBytes().count("PASS RJ36"), logins);
        QVERIFY(!s.window().scanStatus().active());
        child<QPushButton>(topLevel("frmDlgFileSave"), "cmdNoSave")->click();
        QVERIFY(waitUntil([&] { return s.radio.receivedBytes().count("PASS RJ36") > logins; }, 60000));
        QVERIFY(waitUntil([&] { return s.window().scanStatus().active(); }, 60000));
    }
};

QTEST_MAIN(LookBackTest)
#include "LookBackTest.moc"
