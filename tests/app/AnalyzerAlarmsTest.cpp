// The analyzer's alarms beside the real main window, both on one scan of the simulated radio with
// a carrier that comes and goes in Grp 3.
#include "ScanningWindow.h"
#include "ToolRun.h"
#include "WaitUntil.h"

#include "analyzer/AlarmPanel.h"
#include "analyzer/AnalyzerPlot.h"
#include "analyzer/AnalyzerWindow.h"
#include "analyzer/PlotStyle.h"
#include "recordings/EventsFile.h"
#include "recordings/SidecarFiles.h"
#include "scans/Playback.h"

#include <QFile>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

constexpr int CarrierStep = 71;  // 910.0 MHz
constexpr int Grp3 = 4;
const QStringList ComingAndGoing{QStringLiteral("--signal"), QStringLiteral("910.0:-60@5-7p")};

QStringList rowTexts(const QTableWidget *table, int row)
{
    QStringList texts;
    for (int column = 1; column <= 5; ++column)
        texts << table->item(row, column)->text();
    return texts;
}

// A y of the waterfall whose row begins with `pass`, or -1.
int yOfPass(const AnalyzerPlot *plot, qint64 pass)
{
    const QRect &area = plot->scene().layout.waterfall;
    for (int y = area.top(); y <= area.bottom(); ++y)
        if (plot->passAtY(y) == pass)
            return y;
    return -1;
}

// Whether the waterfall's row of the pass carries the alarm's bar at its right edge.
bool rowMarked(AnalyzerPlot *plot, qint64 pass)
{
    const QImage image = plot->grab().toImage();
    const int y = yOfPass(plot, pass);
    return y >= 0 && image.pixelColor(plot->scene().layout.waterfall.right() - 1, y) == AlarmColour;
}

}  // namespace

class AnalyzerAlarmsTest : public QObject {
    Q_OBJECT

private slots:
    void theCarrierRaisesOneAlarmShownInBothWindows_data()
    {
        QTest::addColumn<bool>("fromRecording");
        QTest::addColumn<QString>("maskDbm");
        QTest::newRow("a level for Grp 3") << false << QStringLiteral("-90");
        // The radio's floor is -110 dBm; its standing carriers stay inside the mask.
        QTest::newRow("a recording without the carrier, 6 dB above") << true << QStringLiteral("-104");
    }

    void theCarrierRaisesOneAlarmShownInBothWindows()
    {
        QFETCH(bool, fromRecording);
        QFETCH(QString, maskDbm);
        QTemporaryDir dir;
        ScanningWindow s(ComingAndGoing, "\n[Analyzer]\nOpen=1\n");
        QVERIFY(s.t);
        s.window().show();
        AnalyzerWindow *analyzer = s.window().analyzer();
        QVERIFY(analyzer);
        QVERIFY(QTest::qWaitForWindowExposed(analyzer));
        AlarmPanel *alarms = analyzer->alarms();
        if (fromRecording) {
            const QString quiet = recordedSurvey(QStringLiteral(RECORDER_PATH), dir.path(), Carriers, 3);
            QVERIFY(!quiet.isEmpty());
            alarms->makeMaskFromRecording(quiet, MaskStatistic::Percentile90, DefaultMaskMarginDb);
            QVERIFY(waitUntil([&] { return alarms->mask().has_value(); }));
        } else {
            const QString mask = dir.filePath(QStringLiteral("grp3.mask"));
            QFile file(mask);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("group Grp3 -90\n") > 0);
            file.close();
            QVERIFY(alarms->loadMask(mask));
        }
        QCOMPARE(analyzer->plot()->scene().maskDbm[CarrierStep], maskDbm.toDouble());

        QVERIFY(s.startScanning());
        QVERIFY(waitUntil([&] { return analyzer->plot()->scene().groupInAlarm[Grp3]; }, 60000));
        QVERIFY(waitUntil([&] { return alarms->events().size() == 2; }, 60000));
        s.button("cmdStopTest")->click();
        QVERIFY(waitUntil([&] { return !s.window().scanStatus().active(); }, 60000));
        GroupFlags none{};
        QVERIFY(waitUntil([&] { return analyzer->plot()->scene().groupInAlarm == none; }));

        auto *tabs = analyzer->findChild<QTabWidget *>(QStringLiteral("tabAnalyzer"));
        tabs->setCurrentWidget(alarms);
        auto *table = analyzer->findChild<QTableWidget *>(QStringLiteral("tblAlarms"));
        QCOMPARE(table->rowCount(), 2);
        const QStringList reading{QStringLiteral("Grp 3"), QStringLiteral("910.0"), QStringLiteral("-60"),
                                  maskDbm};
        QCOMPARE(rowTexts(table, 0), QStringList{QStringLiteral("begins")} + reading);
        QCOMPARE(rowTexts(table, 1), QStringList{QStringLiteral("ends")} + reading);
        // Both beside the working recording, as shown.
        const QString recording = analyzer->recording().path();
        const EventsReading kept = readRecordingEvents(sidecarPaths(recording).events);
        QCOMPARE(kept.alarms, alarms->events());

        // The same events again once the recording is read afresh, as when it is opened later.
        alarms->showRecordingEvents(recording);
        QCOMPARE(alarms->events(), kept.alarms);

        // The waterfall marks the alarm's passes alone; a click on its begin shows its first pass
        // in both windows.
        const AlarmEvent &begin = kept.alarms.front();
        AnalyzerPlot *plot = analyzer->plot();
        QVERIFY(waitUntil([&] { return yOfPass(plot, begin.firstPass) >= 0 && yOfPass(plot, 1) >= 0; }));
        QVERIFY(rowMarked(plot, begin.firstPass));
        QVERIFY(!rowMarked(plot, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualItemRect(table->item(0, 0)).center());
        QVERIFY(waitUntil([&] { return s.window().scanStatus().replayValue() == begin.firstPass; }));
        QVERIFY(waitUntil([&] { return s.window().playback().shownPass() == begin.firstPass; }));
        QVERIFY(waitUntil([&] { return plot->scene().groupInAlarm[Grp3]; }));
    }
};

QTEST_MAIN(AnalyzerAlarmsTest)
#include "AnalyzerAlarmsTest.moc"
