#include "display/ColumnPainter.h"

#include <QImage>
#include <QTest>

namespace {

// The default plot at 15 twips per pixel: 84-twip columns, 4800 twips high
// (320 pixels), -40 to -120 dBm.
ColumnScale defaultScale()
{
    ColumnScale scale;
    scale.stepWidth = 84;
    scale.plotHeight = 4800;
    scale.barGap = 2;
    scale.twipsPerDb = 60.0F;
    scale.pixelsPerDb = 4.0F;
    scale.upperMagnitude = 40;
    scale.lowerMagnitude = 120;
    return scale;
}

const ColumnColors Colors{Qt::lightGray, Qt::darkGreen, Qt::red, Qt::blue};
const QColor Untouched = Qt::white;

QImage blankPlot()
{
    QImage image(400, 320, QImage::Format_RGB32);
    image.fill(Untouched);
    return image;
}

QColor at(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

}  // namespace

class ColumnPainterTest : public QObject {
    Q_OBJECT
private slots:
    void barColumnFillsItsPixelsAndNoMore()
    {
        QImage image = blankPlot();
        ColumnPainter painter;
        // Column 3 covers pixels 17-20 (the last two of its 84 twips are the
        // gap); -85 dBm puts the bar's top 45 dB x 4 px below the top edge.
        const QRect touched =
            painter.paintBar(image, defaultScale(), Colors, {3, 85, 71, 80, /*sweep*/ true});

        QCOMPARE(at(image, 17, 100), Colors.background);
        QCOMPARE(at(image, 20, 179), Colors.background);
        QCOMPARE(at(image, 17, 180), Colors.last);
        QCOMPARE(at(image, 20, 318), Colors.last);
        QCOMPARE(at(image, 20, 319), Untouched);
        QCOMPARE(at(image, 21, 200), Untouched);
        QCOMPARE(at(image, 16, 200), Untouched);
        // Peak -71: one pixel higher than an average tick of its level.
        QCOMPARE(at(image, 18, 122), Colors.background);
        QCOMPARE(at(image, 18, 123), Colors.peak);
        QCOMPARE(at(image, 18, 124), Colors.peak);
        QCOMPARE(at(image, 18, 125), Colors.background);
        QCOMPARE(at(image, 18, 160), Colors.average);
        QCOMPARE(at(image, 18, 161), Colors.average);
        QCOMPARE(at(image, 18, 162), Colors.background);
        // The sweep line stands one pixel right of the next column's left
        // edge, from the top row down to the last.
        QCOMPARE(at(image, 23, 0), QColor(Qt::black));
        QCOMPARE(at(image, 23, 319), QColor(Qt::black));
        QCOMPARE(at(image, 22, 100), Untouched);
        QCOMPARE(touched, QRect(QPoint(17, 0), QPoint(23, 319)));
    }

    void barsOutsideThePlotAndMissingTicksDrawNothing()
    {
        QImage image = blankPlot();
        ColumnPainter painter;
        // Weaker than the lower limit: an empty column; no peak, no average.
        painter.paintBar(image, defaultScale(), Colors, {0, 130, std::nullopt, std::nullopt, false});
        for (int y = 0; y < 319; ++y)
            QCOMPARE(at(image, 2, y), Colors.background);
        QCOMPARE(at(image, 5, 10), Untouched);
    }

    void firstColumnTicksStartAtTheLeftEdge()
    {
        QImage image = blankPlot();
        ColumnPainter painter;
        painter.paintBar(image, defaultScale(), Colors, {0, 85, 71, std::nullopt, false});
        QCOMPARE(at(image, 0, 123), Colors.peak);
        QCOMPARE(at(image, 3, 124), Colors.peak);
        QCOMPARE(at(image, 4, 124), Untouched);
    }

    void lineSegmentJoinsTheLastPointUpToTheNewOne()
    {
        QImage image = blankPlot();
        ColumnPainter painter;
        // Column 0 begins the trace with a dot at its centre, -70 dBm.
        painter.paintLine(image, defaultScale(), Colors, {0, 70, std::nullopt, std::nullopt, true});
        QCOMPARE(at(image, 3, 120), Colors.last);
        QCOMPARE(at(image, 3, 121), Colors.background);

        // Column 1 at -80 dBm: from (3, 120) to (8, 160), the end left out.
        const QRect touched =
            painter.paintLine(image, defaultScale(), Colors, {1, 80, std::nullopt, std::nullopt, true});
        int traced = 0;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                traced += at(image, x, y) == Colors.last ? 1 : 0;
        QCOMPARE(traced, 40);
        QCOMPARE(at(image, 3, 120), Colors.last);
        QCOMPARE(at(image, 8, 159), Colors.last);
        QCOMPARE(at(image, 8, 160), Colors.background);
        // The erase runs from this column's centre to the next one's; the
        // sweep stands beyond it, and the old sweep at pixel 9 is gone.
        QCOMPARE(at(image, 9, 0), Colors.background);
        QCOMPARE(at(image, 14, 300), Colors.background);
        QCOMPARE(at(image, 15, 0), QColor(Qt::black));
        QCOMPARE(at(image, 16, 0), Untouched);
        QVERIFY(touched.contains(QRect(8, 0, 8, 320)));
    }

    void barSweepTakesTheColourTheLineViewDrewWithLast()
    {
        QImage image = blankPlot();
        ColumnPainter painter;
        painter.paintLine(image, defaultScale(), Colors, {0, 70, 60, 65, false});
        painter.paintBar(image, defaultScale(), Colors, {5, 85, std::nullopt, std::nullopt, true});
        QCOMPARE(at(image, 35, 10), Colors.average);
    }
};

QTEST_APPLESS_MAIN(ColumnPainterTest)
#include "ColumnPainterTest.moc"
