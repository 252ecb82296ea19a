/*
 * Pins down how a pair of dBm levels becomes a display range, both when typed by hand and when
 * derived from a noise floor and the strongest level. Qt Test runs each _data slot before the slot
 * of the same name, then calls that slot once per row. A DbmRange lists its upper level first
 * throughout.
 */
#include "analyzer/AutoRange.h"

#include <QTest>

// Makes the optional types known to Qt's meta-type system, through which addColumn and QFETCH
// store and fetch the table cells.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<DbmRange>)

class AutoRangeTest : public QObject {
    Q_OBJECT

private slots:
    void aRangeTypedEitherWayRound()
    {
        QCOMPARE(typedRange(-40, -120), (DbmRange{-40, -120}));
        QCOMPARE(typedRange(-120, -40), (DbmRange{-40, -120}));
        // Equal ends would leave no height, so the upper one is raised by 1 dB.
        QCOMPARE(typedRange(-60, -60), (DbmRange{-59, -60}));
    }

    void theWaterfallsColoursSpanTheFloorToTheStrongest_data()
    {
        QTest::addColumn<std::optional<double>>("floor");
        QTest::addColumn<std::optional<double>>("strongest");
        QTest::addColumn<std::optional<DbmRange>>("range");
        // The expected ends fit rounding outward to multiples of 5: -58 goes up to -55, and -107.5
        // goes down to -110.
        QTest::newRow("the demo's carriers")
            << std::optional(-110.0) << std::optional(-58.0) << std::optional(DbmRange{-55, -110});
        QTest::newRow("an offset's tenths")
            << std::optional(-107.5) << std::optional(-52.5) << std::optional(DbmRange{-50, -110});
        QTest::newRow("no carrier: at least 10 dB")
            << std::optional(-110.0) << std::optional(-108.0) << std::optional(DbmRange{-100, -110});
        QTest::newRow("no floor") << std::optional<double>() << std::optional(-58.0)
                                  << std::optional<DbmRange>();
    }

    void theWaterfallsColoursSpanTheFloorToTheStrongest()
    {
        QFETCH(std::optional<double>, floor);
        QFETCH(std::optional<double>, strongest);
        QFETCH(std::optional<DbmRange>, range);
        QCOMPARE(autoColourRange(floor, strongest), range);
    }

    void theLevelAxisSpansTheFloorToTheStrongest_data()
    {
        QTest::addColumn<std::optional<double>>("floor");
        QTest::addColumn<std::optional<double>>("strongest");
        QTest::addColumn<std::optional<DbmRange>>("range");
        // These rows fit a 5 dB margin at both ends, then rounding outward to tens: -97.5 becomes
        // -102.5, then -110, while -52.5 becomes -47.5, then -40.
        QTest::newRow("the demo's carriers")
            << std::optional(-110.0) << std::optional(-58.0) << std::optional(DbmRange{-50, -120});
        QTest::newRow("whole tens widen")
            << std::optional(-100.0) << std::optional(-55.0) << std::optional(DbmRange{-50, -110});
        QTest::newRow("an offset's tenths")
            << std::optional(-97.5) << std::optional(-52.5) << std::optional(DbmRange{-40, -110});
        // With the margin alone the top would be -100; the 30 dB minimum lifts it to -90, and the
        // bottom stays at -120.
        QTest::newRow("no carrier: at least 30 dB")
            << std::optional(-110.0) << std::optional(-108.0) << std::optional(DbmRange{-90, -120});
        QTest::newRow("above 0 dBm with a gain")
            << std::optional(-20.0) << std::optional(12.0) << std::optional(DbmRange{20, -30});
        QTest::newRow("no floor") << std::optional<double>() << std::optional(-58.0)
                                  << std::optional<DbmRange>();
        QTest::newRow("nothing strong")
            << std::optional(-110.0) << std::optional<double>() << std::optional<DbmRange>();
    }

    void theLevelAxisSpansTheFloorToTheStrongest()
    {
        QFETCH(std::optional<double>, floor);
        QFETCH(std::optional<double>, strongest);
        QFETCH(std::optional<DbmRange>, range);
        QCOMPARE(autoLevelRange(floor, strongest), range);
    }
};

QTEST_APPLESS_MAIN(AutoRangeTest)
#include "AutoRangeTest.moc"
