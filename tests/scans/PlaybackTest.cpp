/*
 * Encodes made-up passes into recording files in a temporary directory, opens them for replay and
 * checks what Playback then draws, stores and captions. PlaybackOver wires a Playback to real
 * collaborators without a scroll control; a test sets options or the bar's position, calls
 * Playback and reads the recorded replayedStep signals, the SpectrumStore and the captions.
 * HeldBar instead puts a ReplayBar on a real scroll control, so that mouse events can hold its
 * thumb while passes end. Each test builds its own fixture, so no replay state passes from one to
 * the next.
 */
#include "scans/Playback.h"
#include "model/Options.h"
#include "model/PassAccumulator.h"
#include "model/PlotGeometry.h"
#include "model/ScanStatus.h"
#include "model/SpectrumStore.h"
#include "model/StatusCaptions.h"
#include "scans/ReplayBar.h"
#include "scans/ScanRecording.h"

#include "ScrollThumb.h"

#include <spanbar/Factory.h>

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Levels are dBm without their sign, so the peak, being stronger, is the smaller number: level 81
// gives peak 71 and average 86. The level must lie between 10 and 250, or the casts wrap. Pass 1
// is stamped at second 11 and pass 5 at second 15, so passes lie one second apart.
ScanRecord pass(int number, uint8_t level)
{
    ScanRecord record;
    record.PassNumber = number;
    record.Attenuation = number;
    record.PassTime = QByteArray("10-30-2009  16:48:") + QByteArray::number(10 + number);
    record.LastLevels.fill(level);
    record.PeakLevels.fill(static_cast<uint8_t>(level - 10));
    record.AverageLevels.fill(static_cast<uint8_t>(level + 5));
    return record;
}

// Playback over a recording of the given passes, with no replay bar of the
// library (its positions kept by the ReplayBar alone).
struct PlaybackOver {
    // Members are built in this order and destroyed in reverse: the directory must exist before
    // the recording gets its path, and everything handed to playback comes before it. The spy
    // comes last because it needs a finished Playback.
    QTemporaryDir dir;
    ScanRecording recording{dir.path()};
    ScanStatus scan;
    ReplayBar bar{nullptr, scan};
    Options options;
    PassAccumulator readings;
    const SpectrumStore &store = readings.store();
    PlotGeometry geometry;
    StatusCaptions captions;
    QPushButton goToEnd;
    Playback playback{recording, bar, scan, options, readings, geometry, captions, &goToEnd};
    QSignalSpy drawn{&playback, &Playback::replayedStep};

    explicit PlaybackOver(const QByteArray &bytes)
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("scan.dat"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        // Closing flushes the bytes to disk before the recording reads the same path.
        file.close();
        QString problem;
        recording.openForReplay(path, &problem);
    }

    // Pass n carries level 80 + n, so a level found in a test names its pass: 83 can only come
    // from pass 3.
    static QByteArray passes(int count)
    {
        QByteArray bytes;
        for (int n = 1; n <= count; ++n)
            bytes += encodeScanRecord(pass(n, static_cast<uint8_t>(80 + n)));
        return bytes;
    }

    // The first argument of replayedStep is the step. The list keeps the order of the signals, so
    // comparing it with a range also proves ascending order without repeats.
    QList<int> drawnSteps() const
    {
        QList<int> steps;
        for (const QList<QVariant> &call : drawn)
            steps << call.at(0).toInt();
        return steps;
    }
};

// The library's bar under a ReplayBar, in a window of its own, following
// the newest of 20 passes as during a scan.
struct HeldBar {
    // The window comes first because the control is created with it as parent, and the bar in turn
    // needs the control.
    QWidget window;
    SpanBar::ScrollLong *control = SpanBar::CreateControl(QStringLiteral("SpanBars.HScrollLong"), &window);
    ScanStatus scan;
    ReplayBar bar{control, scan};
    QSignalSpy moved{&bar, &ReplayBar::movedByUser};

    HeldBar()
    {
        control->setGeometry(0, 0, 400, 20);
        bar.setMaximum(20);
        bar.setValue(20);
        window.resize(400, 20);
        window.show();
    }

    QScrollBar *thumbBar() const { return control->hWnd(); }

    // What the end of a pass does while the newest pass is followed.
    void passEnds()
    {
        // The maximum rises before the value, so the new value is within range when it is set:
        // from 20, both become 21.
        bar.setMaximum(bar.maximum() + 1);
        bar.setValue(bar.maximum());
        QCoreApplication::sendPostedEvents();
    }
};

// Both ends are included, so range(32, 159) has 128 entries; a last below first gives an empty
// list.
QList<int> range(int first, int last)
{
    QList<int> values;
    for (int v = first; v <= last; ++v)
        values << v;
    return values;
}

}  // namespace

class PlaybackTest : public QObject {
    Q_OBJECT
private slots:
    void replayDrawsTheSpanOnShow_data()
    {
        QTest::addColumn<int>("lowBandSteps");
        QTest::addColumn<int>("upperPosition");
        QTest::addColumn<QList<int>>("steps");
        // Steps are 0.2 MHz apart with step 0 at 895.8. The first step is 32 less lowBandSteps,
        // and the last is 159 plus 16 for each position above 1: 16 and position 2 give 16 to 175,
        // which is 899.0 to 930.8 MHz.
        QTest::newRow("902.2-927.6") << 0 << 1 << range(32, 159);
        QTest::newRow("895.8-934.0") << 32 << 3 << range(0, 191);
        QTest::newRow("899.0-930.8") << 16 << 2 << range(16, 175);
    }
    void replayDrawsTheSpanOnShow()
    {
        QFETCH(int, lowBandSteps);
        QFETCH(int, upperPosition);
        QFETCH(QList<int>, steps);
        PlaybackOver p(PlaybackOver::passes(3));
        p.geometry.LowBandSteps = static_cast<int16_t>(lowBandSteps);
        p.options.setUpperFrequencyChoice(upperPosition);
        // The limits are set before this call because it draws pass 1 at once, over the span they
        // give.
        p.playback.showOpenedRecording(false);
        QCOMPARE(p.drawnSteps(), steps);
        const SpectrumEntry *entry = p.store.entry(steps.first());
        QCOMPARE(entry->Last, int16_t{81});
        QCOMPARE(entry->Peak, int16_t{71});
        // A replayed average arrives ready made, 81 + 5, and sits in Sum with a Count of 0, unlike
        // a sum of live readings.
        QCOMPARE(entry->Sum, 86);
        QCOMPARE(entry->Count, 0);
        QCOMPARE(p.options.attenuation(), 1);
        QCOMPARE(p.captions.text(StatusCaptions::PassCount), QStringLiteral("Count: 1 (3)"));
        QCOMPARE(p.captions.text(StatusCaptions::ShownPassTime), QStringLiteral("10-30-2009  16:48:11"));
    }

    void goToEndNeedsTwoPasses_data()
    {
        QTest::addColumn<int>("passes");
        QTest::addColumn<int>("value");
        QTest::newRow("one pass") << 1 << 1;
        QTest::newRow("many") << 5 << 5;
    }
    void goToEndNeedsTwoPasses()
    {
        QFETCH(int, passes);
        QFETCH(int, value);
        PlaybackOver p(PlaybackOver::passes(passes));
        p.playback.showOpenedRecording(false);
        // Opening has already drawn pass 1; without clearing, those signals would be taken for
        // goToEnd's.
        p.drawn.clear();
        p.playback.goToEnd();
        QCOMPARE(p.bar.value(), value);
        QCOMPARE(p.drawn.isEmpty(), passes < 2);
        // Pass 5 is stamped 16:48:15 and pass 1 16:48:11, hence 4 seconds.
        QCOMPARE(p.captions.text(StatusCaptions::Elapsed),
                 passes < 2 ? QStringLiteral("Elapsed: 0s") : QStringLiteral("Elapsed: 4s"));
    }

    void duringAScanTheLivePassReplaysNothingAndOlderOnesOnlyDraw()
    {
        PlaybackOver p(PlaybackOver::passes(4));
        p.scan.setActive(true);
        p.bar.setMaximum(4);
        p.bar.setValue(4);
        p.readings.takeReading(40, -60, 0);
        // A copy, not a reference, so that the entry can be compared after the older pass was
        // drawn.
        const SpectrumEntry live = *p.store.entry(40);
        const int attenuation = p.options.attenuation();
        p.playback.onReplayPositionChanged();
        QVERIFY(p.drawn.isEmpty());

        p.bar.setValue(3);
        p.playback.onReplayPositionChanged();
        QVERIFY(!p.drawn.isEmpty());
        // Looking back leaves the live entry in the store; shownEntry gives the recorded level, 83
        // for pass 3, while the store still holds 60.
        QCOMPARE(*p.store.entry(40), live);
        QCOMPARE(p.options.attenuation(), attenuation);
        QVERIFY(p.goToEnd.isEnabled());
        QCOMPARE(p.playback.shownEntry(40)->Last, int16_t{83});
        QCOMPARE(p.captions.tone(StatusCaptions::ShownPassTime), StatusCaptions::Tone::Recorded);

        p.playback.goToEnd();
        QCOMPARE(p.playback.shownEntry(40)->Last, int16_t{60});
        QCOMPARE(p.captions.tone(StatusCaptions::ShownPassTime), StatusCaptions::Tone::Live);
        QVERIFY(!p.goToEnd.isEnabled());
    }

    // After the plot was erased, only a pass replayed from its record is
    // drawn again; a live one fills in by itself.
    void redrawShowsAgainOnlyAReplayedPass_data()
    {
        QTest::addColumn<bool>("scanning");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("scanEnds");
        QTest::addColumn<bool>("redrawn");
        QTest::newRow("no scan, a pass replayed") << false << 2 << false << true;
        QTest::newRow("scan, an older pass on show") << true << 2 << false << true;
        QTest::newRow("scan, the newest pass on show") << true << 4 << false << false;
        QTest::newRow("scan ended while looking back") << true << 2 << true << false;
        // With shown at 0 the bar's value is not set and no pass is replayed before the redraw.
        QTest::newRow("nothing replayed yet") << false << 0 << false << false;
    }
    void redrawShowsAgainOnlyAReplayedPass()
    {
        QFETCH(bool, scanning);
        QFETCH(int, shown);
        QFETCH(bool, scanEnds);
        QFETCH(bool, redrawn);
        PlaybackOver p(PlaybackOver::passes(4));
        p.scan.setActive(scanning);
        p.bar.setMaximum(4);
        if (shown > 0) {
            p.bar.setValue(shown);
            p.playback.onReplayPositionChanged();
        }
        if (scanEnds)
            p.playback.leaveReplay();
        const QString caption = p.captions.text(StatusCaptions::PassCount);
        // As a rebuilt axis leaves it.
        p.readings.clear();
        // Drops the signals of the first replay, so that only those of the redraw are compared.
        p.drawn.clear();

        p.playback.redrawShownPass();
        QCOMPARE(p.drawnSteps(), redrawn ? range(32, 159) : QList<int>());
        QCOMPARE(p.captions.text(StatusCaptions::PassCount), caption);
        if (redrawn) {
            // The second argument is the drawn level, 82 for pass 2.
            QCOMPARE(p.drawn.first().at(1).toInt(), 80 + shown);
            // Looking back during a scan only draws.
            QCOMPARE(p.store.entry(40)->Last, int16_t(scanning ? 0 : 80 + shown));
        }
    }

    // While the user holds the thumb, passes that end raise the maximum and
    // leave the thumb alone; let go, the pass under it is chosen, or the
    // newest when the thumb stayed at the end.
    void heldThumbStaysWhilePassesEnd_data()
    {
        QTest::addColumn<QList<int>>("moves");
        QTest::addColumn<bool>("lookedBack");
        // Pixel offsets from the press, in order.
        QTest::newRow("dragged back") << QList<int>{-40, -200} << true;
        QTest::newRow("away and back to the end") << QList<int>{-40, 0} << false;
        QTest::newRow("pressed, never moved") << QList<int>{} << false;
    }
    void heldThumbStaysWhilePassesEnd()
    {
        QFETCH(QList<int>, moves);
        QFETCH(bool, lookedBack);
        HeldBar h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QScrollBar *thumbBar = h.thumbBar();
        QVERIFY(thumbBar);
        const QPoint press = thumbCentre(thumbBar);
        // The button stays down until the release further below, so the passes that end in between
        // meet a held thumb.
        QTest::mousePress(thumbBar, Qt::LeftButton, {}, press);
        QPoint at = press;
        for (int offset : moves) {
            at = press + QPoint(offset, 0);
            QTest::mouseMove(thumbBar, at);
            QCoreApplication::sendPostedEvents();
        }
        const qint32 held = h.control->Value();
        // Confirms that the drag did what its row says: moved back it stands below 20, otherwise
        // still at 20.
        QCOMPARE(held < 20, lookedBack);

        h.passEnds();
        h.passEnds();
        QCOMPARE(h.control->Value(), held);
        QCOMPARE(h.control->Max(), 22);
        // Until the thumb is let go the newest pass is followed.
        QCOMPARE(h.scan.replayValue(), 22);
        // The drag itself reports nothing; a move by the user counts only on release.
        QVERIFY(h.moved.isEmpty());

        QTest::mouseRelease(thumbBar, Qt::LeftButton, {}, at);
        QCoreApplication::sendPostedEvents();
        // Only a thumb left below the end is a choice of the user. At the end, the bar goes on to
        // 22 without the signal.
        QCOMPARE(h.moved.size(), lookedBack ? 1 : 0);
        const qint32 chosen = lookedBack ? held : 22;
        QCOMPARE(h.bar.value(), chosen);
        QCOMPARE(h.control->Value(), chosen);
        QCOMPARE(h.scan.replayValue(), chosen);

        // Let go, the thumb follows the passes again.
        h.bar.setValue(22);
        QCOMPARE(h.control->Value(), 22);
    }

    void damagedRecordingsReplayWhatCanBeRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("maximum");
        QTest::newRow("empty") << QByteArray() << 1;
        // Seven bytes short of two records leaves one whole record, hence a maximum of 1. The
        // empty recording has the same maximum though it holds no record.
        QTest::newRow("cut short") << PlaybackOver::passes(2).left(2 * ScanRecord::Size - 7) << 1;
        QTest::newRow("bytes out of range") << QByteArray(3 * ScanRecord::Size, '\xff') << 3;
    }
    void damagedRecordingsReplayWhatCanBeRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, maximum);
        PlaybackOver p(bytes);
        p.playback.showOpenedRecording(false);
        QCOMPARE(p.bar.maximum(), maximum);
        // One position past the end, then the last one. Nothing is compared afterwards: the test
        // passes when both calls return.
        p.playback.replayScanAt(maximum + 1);
        p.playback.replayScanAt(maximum);
    }
};

QTEST_MAIN(PlaybackTest)
#include "PlaybackTest.moc"
