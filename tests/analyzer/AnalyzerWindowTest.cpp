/*
 * Tests the analyzer window from the outside, on a fake source that plays the part of the scan: a
 * test feeds readings, levels or a recording file into the source, waits for the window to take
 * them in, and reads the outcome from child widgets, the plot or the clipboard. Widgets are looked
 * up by object name, so renaming one breaks the tests that ask for it. Levels are numbers without
 * their sign, 62 for -62 dBm, with averages in tenths, and a step lies at 895.8 MHz plus 0.2 MHz
 * times its number. The window is closed before the source it points to.
 */
#include "AnalyzerFixture.h"
#include "FakeAnalyzerSource.h"
#include "WaitUntil.h"

#include "alarms/MaskFile.h"
#include "analyzer/AlarmPanel.h"
#include "analyzer/AnalyzerPlot.h"
#include "analyzer/AnalyzerWindow.h"
#include "analyzer/ElidedLabel.h"
#include "analyzer/MinHold.h"
#include "analyzer/TraceCsv.h"
#include "recordings/RecordingEvents.h"
#include "recordings/RecordingReader.h"
#include "recordings/RecordingRun.h"
#include "recordings/SidecarFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QWheelEvent>

namespace {

// The default span at -100 dBm with the three carriers radio-sim puts at 906.4, 915.0 and
// 921.6 MHz, read step by step as a scan reads them.
void scanThreeCarriers(FakeAnalyzerSource &source)
{
    // Steps 32 to 159 are 902.2 to 927.6 MHz, as a step lies at 895.8 + 0.2 x step. Steps 53, 96
    // and 129 come out at 906.4, 915.0 and 921.6 MHz. The steps on either side of the range are
    // given no reading.
    for (int step = 32; step < 160; ++step) {
        // The smaller number is the stronger signal: 55 at step 96 is the strongest carrier and 66
        // at step 129 the weakest, over a floor of 100.
        const uint8_t level = step == 53 ? 62 : step == 96 ? 55 : step == 129 ? 66 : 100;
        source.read(step, level);
    }
}

// One string for each row, in the order the table shows them. A cell without an item gives an
// empty string, so the list is as long as the table and can be compared whole while the table is
// still filling.
QStringList column(const QTableWidget *table, int column)
{
    QStringList cells;
    for (int row = 0; row < table->rowCount(); ++row)
        cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
    return cells;
}

// True if the file opened and took the whole of the contents. The file is closed, and so flushed,
// when it goes out of scope, before a caller hands the path on.
bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// The min hold worked out apart from the window, from the passes the fixture wrote, as the figure
// to hold the window's own against. Passes count from 1 and the last one is included.
StepLevels minOverPasses(int last)
{
    MinHold hold;
    for (int n = 1; n <= last; ++n)
        hold.addPass(AnalyzerFixture::variedPass(n).LastLevels);
    return hold.levels();
}

}  // namespace

// QtTest runs the private slots as tests, with init() and cleanup() around each function and
// around each row of a _data table. The members above the slots are shared helpers. A QVERIFY or
// QCOMPARE that fails returns from the function it stands in, so a failure inside a helper is
// recorded but the calling test carries on.
class AnalyzerWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before the window, which is given a plain pointer to it: members are destroyed in
    // reverse order, so the source outlives the window here as it does in cleanup().
    std::unique_ptr<FakeAnalyzerSource> m_source;
    std::unique_ptr<AnalyzerWindow> m_window;
    // Holds a value only while a test has changed the application's font; cleanup() takes that as
    // the sign that there is a font to put back.
    std::optional<QFont> m_fontBefore;

    // Finds a widget at any depth in the window. A wrong name or type gives null, which most
    // callers use at once without a check; itsTitleAndControls() names missing widgets for part of
    // the set.
    template <typename Widget> Widget *child(const char *name) const
    {
        return m_window->findChild<Widget *>(QString::fromLatin1(name));
    }

    // Reads the label's full text, so a narrow window that cuts the line short does not change
    // what the tests find in it.
    QString status() const { return child<ElidedLabel>("lblAnalyzerStatus")->fullText(); }

    // A table of the tabs, brought to the front: only the tab on show is kept up to date.
    QTableWidget *tableOnShow(const char *name) const
    {
        auto *table = child<QTableWidget>(name);
        auto *tabs = child<QTabWidget>("tabAnalyzer");
        // The table may sit at any depth in its page, so the page is found by ancestry and not by
        // comparing the page with the table. Call this before waiting for a table's contents: a
        // table on a hidden tab is not refreshed and the wait would run out.
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(table))
                tabs->setCurrentIndex(i);
        return table;
    }

    // Waits until the window is really on the screen, so that sizes, the plot's layout and mouse
    // positions are settled before a test uses them.
    void openWindow()
    {
        m_window = std::make_unique<AnalyzerWindow>(m_source.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // The window again, in the application's font at another size until the test ends.
    void reopenWithFont(int pixelSize)
    {
        // The old window goes first, so the new one is built and laid out in the new font from the
        // start and no window is left to react to the change.
        m_window.reset();
        // Kept once: on a second call the application's font is already a test size, and saving
        // that would lose the real one.
        if (!m_fontBefore)
            m_fontBefore = QApplication::font();
        QFont font = *m_fontBefore;
        font.setPixelSize(pixelSize);
        QApplication::setFont(font);
        openWindow();
    }

    // Writes a recording of the given number of passes, with any extra bytes after the last one,
    // then opens it through the source as a scan's file would be. On return the window has
    // finished loading, so recording().analysis() can be read.
    void openRecording(const char *name, int passes, const QByteArray &tail = {})
    {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QVERIFY(AnalyzerFixture::writeRecording(path, passes, tail));
        m_source->open(path, passes);
        // Loading goes on while events are handled, so the test has to wait for it. The limit is
        // well above the default because the longest recording here has 3000 passes.
        QVERIFY(waitUntil([&] { return !m_window->recording().isLoading(); }, 30000));
    }

private slots:
    // Run by QtTest before each test function and each data row, so no reading, setting or
    // recording is carried over from one to the next.
    void init()
    {
        m_source = std::make_unique<FakeAnalyzerSource>();
        openWindow();
    }

    void cleanup()
    {
        // The window holds a plain pointer to the source, so it has to go first.
        m_window.reset();
        m_source.reset();
        // The exchange empties the member as it hands the font over, so the next test starts with
        // no font to restore. It comes after the window is gone, which spares that window a new
        // layout.
        if (m_fontBefore)
            QApplication::setFont(*std::exchange(m_fontBefore, std::nullopt));
    }

    void itsTitleAndControls()
    {
        QCOMPARE(m_window->windowTitle(), QStringLiteral("SpectrumScope Analyzer"));
        // The name goes along as the failure message, so a missing widget is told apart from the
        // others in the list.
        for (const char *name :
             {"chkShowLast",    "chkShowPeak",      "chkShowAverage", "chkShowMin",        "cmdResetMin",
              "cmdFullBand",    "cboRangeMode",     "txtRangeFirst",  "txtRangeSecond",    "cmdShowRange",
              "cmdSavePicture", "cmdCopyPicture",   "tblMarkers",     "tblPeaks",          "cmdCopyPeaks",
              "cboPeakTrace",   "tblChannelGroups", "udThreshold",    "lblAnalyzerStatus", "picAnalyzerPlot"})
            QVERIFY2(m_window->findChild<QWidget *>(QString::fromLatin1(name)), name);
        QVERIFY(status().contains(QStringLiteral("No recording")));
    }

    void readingsReachThePlotAndTheMinHold()
    {
        AnalyzerPlot *plot = m_window->plot();
        m_source->read(96, 80);
        m_source->read(96, 90);
        m_source->read(96, 70);
        m_source->read(97, 201);  // outside the limits: no reading for the min hold
        // The result of the wait is not checked: after a timeout the comparison that follows fails
        // anyway, and prints the level found next to the one expected. The same pattern is used
        // further down.
        waitUntil([&] { return int(plot->traces().last[96]) == 70; });
        QCOMPARE(int(plot->traces().last[96]), 70);
        // The min hold keeps the weakest reading, which is the largest number: of 80, 90 and 70 it
        // is 90, or -90 dBm, while the last trace ends on 70.
        QCOMPARE(int(plot->traces().min[96]), 90);
        // Zero in a trace means no reading. Step 97 got the outside-the-limits value 201, which as
        // a plain level would have been the weakest of them all.
        QCOMPARE(int(plot->traces().min[97]), 0);
        // A reset empties the hold and does not refill it from the levels on show: step 96 goes
        // back to 0 although its last level is still 70. The next reading, 75, then stands alone
        // as the minimum.
        child<QPushButton>("cmdResetMin")->click();
        waitUntil([&] { return int(plot->traces().min[96]) == 0; });
        QCOMPARE(int(plot->traces().min[96]), 0);
        m_source->read(96, 75);
        waitUntil([&] { return int(plot->traces().min[96]) == 75; });
        QCOMPARE(int(plot->traces().min[96]), 75);
        child<QCheckBox>("chkShowMin")->setChecked(true);
        child<QCheckBox>("chkShowLast")->setChecked(false);
        // The order is last, peak, average, min. Peak is on and average off without being touched,
        // so the two clicks change the first and the last switch.
        QCOMPARE(plot->traceSwitches(), (TraceSwitches{false, true, false, true}));
    }

    void thePeakTableListsTheCarriersAndATrackingMarkerFindsTheStrongest()
    {
        AnalyzerSettings settings;
        // The marker starts at step 40, which is floor at 903.8 MHz, so finding it at step 96
        // later shows that the tracking moved it.
        settings.markers.marker[0] = {true, 40, MarkerTracking::StrongestLast, false};
        m_window->applySettings(settings);
        scanThreeCarriers(*m_source);
        auto *peaks = tableOnShow("tblPeaks");
        waitUntil([&] { return column(peaks, 1) == (QStringList{"915.0", "906.4", "921.6"}); });
        // With no sorting chosen the strongest comes first: -55, -62, -66 dBm, which is neither
        // the order of frequency nor the order in which the steps were read.
        QCOMPARE(column(peaks, 1), (QStringList{"915.0", "906.4", "921.6"}));
        QCOMPARE(column(peaks, 2), (QStringList{"-55", "-62", "-66"}));
        // A channel group spans 16 steps, with Grp 1 starting at step 32. Step 53 falls in Grp 2
        // (48 to 63), step 96 is the first of Grp 5 and step 129 lies in Grp 7 (128 to 143).
        QCOMPARE(column(peaks, 3), (QStringList{"Grp 5", "Grp 2", "Grp 7"}));
        waitUntil([&] { return m_window->plot()->markers().marker[0].step == 96; });
        QCOMPARE(m_window->plot()->markers().marker[0].step, 96);
        auto *markers = tableOnShow("tblMarkers");
        waitUntil([&] { return markers->item(0, 1)->text() == QStringLiteral("915.0"); });
        QCOMPARE(markers->item(0, 1)->text(), QStringLiteral("915.0"));
        QCOMPARE(markers->item(0, 2)->text(), QStringLiteral("-55"));

        child<QPushButton>("cmdCopyPeaks")->click();
        // The time field stays empty, since no recording is open that could tell when a level was
        // read. Lines end in CR LF, the last one too.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral(
                     "mhz,dbm,group,time\r\n915.0,-55,Grp 5,\r\n906.4,-62,Grp 2,\r\n921.6,-66,Grp 7,\r\n"));
        // Sorted by frequency, the copy follows the table.
        peaks->sortByColumn(1, Qt::AscendingOrder);
        child<QPushButton>("cmdCopyPeaks")->click();
        QVERIFY(
            QGuiApplication::clipboard()->text().startsWith(QStringLiteral("mhz,dbm,group,time\r\n906.4")));
    }

    void onlyPeaksStandingAboveTheFloorAreListed()
    {
        // The floor at -107 dBm with bumps of 2-5 dB, and the three carriers.
        for (int step = 32; step < 160; ++step) {
            // As 7 leaves 1 on division by 6, the term is the step's number modulo 6: a sawtooth
            // from -107 up to -102 dBm that falls back every sixth step. Each fall leaves a small
            // peak behind it, some twenty over the band.
            const auto level = uint8_t(step == 53    ? 72
                                       : step == 96  ? 58
                                       : step == 129 ? 80
                                                     : 107 - (step * 7) % 6);
            m_source->read(step, level);
        }
        auto *peaks = tableOnShow("tblPeaks");
        // The default thresholds have to pass the carriers and hold back the ripple. The test does
        // not set them first, so a change of the defaults shows up here.
        QVERIFY(waitUntil([&] { return column(peaks, 1) == (QStringList{"915.0", "906.4", "921.6"}); }));
        // With no threshold the bumps of the floor count too.
        child<QSpinBox>("udPeakAboveFloor")->setValue(0);
        child<QSpinBox>("udPeakProminence")->setValue(1);
        // The ripple has more peaks than the table takes, so the list fills up to its limit and
        // stops there.
        QVERIFY(waitUntil([&] { return peaks->rowCount() == PeakTableRows; }));
        child<QSpinBox>("udPeakAboveFloor")->setValue(25);
        // At 25 dB the carrier at -80 drops out, though it stands 27 dB over the lowest ripple of
        // -107. The floor is thus taken from higher up in the ripple, and -72 and -58 still clear
        // it.
        QVERIFY(waitUntil([&] { return column(peaks, 1) == (QStringList{"915.0", "906.4"}); }));
        QCOMPARE(m_window->settings().peakAboveFloorDb, 25);
        QCOMPARE(m_window->settings().peakProminenceDb, 1);
    }

    void aRecordingGivesTheWaterfallTheChannelGroupsAndTheMinHoldOfAPass()
    {
        openRecording("scan.dat", 3000);
        const RecordingAnalysis *analysis = m_window->recording().analysis();
        QVERIFY(analysis);
        // 3000 passes in 750 rows makes four passes to a row, which the click at the end of this
        // test relies on.
        QCOMPARE(analysis->waterfall().rowCount(), 750);
        QVERIFY(status().contains(QStringLiteral("3000 passes")));

        // The channel groups, as the report tool figures them, at two thresholds.
        auto *groups = tableOnShow("tblChannelGroups");
        // Two thresholds, so that figures left standing from the first would be caught at the
        // second. The table is read straight after the change, with no wait, so it has to follow
        // the spin box at once.
        for (const int threshold : {-90, -60}) {
            child<QSpinBox>("udThreshold")->setValue(threshold);
            const OccupancyReport report = analysis->occupancy().report(threshold);
            QCOMPARE(groups->rowCount(), 12);
            for (int row = 0; row < groups->rowCount(); ++row) {
                const QString name = groups->item(row, 1)->text();
                // The table is sorted by rank while the report keeps the order of the band, so a
                // row is matched to its figures by name. The position in Band::ChannelGroups is
                // then the index into the report.
                const auto group = std::find_if(Band::ChannelGroups.begin(), Band::ChannelGroups.end(),
                                                [&](const auto &g) { return name == QLatin1String(g.name); });
                const OccupancyFigures &f = report.groups[size_t(group - Band::ChannelGroups.begin())];
                QCOMPARE(groups->item(row, 3)->text(), QString::number(f.passesMeasured));
                // A group that was never measured has an empty cell and not 0.00, which would read
                // as a group that was measured and found quiet.
                QCOMPARE(groups->item(row, 4)->text(),
                         f.passesMeasured ? QString::number(f.percentAtOrAbove(), 'f', 2) : QString());
                QCOMPARE(groups->item(row, 7)->text(),
                         f.percentile90Dbm ? QString::number(*f.percentile90Dbm) : QString());
            }
            // Never-measured groups, outside the limits, come last.
            QCOMPARE(column(groups, 9).mid(8), QStringList(4, QStringLiteral("outside the limits")));
            // Eight groups are ranked and the four outside the limits are not: row 7 holds rank 8
            // and the rows after it are blank.
            QCOMPARE(column(groups, 0).mid(7), (QStringList{"8", "", "", "", ""}));
        }

        // Looking back at pass 2000: the min hold over passes 1-2000.
        const ScanRecord shown = AnalyzerFixture::variedPass(2000);
        // The levels are put in place before show(), so that the window finds those of pass 2000
        // when it is told of the change. The record has whole dB, hence the conversion of the
        // average to tenths.
        m_source->levels = {shown.LastLevels, shown.PeakLevels, tenthsOfLevels(shown.AverageLevels)};
        m_source->show(2000);
        waitUntil([&] { return m_window->plot()->traces().min == minOverPasses(2000); });
        // The recording goes on to pass 3000, so the hold has to be cut off at the pass shown. One
        // over the whole file could be lower at some steps.
        QCOMPARE(m_window->plot()->traces().min, minOverPasses(2000));
        QCOMPARE(m_window->plot()->traces().last, shown.LastLevels);

        // The peak table's times: the shown pass for the last levels.
        auto *peaks = tableOnShow("tblPeaks");
        QVERIFY(waitUntil([&] { return peaks->rowCount() > 0; }));
        waitUntil([&] { return peaks->item(0, 4)->text() == QStringLiteral("2009-10-31 01:08:49"); });
        QCOMPARE(peaks->item(0, 4)->text(), QStringLiteral("2009-10-31 01:08:49"));

        // A click on a waterfall row asks for its first pass.
        QSignalSpy asked(m_window.get(), &AnalyzerWindow::passRequested);
        // The pass expected is asked of the plot for the same height as the click, so the test
        // does not depend on the size of the window.
        AnalyzerPlot *plot = m_window->plot();
        const QRect &area = plot->scene().layout.waterfall;
        QTest::mouseClick(plot, Qt::LeftButton, {},
                          QPoint(area.center().x(), area.top() + area.height() / 2));
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked[0][0].toLongLong(), plot->passAtY(area.top() + area.height() / 2));
        // With four passes to a row, row r begins at pass 4r + 1: 1, 5, 9 and so on. One less than
        // the pass asked for therefore divides by 4.
        QCOMPARE((asked[0][0].toLongLong() - 1) % 4, 0);
    }

    void thePeakTraceRowsGiveTheTimeOfTheirReading()
    {
        openRecording("peaks.dat", 2500);
        // The peak trace of the whole recording so far, as the scan keeps it.
        AnalyzerSource::Levels levels;
        // The source does not work out peaks from the file, so the test builds the levels a scan
        // would hold after 2500 passes.
        levels.last = AnalyzerFixture::variedPass(2500).LastLevels;
        levels.peak.fill(0);
        for (int n = 1; n <= 2500; ++n) {
            const StepLevels last = AnalyzerFixture::variedPass(n).LastLevels;
            for (size_t step = 0; step < last.size(); ++step) {
                // Steps outside the limits are passed over, as their marker is no level. Zero
                // means nothing held yet, so the first measured level is taken as it is; after
                // that a smaller number, a stronger signal, replaces it.
                if (stepState(last[step]) == StepState::Measured
                    && (levels.peak[step] == 0 || last[step] < levels.peak[step]))
                    levels.peak[step] = last[step];
            }
        }
        levels.average = tenthsOfLevels(levels.last);
        m_source->levels = levels;
        m_source->show(2500);
        child<QComboBox>("cboPeakTrace")->setCurrentIndex(1);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so the test sends it as well. The other combo boxes here are worked the same way.
        emit child<QComboBox>("cboPeakTrace")->activated(1);
        auto *peaks = tableOnShow("tblPeaks");
        QVERIFY(waitUntil([&] { return peaks->rowCount() > 0; }));
        // Turns the frequency in the first row back into its step: 915.0 gives (915.0 - 895.8) x 5
        // = 96. The rounding takes up the error of the decimal fractions, where cutting off could
        // land one step low.
        const int step = int(std::lround((peaks->item(0, 1)->text().toDouble() - 895.8) * 5));
        qint64 pass = 0;
        // Searched from the last pass back, because a peak level may have been reached more than
        // once and the table gives the latest time.
        for (int n = 2500; n >= 1 && pass == 0; --n) {
            if (AnalyzerFixture::variedPass(n).LastLevels[size_t(step)] == levels.peak[size_t(step)])
                pass = n;
        }
        const QByteArray time = AnalyzerFixture::variedPass(int(pass)).PassTime;
        const auto clock = parseWallClock(time);
        QVERIFY(clock);
        QCOMPARE(peaks->item(0, 4)->text(),
                 QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", clock->year, clock->month, clock->day,
                                   clock->hour, clock->minute, clock->second));
    }

    void theLiveScanAddsItsPasses()
    {
        openRecording("lastScan.dat", 3);
        QCOMPARE(m_window->recording().analysis()->waterfall().rowCount(), 3);
        // The passes must be in the file before the signal goes out, as the window reads them from
        // there when it is told that a pass is complete.
        QVERIFY(AnalyzerFixture::appendPasses(m_dir.filePath(QStringLiteral("lastScan.dat")), 4, 5));
        m_source->passes = 5;
        emit m_source->passCompleted(5);
        // Checked with no wait: the waterfall has taken in both new passes by the time the emit
        // returns, although the signal named just the fifth. With so few passes each one has a row
        // of its own.
        QCOMPARE(m_window->recording().analysis()->waterfall().rowCount(), 5);
        auto *groups = tableOnShow("tblChannelGroups");
        QVERIFY(waitUntil([&] { return column(groups, 1).contains(QStringLiteral("Grp 1")); }));
        QCOMPARE(groups->item(int(column(groups, 1).indexOf(QStringLiteral("Grp 1"))), 3)->text(),
                 QStringLiteral("5"));
        QVERIFY(waitUntil([&] { return status().contains(QStringLiteral("5 passes")); }));
    }

    void whatARecordingLacksIsSaid_data()
    {
        // The columns have to match the QFETCH names and types in the test of the same name
        // without _data.
        QTest::addColumn<int>("passes");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QString>("said");
        QTest::newRow("no passes") << 0 << QByteArray() << "no passes";
        QTest::newRow("one pass") << 1 << QByteArray() << "1 pass";
        // The 300 extra bytes make no whole record, so they must be reported and the 12 passes
        // before them still counted.
        QTest::newRow("a torn tail") << 12 << QByteArray(300, '\xff')
                                     << "300 bytes past the last whole record";
    }

    void whatARecordingLacksIsSaid()
    {
        QFETCH(int, passes);
        QFETCH(QByteArray, tail);
        QFETCH(QString, said);
        openRecording("odd.dat", passes, tail);
        QVERIFY2(status().contains(said), qPrintable(status()));
        // A torn tail must not add a pass, and an empty recording still gives an analysis, with 0
        // passes and not a null pointer.
        QCOMPARE(m_window->recording().analysis()->passes(), qint64(passes));
        m_window->plot()->grab();  // paints with one row, or none
    }

    void aRecordingThatIsNoFileIsSaid()
    {
        // The path is that of a directory: it exists but cannot be read as a recording. Loading
        // has to end all the same, with a message and an empty table.
        m_source->open(m_dir.path(), 0);
        QVERIFY(waitUntil([&] { return !m_window->recording().isLoading(); }));
        QVERIFY(status().contains(QStringLiteral("cannot be read")));
        QCOMPARE(tableOnShow("tblChannelGroups")->rowCount(), 0);
    }

    void picturesAreSavedAndCopied()
    {
        const QString path = m_dir.filePath(QStringLiteral("view.png"));
        QVERIFY(m_window->savePicture(path));
        const QImage saved(path);
        const QSize plot = m_window->plot()->size();
        QCOMPARE(saved.width(), plot.width());
        // The plot beneath a caption that says what it shows, with the legend of its traces.
        const int caption = saved.height() - plot.height();
        QVERIFY(caption >= 2 * QFontMetrics(m_window->font()).height());
        // Below the caption the picture must match the plot pixel for pixel, so nothing may change
        // the plot between the save and this grab.
        QCOMPARE(saved.copy(0, caption, plot.width(), plot.height()), m_window->plot()->grab().toImage());
        int lastColoured = 0;
        // Counts the caption's pixels in exactly the colour of the last trace. One is enough to
        // show that the legend is drawn there, wherever it is placed.
        for (int y = 0; y < caption; ++y)
            for (int x = 0; x < saved.width(); ++x)
                lastColoured += saved.pixelColor(x, y) == m_source->palette.last;
        QVERIFY(lastColoured > 0);
        QVERIFY(!m_window->savePicture(m_dir.filePath(QStringLiteral("no/such/dir/view.png"))));
        QVERIFY(status().contains(QStringLiteral("was not saved")));
        QVERIFY(m_window->savePicture(path));  // replaces it, and the complaint goes
        QVERIFY(!status().contains(QStringLiteral("was not saved")));

        // Through a link, the picture goes to the file it names; a directory takes none.
        const QString link = m_dir.filePath(QStringLiteral("link.png"));
        QVERIFY(QFile::link(path, link));
        QVERIFY(m_window->savePicture(link));
        // Replacing the link by a new file would also leave a readable picture under its name, so
        // the test checks that the link is still a link.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QImage(path).size(), saved.size());
        QVERIFY(!m_window->savePicture(m_dir.path()));

        child<QPushButton>("cmdCopyPicture")->click();
        QCOMPARE(QGuiApplication::clipboard()->image().size(), saved.size());

        // The save proposes a name of the time.
        child<QPushButton>("cmdSavePicture")->click();
        // The dialog can be looked up here because the click returns while it is open; one that
        // ran its own loop inside the click would hold the test up.
        auto *dialog = m_window->findChild<QFileDialog *>();
        QVERIFY(dialog);
        QVERIFY2(QRegularExpression(
                     QStringLiteral("/SpectrumScope-\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.png$"))
                     .match(dialog->selectedFiles().value(0))
                     .hasMatch(),
                 qPrintable(dialog->selectedFiles().value(0)));
        dialog->reject();
    }

    void rangesAreTypedAndChecked()
    {
        auto *first = child<QLineEdit>("txtRangeFirst");
        auto *second = child<QLineEdit>("txtRangeSecond");
        QCOMPARE(first->text(), QStringLiteral("895.8"));
        QCOMPARE(second->text(), QStringLiteral("934.0"));
        first->setText(QStringLiteral("910"));
        second->setText(QStringLiteral("920"));
        child<QPushButton>("cmdShowRange")->click();
        QCOMPARE(m_window->plot()->view(), (FrequencyView{910.0, 920.0}));
        first->setText(QStringLiteral("930"));
        QTest::keyClick(first, Qt::Key_Return);
        // A start of 930 lies above the stop of 920, so the entry is refused and the view stays as
        // it was. Return in the field does the same as the button.
        QCOMPARE(m_window->plot()->view(), (FrequencyView{910.0, 920.0}));
        QVERIFY(child<ElidedLabel>("lblRangeError")->fullText().contains(QStringLiteral("below the stop")));

        auto *mode = child<QComboBox>("cboRangeMode");
        mode->setCurrentIndex(1);
        emit mode->activated(1);
        // In the second mode the fields hold centre and span: 910 to 920 becomes 915.0 and 10.0.
        // They are filled from the view, so the refused 930 is gone.
        QCOMPARE(first->text(), QStringLiteral("915.0"));
        QCOMPARE(second->text(), QStringLiteral("10.0"));
        second->setText(QStringLiteral("2"));
        child<QPushButton>("cmdShowRange")->click();
        // Centre 915.0 with a span of 2 gives 914.0 to 916.0. An entry that is accepted also
        // clears the earlier error.
        QCOMPARE(m_window->plot()->view(), (FrequencyView{914.0, 916.0}));
        QVERIFY(child<ElidedLabel>("lblRangeError")->fullText().isEmpty());
        child<QPushButton>("cmdFullBand")->click();
        QVERIFY(m_window->plot()->view().isFullBand());
        // The mode stays at centre and span when the full band is shown, so the first field gives
        // the middle of 895.8 and 934.0, which is 914.9.
        QCOMPARE(first->text(), QStringLiteral("914.9"));
    }

    void aZoomOrAPanShowsInTheEntryAsItIs()
    {
        AnalyzerPlot *plot = m_window->plot();
        auto *first = child<QLineEdit>("txtRangeFirst");
        auto *second = child<QLineEdit>("txtRangeSecond");
        plot->setView({905.0, 925.0});
        const PlotLayout &layout = plot->scene().layout;
        // One less than the number of pixels, because the band's two ends lie on the first and the
        // last pixel.
        const double width = layout.spectrum.width() - 1;
        // A drag of three pixels: a shift of no whole tenth of a MHz.
        const QPoint from = layout.spectrum.center();
        QTest::mousePress(plot, Qt::LeftButton, {}, from);
        // A press counts as a drag once it has gone past the start distance, so that distance is
        // added to the three pixels.
        QTest::mouseMove(plot, from + QPoint(QApplication::startDragDistance() + 3, 0));
        QTest::mouseRelease(plot, Qt::LeftButton, {},
                            from + QPoint(QApplication::startDragDistance() + 3, 0));
        const FrequencyView panned = plot->view();
        QVERIFY(std::abs(panned.spanMHz() - 20.0) < 1e-9);
        // The field must be right to half a kHz, closer than the tenth of a MHz it shows for round
        // values. Otherwise pressing the button would move a view the user had panned by hand.
        QVERIFY(std::abs(first->text().toDouble() - panned.startMHz) < 0.0005);
        QVERIFY(std::abs(second->text().toDouble() - panned.stopMHz) < 0.0005);
        child<QPushButton>("cmdShowRange")->click();
        QCOMPARE(plot->view(), panned);

        // The wheel at a 1.7 MHz span: the frequency under the pointer stays there, also once shown.
        plot->setView({914.0, 915.7});
        const QPoint at(layout.spectrum.left() + int(width / 3), layout.spectrum.center().y());
        // The frequency under the pointer is noted before the wheel turns, a third of the way
        // across and not in the middle, where a zoom about the centre would pass as well.
        const double under = Zoom::mhzAtPixel(plot->view(), width, at.x() - layout.spectrum.left());
        // An angle of 120 is one notch of a usual wheel, turned away from the user, which zooms
        // in.
        QWheelEvent wheel(at, plot->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(plot, &wheel);
        QVERIFY(plot->view().spanMHz() < 1.7);
        child<QPushButton>("cmdShowRange")->click();
        const double pixelsOff =
            Zoom::pixelOfMHz(plot->view(), width, under) - (at.x() - layout.spectrum.left());
        // Half a pixel is a strict limit at this span. Rounding the ends to a tenth of a MHz could
        // shift them by 0.05 of 1.7 MHz, about 29 pixels on a plot 1000 wide.
        QVERIFY2(std::abs(pixelsOff) < 0.5, qPrintable(QString::number(pixelsOff)));
    }

    void aMarkerStepsFromPeakToPeakAndReadsTheFloorAsANoiseMarker()
    {
        scanThreeCarriers(*m_source);
        // Peaks are searched for in the plot's traces, so the last of the three carriers has to be
        // there before the keys are pressed.
        QVERIFY(waitUntil([&] { return m_window->plot()->traces().last[129] == 66; }));
        Markers markers;
        markers.marker[0] = {true, 40, MarkerTracking::Off, false};
        m_window->plot()->setMarkers(markers);
        m_window->activateWindow();
        // A widget does not get the keyboard focus until its window is active, so this comes
        // before setFocus().
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        auto *table = tableOnShow("tblMarkers");
        table->setFocus();
        auto step = [&] { return m_window->plot()->markers().marker[0].step; };
        // 906.4, 915.0 and 921.6 MHz in band order, then no further.
        QList<int> steps;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(table, Qt::Key_BracketRight);
            steps << step();
        }
        // From step 40 the key goes to the next peak to the right. The fourth press finds none
        // beyond 129 and leaves the marker there, with no wrap to the start of the band.
        QCOMPARE(steps, (QList<int>{53, 96, 129, 129}));
        child<QPushButton>("cmdPeakLeft")->click();
        QCOMPARE(step(), 96);
        child<QPushButton>("cmdPeakLeft")->click();
        QCOMPARE(step(), 53);
        QTest::keyClick(table, Qt::Key_P);
        QCOMPARE(step(), 96);
        // Takes the marker to step 129 first, so that the button for the strongest peak has
        // something to move back to 96.
        child<QPushButton>("cmdPeakRight")->click();
        child<QPushButton>("cmdStrongestPeak")->click();
        QCOMPARE(step(), 96);

        // A noise marker stands on the floor around its step.
        child<QCheckBox>("chkMarkerNoise")->click();
        QVERIFY(m_window->plot()->markers().marker[0].noise);
        // The marker still stands on the carrier at step 96, which reads -55. As a noise marker it
        // gives the floor of the steps around it, -100, and the carrier itself does not pull that
        // up.
        QCOMPARE(markerLevel(m_window->plot()->markers().marker[0], m_window->plot()->traces()),
                 std::optional<int>(-100));
        QVERIFY(waitUntil([&] { return table->item(0, 0)->text().contains(QStringLiteral("noise")); }));
        QCOMPARE(table->item(0, 6)->text(), QStringLiteral("-100"));
        QCOMPARE(markerSummary(m_window->plot()->markers(), 0, m_window->plot()->traces(),
                               m_window->plot()->view()),
                 QStringLiteral("M1 915.0 MHz floor -100 dBm"));
        QVERIFY(m_window->settings().markers.marker[0].noise);
    }

    void theMarkerControlsEditTheMarkers()
    {
        auto *choice = child<QComboBox>("cboMarker");
        choice->setCurrentIndex(1);
        emit choice->activated(1);
        // Markers count from 0 in the code and from 1 on the screen, so the second entry is
        // marker[1].
        QCOMPARE(m_window->plot()->markers().selected, 1);
        child<QCheckBox>("chkMarkerOn")->click();
        QVERIFY(m_window->plot()->markers().marker[1].on);
        child<QCheckBox>("chkMarkerDelta")->click();
        QVERIFY(m_window->plot()->markers().marker[1].delta);
        auto *tracking = child<QComboBox>("cboMarkerTracking");
        tracking->setCurrentIndex(2);
        emit tracking->activated(2);
        QCOMPARE(m_window->plot()->markers().marker[1].tracking, MarkerTracking::StrongestPeak);
        // Read without waiting and without bringing the tab forward, so this cell is up to date as
        // soon as the choice is made.
        QCOMPARE(child<QTableWidget>("tblMarkers")->item(1, 8)->text(), QStringLiteral("in view"));
    }

    void theAverageIsTheScansToATenthAndAPassLookedBackAtItsRecords()
    {
        Markers markers;
        markers.marker[0] = {true, 96, MarkerTracking::Off, false};
        m_window->plot()->setMarkers(markers);
        auto *table = tableOnShow("tblMarkers");
        m_source->read(96, 58);
        // The averages are in tenths, 578 for -57.8 dBm. Setting the field sends no signal, so
        // readingArrived() is emitted by hand for the window to look again.
        m_source->levels.average[96] = 578;
        emit m_source->readingArrived(96);
        QVERIFY(waitUntil([&] { return table->item(0, 4)->text() == QStringLiteral("-57.8"); }));
        QVERIFY(table->horizontalHeaderItem(4)->toolTip().contains(QStringLiteral("0.1 dB")));

        // Pass 1's record holds the whole dB.
        m_source->levels.average[96] = 570;
        m_source->show(1);
        // The same tenths are shown without a decimal when they come from a record, as -57 and not
        // -57.0, so the table does not claim a precision the file lacks. The header's tip changes
        // with it.
        QVERIFY(waitUntil([&] { return table->item(0, 4)->text() == QStringLiteral("-57"); }));
        QVERIFY(table->horizontalHeaderItem(4)->toolTip().contains(QStringLiteral("record")));
    }

    void keysOneToFourChooseAMarkerWhereverTheFocusIsButInATextField()
    {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        tableOnShow("tblMarkers");
        auto *delta = child<QCheckBox>("chkMarkerDelta");
        delta->setFocus();
        // Key 3 chooses the third marker, index 2, although a check box has the focus and not the
        // table.
        QTest::keyClick(delta, Qt::Key_3);
        QCOMPARE(m_window->plot()->markers().selected, 2);
        auto *markers = child<QTableWidget>("tblMarkers");
        markers->setFocus();
        QTest::keyClick(markers, Qt::Key_2);
        QCOMPARE(m_window->plot()->markers().selected, 1);
        // In a text field a figure is typed.
        auto *first = child<QLineEdit>("txtRangeFirst");
        first->setFocus();
        first->clear();
        QTest::keyClick(first, Qt::Key_4);
        QCOMPARE(first->text(), QStringLiteral("4"));
        // Key 4 would have chosen index 3. That 1 is still selected shows that the key went into
        // the field and nowhere else.
        QCOMPARE(m_window->plot()->markers().selected, 1);
        auto *threshold = child<QSpinBox>("udThreshold");
        // A spin box on a hidden page cannot hold the focus, so its tab is brought forward first.
        tableOnShow("tblChannelGroups");
        threshold->setFocus();
        QTest::keyClick(threshold, Qt::Key_1);
        // Key 1 would choose index 0, so the 1 found here is the choice made before and not an
        // effect of this key.
        QCOMPARE(m_window->plot()->markers().selected, 1);
    }

    void withNoPlaceKeptItOpensBesideTheMainWindow()
    {
        m_window.reset();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The window opened beside the main one must not overlap it and must stay inside the
        // screen, which a narrower screen has no room for.
        if (screen.width() < 1600)
            QSKIP("needs a screen with room for two windows side by side (two-windows-screen.json)");
        QWidget main;
        main.setGeometry(screen.left(), screen.top(), screen.width() / 3, screen.height() / 2);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        m_window = std::make_unique<AnalyzerWindow>(m_source.get());
        // A reader that answers NOT SET to each name gives the settings of a first start, without
        // a place for the window. openBeside() comes after them, as it has to know whether there
        // is one.
        m_window->applySettings(
            readAnalyzerSettings([](const QString &) { return QStringLiteral("NOT SET"); }));
        m_window->openBeside(&main);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The frames are compared and not the bare contents, so that title bars and borders do not
        // overlap either.
        QVERIFY(!m_window->frameGeometry().intersects(main.frameGeometry()));
        QVERIFY(screen.contains(m_window->frameGeometry()));

        // A place kept is kept.
        const QRect kept(screen.left() + 10, screen.top() + 10, 1000, 700);
        m_window = std::make_unique<AnalyzerWindow>(m_source.get());
        AnalyzerSettings settings;
        settings.geometry = kept;
        m_window->applySettings(settings);
        m_window->openBeside(&main);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QCOMPARE(m_window->geometry(), kept);
    }

    void theLevelOffsetGoesIntoEveryFigureShownAndTheAxisFollowsItsMode()
    {
        scanThreeCarriers(*m_source);
        Markers markers;
        markers.marker[0] = {true, 96, MarkerTracking::Off, false};
        m_window->plot()->setMarkers(markers);
        auto *offset = child<QDoubleSpinBox>("udLevelOffset");
        offset->setValue(2.5);
        // The marker table, the peaks, the axis and the picture carry it.
        auto *table = tableOnShow("tblMarkers");
        // -55 dBm with an offset of 2.5 dB reads -52.5. The readings in the source stay in whole
        // dB, and the offset is added for showing.
        QVERIFY(waitUntil([&] { return table->item(0, 2)->text() == QStringLiteral("-52.5"); }));
        auto *peaks = tableOnShow("tblPeaks");
        QVERIFY(waitUntil(
            [&] { return peaks->rowCount() > 0 && peaks->item(0, 2)->text() == QStringLiteral("-52.5"); }));
        // A reference, so the checks below read the axis as it stands after each change and not a
        // copy from before.
        const PlotScene &scene = m_window->plot()->scene();
        QCOMPARE(scene.levelOffsetDb, 2.5);
        QCOMPARE(std::pair(scene.topDbm, scene.bottomDbm), std::pair(-37, -117));  // the main window's, moved
        const QImage picture = m_window->picture();
        QVERIFY(picture.height() > m_window->plot()->height());

        auto *axis = child<QComboBox>("cboLevelAxis");
        axis->setCurrentIndex(int(LevelAxisMode::Auto));
        emit axis->activated(int(LevelAxisMode::Auto));
        // From 10 dB below the floor (-97.5) to 5 dB above the strongest (-52.5), in whole tens.
        QCOMPARE(std::pair(scene.topDbm, scene.bottomDbm), std::pair(-40, -110));
        axis->setCurrentIndex(int(LevelAxisMode::Typed));
        emit axis->activated(int(LevelAxisMode::Typed));
        child<QSpinBox>("udLevelTop")->setValue(-20);
        child<QSpinBox>("udLevelBottom")->setValue(-130);
        QCOMPARE(std::pair(scene.topDbm, scene.bottomDbm), std::pair(-20, -130));

        const AnalyzerSettings kept = m_window->settings();
        // The offset is kept in whole tenths of a dB, 25 for 2.5.
        QCOMPARE(kept.levelOffsetTenths, 25);
        QCOMPARE(kept.levelAxis, LevelAxisMode::Typed);
        QCOMPARE(std::pair(kept.levelTopDbm, kept.levelBottomDbm), std::pair(-20, -130));
    }

    void theWaterfallsColoursFollowTheTracesAndItsTimeWindowAScan()
    {
        auto *colours = child<QComboBox>("cboWaterfallColours");
        colours->setCurrentIndex(1);
        emit colours->activated(1);
        scanThreeCarriers(*m_source);
        const PlotScene &scene = m_window->plot()->scene();
        // From the floor (-100) to the strongest carrier (-55), in fives.
        QVERIFY(waitUntil([&] { return scene.waterfallTopDbm == -55 && scene.waterfallBottomDbm == -100; }));

        openRecording("survey.dat", 40);
        auto *time = child<QComboBox>("cboWaterfallTime");
        time->setCurrentIndex(1);
        emit time->activated(1);
        child<QSpinBox>("udWaterfallMinutes")->setValue(5);
        const WaterfallImage &image = m_window->plot()->waterfallImage();
        // A saved recording shows whole; one a scan is adding to, its last five minutes.
        QVERIFY(waitUntil([&] { return image.rowCount() == 40; }));
        QCOMPARE(image.firstRow(), 0);
        // Pass 40 is in the file already, so the signal adds no row; it marks the recording as one
        // that a scan is adding to. First row 19, counted from 0, is pass 20.
        emit m_source->passCompleted(40);
        QVERIFY(waitUntil([&] { return image.firstRow() == 19; }));
        // Opening the same recording again ends the live state, so the window of five minutes no
        // longer applies and the view goes back to all 40 rows.
        emit m_source->recordingOpened(m_source->path);
        QVERIFY(waitUntil([&] { return image.firstRow() == 0 && image.rowCount() == 40; }));
        QCOMPARE(m_window->settings().waterfallMinutes, 5);
        QVERIFY(m_window->settings().waterfallAuto);
    }

    void theAnalyzersOwnTraceModesMakeItsPeakAndAverage()
    {
        AnalyzerPlot *plot = m_window->plot();
        auto *average = child<QComboBox>("cboAverageMode");
        average->setCurrentIndex(1);
        emit average->activated(1);
        child<QSpinBox>("udAveragePasses")->setValue(2);
        // Three passes at 915.0 MHz: -60, -70, -80; the last two average to -75.
        for (const int level : {60, 70, 80}) {
            m_source->read(96, uint8_t(level));
            emit m_source->passCompleted(1);
        }
        // The average is of the dB figures: -70 and -80 give -75, or 750 in tenths. Averaging the
        // power would give about -72.6. The -60 of the first pass has already dropped out.
        QVERIFY(waitUntil([&] { return plot->traces().average[96] == 750; }));
        QCOMPARE(plot->traces().averageSource, AverageSource::Analyzer);
        QVERIFY(plot->scene().notes.isEmpty());  // the average is not drawn
        child<QCheckBox>("chkShowAverage")->setChecked(true);
        // The note appears once the trace is drawn, and adds to the caption, so a picture says how
        // its average was made.
        QCOMPARE(plot->scene().notes, QStringList{"Average: average of the last 2 passes"});
        QVERIFY(m_window->picture().height() > plot->height());

        // A max hold falling 20 dB a second from a -55 dBm reading while the level is -90.
        auto *peak = child<QComboBox>("cboPeakMode");
        peak->setCurrentIndex(1);
        emit peak->activated(1);
        child<QDoubleSpinBox>("udPeakDecay")->setValue(20);
        m_source->read(96, 55);
        QVERIFY(waitUntil([&] { return plot->traces().peak[96] == 55; }));
        // Each turn of the wait feeds a new -90 reading, so the hold has something to fall
        // towards. Past 60 means it has dropped more than 5 dB, which takes over a quarter of a
        // second at 20 dB a second.
        QVERIFY(waitUntil([&] {
            m_source->read(96, 90);
            return plot->traces().peak[96] > 60;
        }));
        // The source's own peak stays where the scan has it.
        QCOMPARE(m_source->levels.peak[96], uint8_t(55));
        const AnalyzerSettings kept = m_window->settings();
        QCOMPARE(kept.peakDecayTenths, 200);
        QCOMPARE(kept.averageMode, 1);
        QCOMPARE(kept.averagePasses, 2);

        // A pass looked back at shows its record's traces.
        m_source->show(1);
        QVERIFY(waitUntil([&] { return plot->traces().averageSource == AverageSource::Record; }));
        // The decayed hold is left aside for a pass looked back at: the peak is 55 again, as the
        // source has it.
        QCOMPARE(plot->traces().peak[96], uint8_t(55));
    }

    void aReferenceWithoutACarrierListsItInChanges()
    {
        // A survey of the three carriers' band without the one at 921.6 MHz.
        QByteArray survey;
        for (int n = 1; n <= 30; ++n) {
            ScanRecord record;
            record.PassNumber = n;
            // Steps outside 32 to 159 carry the marker and no level, as in a real recording. The
            // same level goes into last, peak and average, so the outcome does not depend on which
            // of them the reference is made from.
            for (int step = 0; step < ScanRecord::StepCount; ++step)
                record.LastLevels[size_t(step)] = record.PeakLevels[size_t(step)] =
                    record.AverageLevels[size_t(step)] = step < 32 || step >= 160 ? OutsideLimitsMarker
                                                         : step == 53             ? 62
                                                         : step == 96             ? 55
                                                                                  : 100;
            survey += encodeScanRecord(record);
        }
        const QString path = m_dir.filePath(QStringLiteral("reference.dat"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(survey) == survey.size());
        // Closed before loading, so that the window does not read a file whose last bytes are
        // still in the buffer.
        file.close();

        scanThreeCarriers(*m_source);
        auto *changes = tableOnShow("tblChanges");
        m_window->loadReference(path);
        QVERIFY(waitUntil([&] { return changes->rowCount() > 0; }));
        // The carriers at 906.4 and 915.0 MHz have the same level in both and are not listed. At
        // 921.6 MHz -66 less -100 is +34 dB.
        QCOMPARE(column(changes, 0), QStringList{"921.6"});
        QCOMPARE(column(changes, 2), QStringList{"-100"});
        QCOMPARE(column(changes, 3), QStringList{"-66"});
        QCOMPARE(column(changes, 4), QStringList{"+34"});
        QVERIFY(child<ElidedLabel>("lblReference")->fullText().contains(QStringLiteral("30 passes")));
        AnalyzerPlot *plot = m_window->plot();
        // Loading a reference also turns its trace on, without a click.
        QVERIFY(plot->traceSwitches().reference);
        QCOMPARE(plot->traces().reference[129], uint8_t(100));

        // The difference view: the last levels less the reference, on an axis in dB.
        child<QCheckBox>("chkDifferenceView")->setChecked(true);
        QVERIFY(plot->scene().difference);
        // The largest difference is 34 dB, so the axis has to reach at least 40 above and some way
        // below zero.
        QVERIFY(plot->scene().topDbm >= 40 && plot->scene().bottomDbm <= -20);
        child<QPushButton>("cmdForgetReference")->click();
        // Forgetting the reference must end the difference view as well, as there is nothing left
        // to subtract.
        QVERIFY(!plot->scene().difference && !plot->traceSwitches().reference);
        QCOMPARE(changes->rowCount(), 0);

        // What is no recording says so and leaves the window as it was.
        m_window->loadReference(m_dir.path());
        // A directory stands in for a bad file. The refusal comes after the load has been tried,
        // so the label is waited for.
        QVERIFY(waitUntil([&] {
            return child<ElidedLabel>("lblReference")
                ->fullText()
                .contains(QStringLiteral("cannot be a reference"));
        }));
    }

    void theTraceCsvReadsBackAsTheTracesShown()
    {
        child<QDoubleSpinBox>("udLevelOffset")->setValue(-1.5);
        // Last and peak are on by default, so with these two all four traces go into the file.
        for (QCheckBox *box : {child<QCheckBox>("chkShowAverage"), child<QCheckBox>("chkShowMin")})
            box->setChecked(true);
        scanThreeCarriers(*m_source);
        m_source->levels.average[96] = 583;  // the scan's average to the tenth
        emit m_source->readingArrived(96);
        AnalyzerPlot *plot = m_window->plot();
        plot->setView({902.2, 927.6});
        QVERIFY(waitUntil([&] { return plot->traces().average[96] == 583; }));
        tableOnShow("tblMarkers");  // any tab: the export is of the plot
        child<QPushButton>("cmdCopyTraces")->click();
        QString error;
        const auto table = parseTraceCsv(QGuiApplication::clipboard()->text().toUtf8(), &error);
        QVERIFY2(table, qPrintable(error));
        QCOMPARE(table->levelOffsetDb, -1.5);
        // The export covers the steps in view: 902.2 MHz is step 32 and 927.6 MHz is step 159,
        // both included.
        QCOMPARE(table->steps, (StepRange{32, 159}));
        const AnalyzerTraces &traces = plot->traces();
        using Kind = TraceColumn::Kind;
        // Columns come in the order last, peak, average, min, and the index c pairs them with this
        // list. The offset is applied to both sides, as the file holds levels as shown.
        const std::pair<Kind, ShownLevels> shown[] = {{Kind::Last, shownLevels(traces.last, -1.5)},
                                                      {Kind::Peak, shownLevels(traces.peak, -1.5)},
                                                      {Kind::Average, shownLevels(traces.average, -1.5)},
                                                      {Kind::Min, shownLevels(traces.min, -1.5)}};
        QCOMPARE(table->columns.size(), size_t(4));
        for (size_t c = 0; c < table->columns.size(); ++c) {
            QCOMPARE(table->columns[c].kind, shown[c].first);
            for (int step = 32; step <= 159; ++step)
                QCOMPARE(table->columns[c].values[size_t(step)], shown[c].second[size_t(step)]);
        }
        // 58.3 dB below zero with an offset of -1.5 gives -59.8, so the tenth of the average comes
        // through the file intact.
        QCOMPARE(*table->columns[2].values[96], -59.8);

        // Saved, the same text; where it cannot be written, the status line says so.
        const QString path = m_dir.filePath(QStringLiteral("traces.csv"));
        QVERIFY(m_window->saveTraces(path));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(saved.readAll()), QGuiApplication::clipboard()->text());
        QVERIFY(!m_window->saveTraces(m_dir.filePath(QStringLiteral("no/such/traces.csv"))));
        QVERIFY(status().contains(QStringLiteral("traces were not saved")));
        // Through a link, to the file it names.
        const QString link = m_dir.filePath(QStringLiteral("link.csv"));
        QVERIFY(QFile::link(path, link));
        // With its target gone the link points at nothing. The save has to create the named file
        // anew and leave the link in place, and not put a file where the link was.
        QFile::remove(path);
        QVERIFY(m_window->saveTraces(link));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(path).size(), QGuiApplication::clipboard()->text().toUtf8().size());
        // A save that works takes the earlier complaint off the status line.
        QVERIFY(!status().contains(QStringLiteral("not saved")));
    }

    void channelPowerIsTheSumOverTheExportedSteps_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<int>("powerColumn");
        QTest::addColumn<int>("csvColumn");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("Grp 2, last") << "Grp 2" << 4 << 0 << 48 << 63;
        QTest::newRow("Grp 5, peak") << "Grp 5" << 5 << 1 << 96 << 111;
        QTest::newRow("Grp 8, average") << "Grp 8" << 6 << 2 << 144 << 159;
        // Marker 1 is set at step 129 and marker 2 at 53, so the range has to be put in order
        // before it is summed.
        QTest::newRow("markers 1-2, last") << "Markers 1-2" << 4 << 0 << 53 << 129;
        QTest::newRow("markers 1-2, average") << "Markers 1-2" << 6 << 2 << 53 << 129;
        QTest::newRow("the span, peak") << "Span shown" << 5 << 1 << 32 << 159;
    }

    void channelPowerIsTheSumOverTheExportedSteps()
    {
        QFETCH(QString, range);
        QFETCH(int, powerColumn);
        QFETCH(int, csvColumn);
        QFETCH(int, first);
        QFETCH(int, last);
        child<QDoubleSpinBox>("udLevelOffset")->setValue(2.5);
        child<QCheckBox>("chkShowAverage")->setChecked(true);
        scanThreeCarriers(*m_source);
        for (int step = 140; step < 150; ++step)
            m_source->levels.average[size_t(step)] = int16_t(1000 - step);  // tenths to sum
        emit m_source->readingArrived(140);
        Markers markers;
        markers.marker[0] = {true, 129, MarkerTracking::Off, false};
        markers.marker[1] = {true, 53, MarkerTracking::Off, false};
        m_window->plot()->setMarkers(markers);
        m_window->plot()->setView({902.2, 927.6});
        // The averages are changed after the scan, so the test waits for one of the new ones and
        // not just for readings to arrive.
        QVERIFY(waitUntil([&] { return m_window->plot()->traces().average[145] == 855; }));
        auto *power = tableOnShow("tblPower");
        QVERIFY(waitUntil([&] { return column(power, 0).contains(range); }));

        child<QPushButton>("cmdCopyTraces")->click();
        const auto table = parseTraceCsv(QGuiApplication::clipboard()->text().toUtf8());
        QVERIFY(table);
        // Levels in dBm are added as milliwatts: in Grp 2 a step at -59.5 and fifteen at -97.5 sum
        // to about 0.0000011247 mW, which is -59.5 dBm to one decimal. The offset is already in
        // the exported levels and must not be added again. Steps without a value are left out of
        // the sum.
        double milliwatts = 0;
        for (int step = first; step <= last; ++step)
            if (const auto dbm = table->columns[size_t(csvColumn)].values[size_t(step)])
                milliwatts += std::pow(10.0, *dbm / 10);
        const QString byHand = QString::number(10 * std::log10(milliwatts), 'f', 1);
        const int row = int(column(power, 0).indexOf(range));
        QCOMPARE(power->item(row, powerColumn)->text(), byHand);
    }

    void itsSettingsGoAndComeBack()
    {
        AnalyzerSettings settings;
        settings.geometry = QRect(30, 40, 1100, 820);
        settings.view = {902.2, 927.6};
        settings.traces = {true, false, true, true};
        settings.peaksOfPeakTrace = true;
        settings.thresholdDbm = -75;
        settings.markers.marker[3] = {true, 150, MarkerTracking::Off, true};
        settings.markers.selected = 3;
        m_window->applySettings(settings);
        const AnalyzerSettings back = m_window->settings();
        // Just the size is compared, as the window system may put the window at another place than
        // it was asked to.
        QCOMPARE(back.geometry.size(), settings.geometry.size());
        QCOMPARE(back.view, settings.view);
        QCOMPARE(back.traces, settings.traces);
        QCOMPARE(back.peaksOfPeakTrace, true);
        QCOMPARE(back.thresholdDbm, -75);
        QCOMPARE(back.markers, settings.markers);
        // The window is on the screen, so its settings say it is open, although the settings
        // applied did not set this.
        QVERIFY(back.open);
    }

    void aMaskIsLoadedEditedAndSavedAndAMalformedOneRefusedInABox()
    {
        AlarmPanel *alarms = m_window->alarms();
        const QString good = m_dir.filePath(QStringLiteral("good.mask"));
        const QString bad = m_dir.filePath(QStringLiteral("bad.mask"));
        QVERIFY(writeFile(good, "910 -90\n"));
        QVERIFY(writeFile(bad, "# north\n910 -90\n905 -80\n"));
        QVERIFY(alarms->loadMask(good));
        const std::optional<LimitMask> loaded = alarms->mask();
        QVERIFY(loaded);
        // Step 71 is 895.8 + 14.2 = 910.0 MHz, the mask's single point.
        QCOMPARE(m_window->plot()->scene().maskDbm[71], -90.0);

        QVERIFY(!alarms->loadMask(bad));
        QMessageBox *box = nullptr;
        // The box is found by name while it is open. It has to be deleted after reading, or the
        // next search would find this one again with its old text.
        QVERIFY(waitUntil([&] { return (box = child<QMessageBox>("msgAlarmMask")) != nullptr; }));
        // The third line is at fault, as 905 comes after 910 and frequencies have to rise. The
        // comment line counts in the numbering, so the number fits what an editor shows.
        QVERIFY2(box->text().contains(QStringLiteral("bad.mask:3: ")), qPrintable(box->text()));
        delete box;
        // A file that is refused leaves the earlier mask in force, both in the panel and on the
        // plot.
        QCOMPARE(alarms->mask(), loaded);
        QCOMPARE(m_window->plot()->scene().maskDbm[71], -90.0);

        // K is never above M as it is typed; the rule goes with the mask into its file.
        child<QSpinBox>("udMaskK")->setValue(4);
        QCOMPARE(child<QSpinBox>("udMaskM")->value(), 4);
        child<QDoubleSpinBox>("udMaskH")->setValue(5);
        QCOMPARE(alarms->mask()->rule(), (AlarmRule{4, 4, 3, 5.0}));
        const QString saved = m_dir.filePath(QStringLiteral("saved.mask"));
        QVERIFY(alarms->saveMask(saved));
        QCOMPARE(readLimitMaskFile(saved).mask, alarms->mask());

        // A mask that cannot be saved or made is said in the box, and the mask stays.
        const auto refusal = [&] {
            // Waits for the next box, takes its text and removes it, so refusals can be read one
            // after another. With no box the text is empty and the check on its beginning fails.
            QMessageBox *said = nullptr;
            waitUntil([&] { return (said = child<QMessageBox>("msgAlarmMask")) != nullptr; });
            const QString text = said ? said->text() : QString();
            delete said;
            return text;
        };
        QVERIFY(!alarms->saveMask(m_dir.filePath(QStringLiteral("missing/saved.mask"))));
        QVERIFY(refusal().startsWith(QStringLiteral("The mask was not saved to ")));
        // A mask file is not a recording, so there are no passes to take a percentile from.
        alarms->makeMaskFromRecording(good, MaskStatistic::Percentile90, 6);
        QVERIFY(refusal().startsWith(QStringLiteral("No mask was made from good.mask: ")));
        QCOMPARE(alarms->mask(), readLimitMaskFile(saved).mask);
    }

    void aLongSurveysEventsAreListedToTheLastThousandAndAllMarked()
    {
        const QString recording = m_dir.filePath(QStringLiteral("long.dat"));
        // The events file goes where the recording's sidecar path says; the recording itself is
        // not written, as the panel reads just the events here.
        QFile events(sidecarPaths(recording).events);
        QVERIFY(events.open(QIODevice::WriteOnly));
        constexpr int Alarms = 750;
        for (int alarm = 0; alarm < Alarms; ++alarm) {
            AlarmEvent event;
            event.group = 4;
            event.strongest = {71, -60, -90};
            // Alarm n begins at pass 10n + 1 and ends two passes later: 1 to 3, 11 to 13, up to
            // 7491 to 7493. The gaps between them let the test tell the spans apart.
            event.firstPass = 10 * alarm + 1;
            event.lastPass = event.firstPass + 1;
            event.time = QDateTime(QDate(2026, 3, 28), QTime(12, 0), QTimeZone::utc());
            events.write(alarmEventLine(event) + '\n');
            // The same event is written a second time as the end of the alarm, so 750 alarms make
            // 1500 lines.
            event.kind = AlarmEvent::Kind::End;
            event.lastPass = event.firstPass + 2;
            event.durationSeconds = 3;
            events.write(alarmEventLine(event) + '\n');
        }
        events.write("{\"kind\": \"alarm-begin\"}\n");
        events.close();

        AlarmPanel *alarms = m_window->alarms();
        alarms->showRecordingEvents(recording);
        QCOMPARE(child<QTableWidget>("tblAlarms")->rowCount(), int(AlarmPanel::ListedEvents));
        QCOMPARE(alarms->events().back().firstPass, 10 * (Alarms - 1) + 1);
        const QString said = child<ElidedLabel>("lblAlarmEvents")->fullText();
        QVERIFY2(said.startsWith(QStringLiteral("1500 alarm events in long.dat. The last 1000 are listed"))
                     && said.contains(QStringLiteral("1 damaged line left out (line 1501)")),
                 qPrintable(said));
        // The first alarm's passes too, between the alarms none.
        QVERIFY(alarms->spans().anyInAlarm(1, 1));
        // The end's last pass counts as in alarm, and pass 4 is the first one clear. The list of
        // rows is cut to 1000 events, but the spans come from all 1500.
        QVERIFY(alarms->spans().anyInAlarm(3, 3));
        QVERIFY(!alarms->spans().anyInAlarm(4, 10));
        QVERIFY(alarms->spans().anyInAlarm(4, 11));
        QCOMPARE(alarms->spans().groupsInAlarmAt(10 * (Alarms - 1) + 3)[4], true);
    }

    void nothingOverlapsOrIsCut_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<QSize>("size");
        // The fonts of 96 and 120 DPI; the smallest window, the small screen's, a large one.
        for (const int pixels : {12, 15}) {
            // The empty QSize stands for the smallest window, whose size is not known until the
            // window has been built in the row's font.
            for (const QSize size : {QSize(), QSize(800, 560), QSize(1920, 1080)})
                QTest::newRow(qPrintable(
                    QStringLiteral("%1 px, %2")
                        .arg(pixels)
                        .arg(size.isEmpty() ? QStringLiteral("smallest")
                                            : QStringLiteral("%1x%2").arg(size.width()).arg(size.height()))))
                    << pixels << size;
        }
    }

    void nothingOverlapsOrIsCut()
    {
        QFETCH(int, pixelSize);
        QFETCH(QSize, size);
        reopenWithFont(pixelSize);
        openRecording("layout.dat", 40);
        m_window->resize(size.isEmpty() ? m_window->minimumSizeHint() : size);
        QVERIFY(waitUntil([&] { return m_window->isVisible(); }));
        // Resizing posts layout events, and until they have been handled the children still have
        // their old geometry.
        QCoreApplication::processEvents();
        if (!size.isEmpty())
            QCOMPARE(m_window->size(), size);
        // Every button, box and label is at least as large as it asks to be, and no two of the
        // widgets laid out side by side overlap: with the first tab on show and with the alarms'.
        auto *tabs = child<QTabWidget>("tabAnalyzer");
        // The cast gives both entries one type, which the list in the loop needs.
        for (QWidget *page : {tabs->currentWidget(), static_cast<QWidget *>(m_window->alarms())}) {
            tabs->setCurrentWidget(page);
            QCoreApplication::processEvents();
            const QList<QWidget *> widgets = m_window->findChildren<QWidget *>();
            for (QWidget *widget : widgets) {
                // A spin box is measured whole: the field inside it is laid out by the box.
                if (!widget->isVisibleTo(m_window.get())
                    || qobject_cast<QAbstractSpinBox *>(widget->parentWidget())
                    || !(qobject_cast<QAbstractButton *>(widget) || qobject_cast<QComboBox *>(widget)
                         || qobject_cast<QLineEdit *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)))
                    continue;
                QVERIFY2(
                    widget->width() >= widget->minimumSizeHint().width()
                        && widget->height() >= widget->minimumSizeHint().height(),
                    qPrintable(widget->objectName() + QLatin1Char(' ') + widget->metaObject()->className()));
                // Geometry is relative to the parent, so only siblings can be compared. Hidden
                // ones may keep stale rectangles, and windows of their own are placed on the
                // screen and not in the layout.
                for (QWidget *other : widgets) {
                    if (other == widget || other->parentWidget() != widget->parentWidget()
                        || !other->isVisibleTo(m_window.get()) || other->isWindow())
                        continue;
                    if (qobject_cast<QAbstractButton *>(other) || qobject_cast<QComboBox *>(other)
                        || qobject_cast<QLineEdit *>(other) || qobject_cast<QLabel *>(other))
                        QVERIFY2(
                            !widget->geometry().intersects(other->geometry()),
                            qPrintable(widget->objectName() + QStringLiteral(" and ") + other->objectName()));
                }
            }
        }
        tabs->setCurrentIndex(0);
        QVERIFY(m_window->plot()->width() >= m_window->plot()->minimumSizeHint().width());
        QVERIFY(m_window->plot()->height() >= m_window->plot()->minimumSizeHint().height());

        // The four markers show whole; the extra height goes to the plot, none to the tables.
        auto *markers = child<QTableWidget>("tblMarkers");
        // The bottom of the last marker's row has to lie inside the viewport, or the user would
        // need to scroll to reach it.
        QVERIFY(markers->visualItemRect(markers->item(Markers::Count - 1, 0)).bottom()
                < markers->viewport()->height());
        // Holds for the largest size too, which shows that the added height went past the tabs to
        // the plot.
        QCOMPARE(tabs->height(), tabs->minimumSizeHint().height());
        // The advice wraps rather than being cut.
        tableOnShow("tblChannelGroups");
        QCoreApplication::processEvents();
        auto *advice = child<QLabel>("lblChannelAdvice");
        QVERIFY(advice->text().startsWith(QStringLiteral("Cleanest: ")));
        // heightForWidth() gives the height the wrapped text needs at the label's present width;
        // anything less would cut off its last line.
        QVERIFY2(advice->height() >= advice->heightForWidth(advice->width()),
                 qPrintable(QStringLiteral("%1 < %2")
                                .arg(advice->height())
                                .arg(advice->heightForWidth(advice->width()))));
    }

    void theMinHoldsSwatchIsDashedAtAnyFont_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::newRow("96 DPI") << 12;
        QTest::newRow("120 DPI") << 15;
    }

    void theMinHoldsSwatchIsDashedAtAnyFont()
    {
        QFETCH(int, pixelSize);
        reopenWithFont(pixelSize);
        // The runs of the line along the swatch's middle, as the box shows it.
        auto runs = [](QCheckBox *box) {
            const QImage image = box->icon().pixmap(box->iconSize()).toImage();
            // A run is counted where a drawn pixel follows one that is not, so a line drawn as
            // ..##..##..##.. gives 3 and an unbroken one gives 1. Faint pixels at the edges of a
            // dash, of half opacity or less, count as not drawn.
            int count = 0;
            bool inside = false;
            for (int x = 0; x < image.width(); ++x) {
                const bool drawn = qAlpha(image.pixel(x, image.height() / 2)) > 128;
                count += drawn && !inside;
                inside = drawn;
            }
            return count;
        };
        // The number of dashes has to be the same at both font sizes, although the swatch may grow
        // with the font. The solid swatch serves as the check on the counting.
        QCOMPARE(runs(child<QCheckBox>("chkShowMin")), 3);
        QCOMPARE(runs(child<QCheckBox>("chkShowLast")), 1);
    }
};

// Makes the main function with a QApplication, which widgets need. The class with Q_OBJECT is
// defined in a .cpp, so its moc output has to be included after it.
QTEST_MAIN(AnalyzerWindowTest)
#include "AnalyzerWindowTest.moc"
