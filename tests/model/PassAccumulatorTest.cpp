/*
 * Checks how the readings of a scan reach two places: running figures kept for each step in the
 * store, and the bytes of the pass being recorded. Levels arrive as negative dBm and are held with
 * the sign dropped, so a smaller number is a stronger signal. Requested resets wait until
 * completePass, while takePass hands over the recorded bytes and starts a new pass.
 */
#include "model/PassAccumulator.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The accumulator as a scan starts with it: peaks from -120 dBm.
struct Scanning {
    PassAccumulator readings;

    Scanning() { readings.resetForScan(-120); }

    // The pointer is used unchecked, so the step must be one the store holds. The reference shows
    // later readings too.
    const SpectrumEntry &entry(int step) const { return *readings.store().entry(step); }
    const PassLevels &pass() const { return readings.pass(); }
};

}  // namespace

class PassAccumulatorTest : public QObject {
    Q_OBJECT
private slots:
    void liveReadingLessTheAttenuationIsStoredAndRecorded()
    {
        Scanning s;
        // 85 - 10 = 75, which stands for -75 dBm at the input of the attenuator.
        QCOMPARE(s.readings.takeReading(40, -85, 10), std::optional<int>(75));
        QCOMPARE(s.entry(40).Last, int16_t{75});
        QCOMPARE(s.entry(40).Sum, 75);
        QCOMPARE(s.entry(40).Count, 1);
        QCOMPARE(s.pass().last[40], uint8_t{75});
        QCOMPARE(s.pass().peak[40], uint8_t{75});
        QCOMPARE(s.pass().average[40], uint8_t{75});
        s.readings.takeReading(40, -86, 10);
        // Recorded average rounded down: (75 + 76) / 2.
        QCOMPARE(s.pass().average[40], uint8_t{75});
        // The second reading is 86 - 10 = 76, weaker than 75, so the peak stays.
        QCOMPARE(s.entry(40).Peak, int16_t{75});
    }

    void peaksStartAtTheLowerLimit_data()
    {
        QTest::addColumn<bool>("freshStore");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("peak");
        // The reset puts the peak at 120. A reading of 125 is weaker and leaves it, and 85 is
        // stronger and replaces it.
        QTest::newRow("weaker than the reset peak") << false << -125 << 120;
        QTest::newRow("stronger than it") << false << -85 << 85;
        QTest::newRow("fresh store takes any first reading") << true << -125 << 125;
    }
    void peaksStartAtTheLowerLimit()
    {
        QFETCH(bool, freshStore);
        QFETCH(int, level);
        QFETCH(int, peak);
        Scanning s;
        // Clearing undoes the reset made by the constructor, so there is no peak of 120 to beat
        // and 125 is taken.
        if (freshStore)
            s.readings.clear();
        s.readings.takeReading(50, level, 0);
        QCOMPARE(s.entry(50).Peak, int16_t(peak));
    }

    // No usable reading: stored nowhere, and the step's three pass bytes
    // say it was not measured.
    void levelsThatAreNoLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("0") << 0;
        QTest::newRow("-200") << -200;
    }
    void levelsThatAreNoLevel()
    {
        QFETCH(int, level);
        Scanning s;
        // A copy, not a reference, because a reference would compare the entry with itself
        // afterwards.
        const SpectrumEntry before = s.entry(40);
        QCOMPARE(s.readings.takeReading(40, level, 0), std::nullopt);
        QCOMPARE(s.entry(40), before);
        QCOMPARE(s.pass().last[40], PassLevels::NoReading);
        QCOMPARE(s.pass().peak[40], PassLevels::NoReading);
        QCOMPARE(s.pass().average[40], PassLevels::NoReading);
    }

    // A reading the attenuation takes to 0 dB or beyond is the strongest
    // level a record holds, counted like any other: never "switched off".
    void readingAtOrAboveZeroAfterTheAttenuationIsTheStrongest_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("attenuation");
        // 60 - 60 = 0 and 5 - 10 = -5 are both raised to 1, while 1 - 0 is 1 already. A result of
        // 0 after the attenuation is thus a reading, though a raw level of 0 is none.
        QTest::newRow("-60 dBm less 60 dB") << -60 << 60;
        QTest::newRow("-5 dBm less 10 dB") << -5 << 10;
        QTest::newRow("-1 dBm, no attenuator") << -1 << 0;
    }
    void readingAtOrAboveZeroAfterTheAttenuationIsTheStrongest()
    {
        QFETCH(int, level);
        QFETCH(int, attenuation);
        Scanning s;
        QCOMPARE(s.readings.takeReading(40, level, attenuation), std::optional<int>(1));
        QCOMPARE(s.entry(40).Last, int16_t{1});
        QCOMPARE(s.entry(40).Peak, int16_t{1});
        QCOMPARE(s.entry(40).Count, 1);
        QCOMPARE(s.pass().last[40], uint8_t{1});
        QCOMPARE(s.pass().peak[40], uint8_t{1});
        QCOMPARE(s.pass().average[40], uint8_t{1});
    }

    void resetsWaitForThePassBoundary()
    {
        Scanning s;
        // The spies must be in place before the requests. Each takeFirst removes a signal, so the
        // later calls see the one sent when the reset is done.
        QSignalSpy peaks(&s.readings, &PassAccumulator::peakResetPendingChanged);
        QSignalSpy averages(&s.readings, &PassAccumulator::averageResetPendingChanged);
        s.readings.takeReading(40, -60, 0);
        s.readings.requestPeakReset();
        s.readings.requestAverageReset();
        QCOMPARE(peaks.takeFirst().first().toBool(), true);
        QCOMPARE(averages.takeFirst().first().toBool(), true);
        // The request alone changes nothing in the store; completePass then sets the peak to the
        // limit passed to it.
        QCOMPARE(s.entry(40).Peak, int16_t{60});
        s.readings.completePass(-120);
        QCOMPARE(s.entry(40).Peak, int16_t{120});
        QCOMPARE(s.entry(40).Count, 0);
        QCOMPARE(s.readings.averagePassCount(), 2);
        QCOMPARE(peaks.takeFirst().first().toBool(), false);
        QCOMPARE(averages.takeFirst().first().toBool(), false);
    }

    void passHandedOverOnceAndTheNextStartsEmpty()
    {
        Scanning s;
        s.readings.takeReading(40, -70, 0);
        s.readings.markNotMeasured(41, PassLevels::GroupOff);
        // Kept as a separate object, since s.pass() shows the new pass from here on, with its
        // steps Unset rather than NoReading.
        const PassLevels pass = s.readings.takePass();
        QCOMPARE(pass.last[40], uint8_t{70});
        QCOMPARE(pass.last[41], PassLevels::GroupOff);
        QCOMPARE(s.pass().last[40], PassLevels::Unset);
        QCOMPARE(s.pass().last[41], PassLevels::Unset);
    }
};

QTEST_GUILESS_MAIN(PassAccumulatorTest)
#include "PassAccumulatorTest.moc"
