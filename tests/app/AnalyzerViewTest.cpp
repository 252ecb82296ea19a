// The analyzer window beside the real main window, both on one scan of the simulated radio.
#include "ScanningWindow.h"
#include "ToolRun.h"
#include "WaitUntil.h"

#include "analyzer/AnalyzerPlot.h"
#include "analyzer/AnalyzerWindow.h"
#include "analyzer/RecordingAnalysis.h"
#include "display/ReadoutText.h"
#include "recordings/EventsFile.h"
#include "recordings/SidecarFiles.h"

#include <spanbar/ScrollLong.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

const QStringList ThirdCarrier{QStringLiteral("--signal"), QStringLiteral("921.6:-66")};

// Opened at start-up, with marker 1 away from the strongest step and set to follow it.
const QByteArray AnalyzerProfile = "[Analyzer]\nOpen=1\nMarker1Step=40\nMarker1Track=1\n";

// A table of the analyzer's tabs, brought to the front: only the tab on show is kept up to date.
QTableWidget *tableOnShow(AnalyzerWindow *analyzer, const char *name)
{
    auto *table = analyzer->findChild<QTableWidget *>(QLatin1String(name));
    auto *tabs = analyzer->findChild<QTabWidget *>(QStringLiteral("tabAnalyzer"));
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(table))
            tabs->setCurrentIndex(i);
    return table;
}

QStringList firstRows(QTableWidget *table, int column, int rows)
{
    QStringList texts;
    for (int row = 0; row < std::min(rows, table->rowCount()); ++row)
        texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
    return texts;
}

int waterfallRows(AnalyzerWindow *analyzer)
{
    const auto analysis = analyzer->recording().sharedAnalysis();
    return analysis ? analysis->waterfall().rowCount() : 0;
}

// A y of the waterfall whose row begins with `pass`, or -1.
int yOfPass(AnalyzerPlot *plot, qint64 pass)
{
    const QRect &area = plot->scene().layout.waterfall;
    for (int y = area.top(); y <= area.bottom(); ++y)
        if (plot->passAtY(y) == pass)
            return y;
    return -1;
}

// The demo's carriers as the window's radio has them, beside its own two: 921.6 MHz, and the
// jitter that makes a noise floor of bumps.
const QStringList DemoRadio{QStringLiteral("--signal"), QStringLiteral("921.6:-80"),
                            QStringLiteral("--jitter"), QStringLiteral("3"),
                            QStringLiteral("--seed"),   QStringLiteral("7")};

QByteArray report(const QStringList &arguments)
{
    return toolOutput(QStringLiteral(REPORT_TOOL_PATH), arguments);
}

// The rows of a peak table's CSV without their times, which differ in form.
QList<QByteArray> withoutTimes(const QByteArray &csv)
{
    QList<QByteArray> lines = csv.split('\n');
    for (QByteArray &line : lines)
        line.truncate(line.lastIndexOf(',') + 1);
    return lines;
}

void choose(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// The main window shown, and its analyzer opened from the menu and on show; nullptr if it is not.
AnalyzerWindow *openAnalyzer(ScanningWindow &s)
{
    s.window().show();
    s.t->find<QAction>(QStringLiteral("mnuAnalyzer"))->trigger();
    AnalyzerWindow *analyzer = s.window().analyzer();
    return analyzer && QTest::qWaitForWindowExposed(analyzer) ? analyzer : nullptr;
}

}  // namespace

class AnalyzerViewTest : public QObject {
    Q_OBJECT

private slots:
    void startedOpenItFollowsTheScan()
    {
        ScanningWindow s(ThirdCarrier, "\n" + AnalyzerProfile);
        QVERIFY(s.t);
        s.window().show();
        AnalyzerWindow *analyzer = s.window().analyzer();
        QVERIFY(analyzer);
        QVERIFY(QTest::qWaitForWindowExposed(analyzer));
        QCOMPARE(analyzer->windowTitle(), QStringLiteral("SpectrumScope Analyzer"));

        QVERIFY(s.startScanning());
        QVERIFY(waitUntil([&] { return s.window().scanStatus().passCount() >= 2; }, 60000));
        auto *peaks = tableOnShow(analyzer, "tblPeaks");
        const QStringList carriers{QStringLiteral("915.0"), QStringLiteral("921.6"), QStringLiteral("906.4")};
        waitUntil([&] { return firstRows(peaks, 1, 3) == carriers; });
        QCOMPARE(firstRows(peaks, 1, 3), carriers);
        QVERIFY(waitUntil([&] { return analyzer->plot()->markers().marker[0].step == 96; }));

        // A row per pass, as each is recorded.
        QVERIFY(waitUntil([&] { return waterfallRows(analyzer) >= 1; }));
        const int rows = waterfallRows(analyzer);
        QVERIFY(waitUntil([&] { return waterfallRows(analyzer) >= rows + 2; }, 60000));
        // No row before its pass is recorded (the count is of the pass being measured).
        QVERIFY(s.window().scanStatus().passCount() > waterfallRows(analyzer));
        s.button("cmdStopTest")->click();
        QVERIFY(waitUntil([&] { return !s.window().scanStatus().active(); }, 60000));

        // Open at the end, it opens again at the next start; its marker is kept.
        s.window().unload();
        const QByteArray profile = s.t->profileBytes();
        const qsizetype section = profile.indexOf("[Analyzer]");
        QVERIFY(section >= 0);
        QVERIFY(profile.indexOf("Open=1", section) > section);
        QVERIFY(profile.indexOf("Marker1Track=1", section) > section);
    }

    void theLiveAverageReadsAsTheMainWindowsReadout()
    {
        // Levels that move from pass to pass, so the averages have tenths.
        ScanningWindow s(
            {QStringLiteral("--jitter"), QStringLiteral("3"), QStringLiteral("--seed"), QStringLiteral("7")},
            "\n[Analyzer]\nOpen=1\nMarker1Step=96\n");
        QVERIFY(s.t);
        s.window().show();
        AnalyzerWindow *analyzer = s.window().analyzer();
        QVERIFY(analyzer);
        QVERIFY(QTest::qWaitForWindowExposed(analyzer));
        auto *markers = tableOnShow(analyzer, "tblMarkers");
        QVERIFY(s.startScanning());
        QVERIFY(waitUntil([&] { return s.window().scanStatus().passCount() >= 4; }, 60000));
        s.button("cmdStopTest")->click();
        QVERIFY(waitUntil([&] { return !s.window().scanStatus().active(); }, 60000));

        // Every step's average as the main window's readout has it, tenths and all.
        auto readoutTenths = [&](int step) {
            return readoutAverageTenths(*s.window().spectrum().entry(step), true);
        };
        auto sameAverages = [&] {
            for (int step = 32; step < 160; ++step)
                if (analyzer->plot()->traces().average[size_t(step)] != readoutTenths(step))
                    return false;
            return true;
        };
        QVERIFY(waitUntil(sameAverages));
        int withTenths = 0;
        for (int step = 32; step < 160; ++step)
            withTenths += readoutTenths(step) % 10 != 0;
        QVERIFY(withTenths > 0);
        const QString text = readoutText(96, *s.window().spectrum().entry(96), true);
        QVERIFY(
            waitUntil([&] { return text.endsWith(QStringLiteral("Ave: ") + markers->item(0, 4)->text()); }));
    }

    void theDemosCarriersMeasureAsTheReportToolMeasuresThem()
    {
        ScanningWindow s(DemoRadio, "\n[Analyzer]\nOpen=1\nMarker1Step=32\n");
        QVERIFY(s.t);
        s.window().show();
        AnalyzerWindow *analyzer = s.window().analyzer();
        QVERIFY(analyzer);
        QVERIFY(QTest::qWaitForWindowExposed(analyzer));
        QVERIFY(s.startScanning());
        QVERIFY(waitUntil([&] { return s.window().scanStatus().passCount() >= 5; }, 60000));
        s.button("cmdStopTest")->click();
        QVERIFY(waitUntil([&] { return !s.window().scanStatus().active(); }, 60000));

        // Exactly the three carriers in either trace, no bump of the floor.
        auto *peaks = tableOnShow(analyzer, "tblPeaks");
        auto *trace = analyzer->findChild<QComboBox *>(QStringLiteral("cboPeakTrace"));
        const QStringList carriers{QStringLiteral("915.0"), QStringLiteral("906.4"), QStringLiteral("921.6")};
        for (const int ofPeak : {0, 1}) {
            choose(trace, ofPeak);
            QVERIFY(waitUntil([&] { return firstRows(peaks, 1, 10) == carriers; }));
        }
        // To the next peak: through them in band order.
        choose(trace, 0);
        analyzer->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(analyzer));
        QList<int> visited;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(peaks, Qt::Key_BracketRight);
            visited << analyzer->plot()->markers().marker[0].step;
        }
        QCOMPARE(visited, (QList<int>{53, 96, 129}));

        // Looking back at pass 3 of the saved recording: the window's peaks and power are the
        // report tool's of the same pass.
        QVERIFY(
            waitUntil([&] { return waterfallRows(analyzer) == s.window().scanStatus().replayMaximum(); }));
        const QString recording = analyzer->recording().path();
        AnalyzerPlot *plot = analyzer->plot();
        QVERIFY(waitUntil([&] { return yOfPass(plot, 3) >= 0; }));
        QTest::mouseClick(plot, Qt::LeftButton, {},
                          QPoint(plot->scene().layout.waterfall.center().x(), yOfPass(plot, 3)));
        QVERIFY(waitUntil([&] { return plot->traces().last == recordsOf(recording)[2].LastLevels; }));
        for (const auto &[ofPeak, name] : {std::pair{0, "last"}, std::pair{1, "peak"}}) {
            choose(trace, ofPeak);
            QVERIFY(waitUntil([&] { return firstRows(peaks, 1, 10) == carriers; }));
            analyzer->findChild<QPushButton *>(QStringLiteral("cmdCopyPeaks"))->click();
            QCOMPARE(withoutTimes(QGuiApplication::clipboard()->text().toUtf8()),
                     withoutTimes(report({QStringLiteral("peaks"), recording, QStringLiteral("--pass"),
                                          QStringLiteral("3"), QStringLiteral("--trace"),
                                          QString::fromLatin1(name)})));
        }
        auto *power = tableOnShow(analyzer, "tblPower");
        QVERIFY(waitUntil([&] { return firstRows(power, 0, 20).contains(QStringLiteral("Grp 5")); }));
        const int row = int(firstRows(power, 0, 20).indexOf(QStringLiteral("Grp 5")));
        for (const auto &[column, name] :
             {std::pair{4, "last"}, std::pair{5, "peak"}, std::pair{6, "average"}}) {
            const QList<QByteArray> fields =
                report({QStringLiteral("power"), recording, QStringLiteral("--pass"), QStringLiteral("3"),
                        QStringLiteral("--group"), QStringLiteral("Grp5"), QStringLiteral("--trace"),
                        QString::fromLatin1(name)})
                    .split('\n')
                    .value(1)
                    .trimmed()
                    .split(',');
            QCOMPARE(power->item(row, column)->text().toUtf8(), fields.value(7));
            if (column == 4)  // the window's floor is the last levels'
                QCOMPARE(power->item(row, 3)->text().toUtf8(), fields.value(8));
        }
    }

    void aReferenceWithoutTheThirdCarrierListsItInChanges()
    {
        // The reference: a survey by the recorder of the radio without 921.6 MHz.
        QTemporaryDir dir;
        const QString reference =
            recordedSurvey(QStringLiteral(RECORDER_PATH), dir.path(),
                           Carriers
                               + QStringList{QStringLiteral("--jitter"), QStringLiteral("3"),
                                             QStringLiteral("--seed"), QStringLiteral("11")},
                           20);
        QVERIFY(!reference.isEmpty());
        ScanningWindow s(DemoRadio, "\n[Analyzer]\nOpen=1\n");
        QVERIFY(s.t);
        s.window().show();
        AnalyzerWindow *analyzer = s.window().analyzer();
        QVERIFY(analyzer);
        QVERIFY(QTest::qWaitForWindowExposed(analyzer));
        auto *changes = tableOnShow(analyzer, "tblChanges");
        analyzer->loadReference(reference);
        QVERIFY(s.startScanning());
        QVERIFY(waitUntil([&] { return s.window().scanStatus().passCount() >= 3; }, 60000));
        QVERIFY(waitUntil([&] { return firstRows(changes, 0, 10) == QStringList{QStringLiteral("921.6")}; }));
        s.button("cmdStopTest")->click();
        QVERIFY(waitUntil([&] { return !s.window().scanStatus().active(); }, 60000));
        QCOMPARE(firstRows(changes, 0, 10), QStringList{QStringLiteral("921.6")});
    }

    // A note typed during the scan goes beside its working file at once, and with it at the save;
    // the recording itself is as it was saved.
    void aNoteTypedDuringTheScanGoesWithItsRecording()
    {
        ScanningWindow s(ThirdCarrier, "AutoSaveScan=1\n");
        QVERIFY(s.t);
        AnalyzerWindow *analyzer = openAnalyzer(s);
        QVERIFY(analyzer);
        tableOnShow(analyzer, "tblNotes");
        auto *note = analyzer->findChild<QPushButton *>(QStringLiteral("cmdNote"));

        QVERIFY(s.startScanning());
        QVERIFY(waitUntil([&] { return waterfallRows(analyzer) >= 2 && note->isEnabled(); }, 60000));
        note->click();
        auto *dialog = analyzer->findChild<QDialog *>(QStringLiteral("dlgNote"));
        QVERIFY(dialog);
        dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtNote"))
            ->setPlainText(QStringLiteral("during the scan"));
        dialog->accept();
        const QString working = s.window().recording().workingPath();
        const std::vector<Note> typed = readRecordingEvents(sidecarPaths(working).events).notes;
        QCOMPARE(typed.size(), size_t(1));
        QVERIFY(typed[0].pass >= 1);

        s.button("cmdStopTest")->click();
        QVERIFY(waitUntil([&] { return s.saved().size() == 1; }, 60000));
        const QString saved = s.data().filePath(s.saved().first());
        const std::vector<Note> kept = readRecordingEvents(sidecarPaths(saved).events).notes;
        QCOMPARE(kept.size(), size_t(1));
        QCOMPARE(kept[0].text, QStringLiteral("during the scan"));
        QCOMPARE(kept[0].pass, typed[0].pass);
        QVERIFY(waitUntil(
            [&] { return analyzer->recording().path() == saved && !analyzer->recording().isLoading(); }));
        QCOMPARE(analyzer->findChild<QTableWidget *>(QStringLiteral("tblNotes"))->rowCount(), 1);
        const QByteArray verified = report({QStringLiteral("verify"), saved});
        QVERIFY2(verified.contains("is as it was saved"), verified.constData());
    }

    void aPassLookedBackAtIsShownInBothWindows()
    {
        ScanningWindow s(ThirdCarrier);
        QVERIFY(s.t);
        AnalyzerWindow *analyzer = openAnalyzer(s);
        QVERIFY(analyzer);

        QVERIFY(s.startScanning());
        QVERIFY(waitUntil([&] { return s.window().scanStatus().passCount() >= 4; }, 60000));
        s.button("cmdStopTest")->click();
        QVERIFY(waitUntil([&] { return !s.window().scanStatus().active(); }, 60000));
        const QString recording = analyzer->recording().path();
        QVERIFY(
            waitUntil([&] { return waterfallRows(analyzer) == s.window().scanStatus().replayMaximum(); }));
        const QList<ScanRecord> records = recordsOf(recording);
        QVERIFY(records.size() >= 4);
        const int passes = int(records.size());

        // The main window's replay bar to pass 2: the analyzer shows it and marks its row.
        auto *bar = s.t->find<SpanBar::ScrollLong>(QStringLiteral("scrollTime"));
        bar->SetValue(2);
        QVERIFY(waitUntil([&] { return analyzer->plot()->traces().last == records[1].LastLevels; }));
        QCOMPARE(analyzer->plot()->traces().peak, records[1].PeakLevels);

        // A click on the analyzer's row of pass 3: the main window shows it too.
        AnalyzerPlot *plot = analyzer->plot();
        // The plot shows a scan's new rows with its next frame.
        QVERIFY(waitUntil([&] { return yOfPass(plot, 3) >= 0; }));
        const int y = yOfPass(plot, 3);
        QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(plot->scene().layout.waterfall.center().x(), y));
        QVERIFY(waitUntil([&] { return s.window().scanStatus().replayValue() == 3; }));
        QCOMPARE(s.window().captions().text(StatusCaptions::PassCount),
                 QStringLiteral("Count: 3 (%1)").arg(passes));
        QVERIFY(waitUntil([&] { return plot->traces().last == records[2].LastLevels; }));

        // Closed by the user, it stays closed at the next start.
        analyzer->close();
        s.window().unload();
        const QByteArray profile = s.t->profileBytes();
        QVERIFY(profile.indexOf("Open=0", profile.indexOf("[Analyzer]")) > 0);
    }
};

QTEST_MAIN(AnalyzerViewTest)
#include "AnalyzerViewTest.moc"
