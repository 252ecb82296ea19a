/*
 * Checks that the grid and the text can be told from any of the listed backgrounds, and that the
 * parts of the plot fit together. The colour tests measure the contrast of the colours chosen for
 * a background. The layout test takes font metrics and a widget size, raises the size to the
 * minimum the layout asks for, and compares the rectangles with the widget and with one another.
 */
#include "analyzer/PlotStyle.h"
#include "analyzer/PlotLayout.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTest>

class PlotStyleTest : public QObject {
    Q_OBJECT

private slots:
    void gridAndTextShowOnEveryBackground_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::newRow("white") << QColor(Qt::white);
        QTest::newRow("black") << QColor(Qt::black);
        QTest::newRow("the default: the palette's grey text")
            << QGuiApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
        // A hard case for the text: on this grey black reaches a contrast of about 5.3, but white
        // only about 3.9, below the 4.5 asked for.
        QTest::newRow("mid grey") << QColor(128, 128, 128);
        QTest::newRow("dark grey") << QColor(64, 64, 64);
        QTest::newRow("light grey") << QColor(200, 200, 200);
        QTest::newRow("navy") << QColor(0, 0, 128);
        QTest::newRow("yellow") << QColor(Qt::yellow);
        QTest::newRow("red") << QColor(Qt::red);
        QTest::newRow("dark green") << QColor(0, 100, 0);
    }

    void gridAndTextShowOnEveryBackground()
    {
        QFETCH(QColor, background);
        const QColor grid = gridColour(background);
        QVERIFY2(contrastRatio(grid, background) >= GridContrast,
                 qPrintable(QStringLiteral("%1 on %2").arg(grid.name(), background.name())));
        // Quieter than the labels, so the grid stays in the background.
        QVERIFY(contrastRatio(grid, background) < contrastRatio(textColour(background), background));
        QVERIFY(contrastRatio(textColour(background), background) >= 4.5);
    }

    void contrastOfKnownPairs()
    {
        // The two ends of the scale: (1 + 0.05) / (0 + 0.05) = 21 for black and white, and 1 for a
        // colour on itself.
        QCOMPARE(contrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(contrastRatio(Qt::white, Qt::white), 1.0);
        QCOMPARE(textColour(Qt::white), QColor(Qt::black));
        QCOMPARE(textColour(Qt::black), QColor(Qt::white));
    }

    void partsOfThePlotNeverOverlap_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<QSize>("size");
        // 9-point text at 96 and 120 DPI, and a large font.
        for (const int pixels : {12, 15, 24}) {
            // 0 x 0 is raised to the minimum size in the test, so this row checks the tightest
            // layout for each font.
            for (const QSize size : {QSize(0, 0), QSize(640, 420), QSize(1000, 600), QSize(1920, 1080)})
                QTest::newRow(qPrintable(
                    QStringLiteral("%1 px, %2x%3").arg(pixels).arg(size.width()).arg(size.height())))
                    << pixels << size;
        }
    }

    void partsOfThePlotNeverOverlap()
    {
        QFETCH(int, pixelSize);
        QFETCH(QSize, size);
        QFont font;
        font.setPixelSize(pixelSize);
        const QFontMetrics metrics(font);
        // Stands in for the widest time label; the margin left of the waterfall depends on it.
        const int timeWidth = metrics.horizontalAdvance(QStringLiteral("88-88 88:88"));
        const QSize minimum = PlotLayout::minimumSize(metrics, timeWidth);
        // expandedTo takes the larger width and the larger height separately, so a size too small
        // in one direction grows in that one alone.
        const QSize shown = size.expandedTo(minimum);
        const PlotLayout layout = plotLayout(shown, metrics, timeWidth);
        const QList<std::pair<const char *, QRect>> parts{
            {"level labels", layout.levelLabels},     {"spectrum", layout.spectrum},
            {"frequency axis", layout.frequencyAxis}, {"group strip", layout.groupStrip},
            {"waterfall", layout.waterfall},          {"time labels", layout.timeLabels},
            {"colour bar", layout.colourBar},         {"colour bar labels", layout.colourBarLabels}};
        const QRect widget(QPoint(0, 0), shown);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QVERIFY2(widget.contains(parts[i].second), parts[i].first);
            // A part with no area could get through the overlap check and still be invisible.
            QVERIFY2(!parts[i].second.isEmpty(), parts[i].first);
            // Starting at i + 1 compares each pair once and no part with itself.
            for (qsizetype j = i + 1; j < parts.size(); ++j)
                QVERIFY2(!parts[i].second.intersects(parts[j].second),
                         qPrintable(QStringLiteral("%1 and %2").arg(parts[i].first, parts[j].first)));
        }
        // The frequency labels begin below the lowest level label, which reaches half a line
        // below the spectrum.
        QVERIFY(layout.spectrum.bottom() + 1 + layout.frequencyLabelTop >= layout.levelLabels.bottom() + 1);
        // The label's full line height has to fit in the axis, or its lower edge would be cut off.
        QVERIFY(layout.frequencyLabelTop + metrics.height() <= layout.frequencyAxis.height());
        // The labels fit their margins.
        QVERIFY(metrics.horizontalAdvance(QStringLiteral("-120 dBm")) + layout.tickLength
                <= layout.spectrum.left());
        QVERIFY(timeWidth + layout.tickLength <= layout.waterfall.left());
        QVERIFY(layout.colourBarLabels.width() >= metrics.horizontalAdvance(QStringLiteral("-120")));
        // With the same left and right edges, a frequency stands at the same x in the spectrum and
        // in the waterfall below it.
        QCOMPARE(layout.spectrum.left(), layout.waterfall.left());
        QCOMPARE(layout.spectrum.right(), layout.waterfall.right());
    }
};

// Palette, fonts and font metrics need an application object. QTEST_MAIN creates one before the
// tests run; QTEST_APPLESS_MAIN does not.
QTEST_MAIN(PlotStyleTest)
#include "PlotStyleTest.moc"
