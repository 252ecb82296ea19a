/*
 * Checks that the analyzer's settings survive being written as text values and read back, and that
 * unusable values are replaced by defaults. Settings become key and value pairs through
 * analyzerProfileValues(), are kept in a map, and return through readAnalyzerSettings(), which
 * asks a reader function for one key at a time. The reader made here imitates the limits of the
 * real profile store, so the tests need no file and share no state.
 */
#include "analyzer/AnalyzerSettings.h"

#include <QTest>

namespace {

using Stored = QMap<QString, QString>;

// A profile as the program reads it: keys regardless of case, values cut at 99 characters,
// "NOT SET" for what is missing.
ProfileReader profile(const Stored &stored)
{
    // The map is captured by value: a reader keeps the contents it was made with, and a test that
    // changes its map has to make a new reader.
    return [stored](const QString &key) {
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            // QMap looks keys up by exact case, hence the walk through all entries. The value is
            // cut before it is trimmed, and one that is blank after that counts as missing.
            if (it.key().compare(key, Qt::CaseInsensitive) == 0)
                return it.value().left(99).trimmed().isEmpty() ? QStringLiteral("NOT SET")
                                                               : it.value().left(99).trimmed();
        }
        return QStringLiteral("NOT SET");
    };
}

// Settings for the round trip. A field left at its default here would compare equal even if it
// were not stored at all, so a new setting needs a value of its own in this function.
AnalyzerSettings changed()
{
    AnalyzerSettings settings;
    settings.open = true;
    settings.geometry = QRect(40, 60, 1200, 800);
    settings.view = {902.2, 927.6};
    settings.traces = {false, true, true, true};
    settings.peaksOfPeakTrace = true;
    settings.thresholdDbm = -85;
    settings.markers.marker[0] = {true, 96, MarkerTracking::StrongestLast, false};
    // Steps 0 and 191 are the two ends of the range, and 0 must not be taken for a marker that is
    // off. marker[1] is left off for the check of its stored value.
    settings.markers.marker[2] = {true, 0, MarkerTracking::Off, true};
    settings.markers.marker[3] = {true, 191, MarkerTracking::StrongestPeak, false};
    settings.markers.marker[2].noise = true;
    settings.markers.selected = 3;
    settings.levelAxis = LevelAxisMode::Typed;
    settings.levelTopDbm = -30;
    settings.levelBottomDbm = -110;
    // Tenths of a dB keep the stored value a whole number: -25 is -2.5 dB.
    settings.levelOffsetTenths = -25;
    settings.waterfallAuto = true;
    settings.waterfallStrongestDbm = -50;
    settings.waterfallWeakestDbm = -115;
    settings.waterfallMinutes = 30;
    settings.peakAboveFloorDb = 12;
    settings.peakProminenceDb = 5;
    settings.peakDecayTenths = 25;
    settings.averageMode = 2;
    settings.averagePasses = 50;
    settings.changeThresholdDb = 8;
    settings.tab = 3;
    return settings;
}

}  // namespace

class AnalyzerSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void whatIsWrittenReadsBack()
    {
        const AnalyzerSettings written = changed();
        Stored stored;
        for (const auto &[key, value] : analyzerProfileValues(written)) {
            // The profile cuts values at 99 characters, so a longer one would come back damaged.
            QVERIFY2(value.size() < 99, qPrintable(key));
            stored.insert(key, value);
        }
        QCOMPARE(stored.value(QStringLiteral("Open")), QStringLiteral("1"));
        // Frequencies are stored as whole kHz: 902.2 MHz becomes 902200, with no decimal point to
        // depend on a locale.
        QCOMPARE(stored.value(QStringLiteral("StartKHz")), QStringLiteral("902200"));
        // Keys count markers from 1 and the array from 0, so this is marker[1], the one left off.
        // -1 stands for off because 0 is a valid step.
        QCOMPARE(stored.value(QStringLiteral("Marker2Step")), QStringLiteral("-1"));
        const AnalyzerSettings read = readAnalyzerSettings(profile(stored));
        // The single comparisons name the field that went wrong; the comparison of the whole
        // objects at the end covers the remaining ones.
        QCOMPARE(read.open, written.open);
        QCOMPARE(read.geometry, written.geometry);
        QCOMPARE(read.view.startMHz, written.view.startMHz);
        QCOMPARE(read.view.stopMHz, written.view.stopMHz);
        QCOMPARE(read.traces, written.traces);
        QCOMPARE(read.peaksOfPeakTrace, written.peaksOfPeakTrace);
        QCOMPARE(read.thresholdDbm, written.thresholdDbm);
        QCOMPARE(read.markers, written.markers);
        QCOMPARE(read, written);
    }

    void anEmptyProfileGivesTheDefaults()
    {
        // With an empty map the reader answers "NOT SET" to every key, and that text must lead to
        // the default instead of being parsed as a value.
        const AnalyzerSettings read = readAnalyzerSettings(profile({}));
        QCOMPARE(read, AnalyzerSettings{});
        QVERIFY(read.geometry.isNull());
        QVERIFY(read.view.isFullBand());
    }

    void nonsenseFallsBackToTheDefault_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("marker at step 999") << "Marker1Step"
                                            << "999";
        QTest::newRow("marker as text") << "Marker1Step"
                                        << "ninety";
        QTest::newRow("marker with a decimal point") << "Marker1Step"
                                                     << "96.5";
        // The reader shortens this to 99 nines, which is still all digits but far too large for a
        // step.
        QTest::newRow("marker cut at 99 characters") << "Marker1Step" << QString(120, QLatin1Char('9'));
        QTest::newRow("negative left") << "Left"
                                       << "-300";
        QTest::newRow("negative width") << "Width"
                                        << "-800";
        QTest::newRow("width of nothing") << "Width"
                                          << "0";
        // More than a 32-bit integer can hold, so the conversion has to fail or be range-checked
        // and must not wrap round to a plausible height.
        QTest::newRow("height past any screen") << "Height"
                                                << "99999999999";
        QTest::newRow("open as a word") << "Open"
                                        << "yes";
        QTest::newRow("open as 2") << "Open"
                                   << "2";
        QTest::newRow("start outside the band") << "StartKHz"
                                                << "100";
        // 900 MHz is below the start of 910 MHz in the test's base profile, so the value is wrong
        // only in relation to another key.
        QTest::newRow("stop below start") << "StopKHz"
                                          << "900000";
        QTest::newRow("threshold above 0 dBm") << "Threshold"
                                               << "10";
        QTest::newRow("tracking 7") << "Marker1Track"
                                    << "7";
        QTest::newRow("selected marker 5") << "SelectedMarker"
                                           << "5";
        QTest::newRow("plus sign") << "Threshold"
                                   << "+90";
        QTest::newRow("level axis 3") << "LevelAxis"
                                      << "3";
        QTest::newRow("level top below the bottom") << "LevelTop"
                                                    << "-130";
        // In tenths of a dB, 1000 is 100.0 dB, one tenth past the limit.
        QTest::newRow("offset past 99.9 dB") << "LevelOffset"
                                             << "1000";
        QTest::newRow("colours upside down") << "WaterfallStrongest"
                                             << "-125";
        QTest::newRow("a negative time window") << "WaterfallMinutes"
                                                << "-5";
        QTest::newRow("average mode 3") << "AverageMode"
                                        << "3";
        QTest::newRow("average of no passes") << "AveragePasses"
                                              << "0";
        QTest::newRow("a negative decay") << "PeakDecay"
                                          << "-10";
        QTest::newRow("no change threshold") << "ChangeThreshold"
                                             << "0";
    }

    void nonsenseFallsBackToTheDefault()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        // A valid base profile into which each data row puts a single bad value. The checks on the
        // result show first that the base is accepted, so a fallback later on is caused by that
        // value.
        Stored stored{{QStringLiteral("Left"), QStringLiteral("10")},
                      {QStringLiteral("Top"), QStringLiteral("20")},
                      {QStringLiteral("Width"), QStringLiteral("900")},
                      {QStringLiteral("Height"), QStringLiteral("700")},
                      {QStringLiteral("StartKHz"), QStringLiteral("910000")},
                      {QStringLiteral("StopKHz"), QStringLiteral("920000")},
                      {QStringLiteral("Marker1Step"), QStringLiteral("50")}};
        const AnalyzerSettings good = readAnalyzerSettings(profile(stored));
        QCOMPARE(good.geometry, QRect(10, 20, 900, 700));
        QCOMPARE(good.view.startMHz, 910.0);
        QVERIFY(good.markers.marker[0].on);

        // Replaces the base value when the key is already there, and adds the key otherwise.
        stored.insert(key, value);
        const AnalyzerSettings read = readAnalyzerSettings(profile(stored));
        const AnalyzerSettings defaults;
        // What falls back depends on the key. A bad edge discards the whole rectangle and a bad
        // limit the whole view, since the remaining parts make no sense alone. For keys not named
        // here the base has no entry, so falling back to the default must give exactly the
        // settings read before.
        if (key == QLatin1String("Marker1Step"))
            QCOMPARE(read.markers.marker[0], defaults.markers.marker[0]);
        else if (key == QLatin1String("Marker1Track"))
            QCOMPARE(read.markers.marker[0].tracking, MarkerTracking::Off);
        else if (key == QLatin1String("StartKHz") || key == QLatin1String("StopKHz"))
            QVERIFY(read.view.isFullBand());
        else if (key == QLatin1String("Open"))
            QCOMPARE(read.open, defaults.open);
        else if (key == QLatin1String("Threshold"))
            QCOMPARE(read.thresholdDbm, defaults.thresholdDbm);
        else if (key == QLatin1String("SelectedMarker"))
            QCOMPARE(read.markers.selected, defaults.markers.selected);
        else if (QStringList{"Left", "Top", "Width", "Height"}.contains(key))
            QVERIFY(read.geometry.isNull());
        else
            QCOMPARE(read, good);
    }
};

// No application object is created, as reading and writing settings here uses neither widgets nor
// an event loop.
QTEST_APPLESS_MAIN(AnalyzerSettingsTest)
#include "AnalyzerSettingsTest.moc"
