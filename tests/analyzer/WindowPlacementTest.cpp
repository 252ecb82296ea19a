/*
 * Checks where placeBeside puts a window next to another one: right, left or below, shrunk when no
 * side has room, or nowhere. Each row gives the anchor, the wanted size and the screen area; the
 * gap of 8 is the same for all.
 */
#include "analyzer/WindowPlacement.h"

#include <QTest>

Q_DECLARE_METATYPE(std::optional<QRect>)

class WindowPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void besideTheWindowWhereThereIsRoom_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<std::optional<QRect>>("placed");
        const QRect fullHd(0, 0, 1920, 1040);
        // The left edge is x plus width plus gap, 10 + 800 + 8 = 818. QRect::right() would give
        // one less than x plus width.
        QTest::newRow("right of it, level with it") << QRect(10, 40, 800, 600) << QSize(1000, 760) << fullHd
                                                    << std::optional(QRect(818, 40, 1000, 760));
        // Level with the anchor it would end at 500 + 760 = 1260, so the top moves up to 1040 -
        // 760 = 280.
        QTest::newRow("right of it, moved up to fit the screen's height")
            << QRect(10, 500, 800, 500) << QSize(1000, 760) << fullHd
            << std::optional(QRect(818, 280, 1000, 760));
        QTest::newRow("left of it") << QRect(1100, 0, 800, 600) << QSize(1000, 760) << fullHd
                                    << std::optional(QRect(92, 0, 1000, 760));
        QTest::newRow("below it") << QRect(600, 0, 800, 200) << QSize(1000, 760) << fullHd
                                  << std::optional(QRect(600, 208, 1000, 760));
        QTest::newRow("on the anchor's screen, the second one")
            << QRect(1930, 10, 800, 600) << QSize(1000, 760) << QRect(1920, 0, 1920, 1040)
            << std::optional(QRect(2738, 10, 1000, 760));
        // Left and right both have 292 left over, and the right side is taken. Only the width
        // shrinks.
        QTest::newRow("no room for all of it: the roomiest side, smaller")
            << QRect(300, 0, 800, 1040) << QSize(1000, 760) << QRect(0, 0, 1400, 1040)
            << std::optional(QRect(1108, 0, 292, 760));
        QTest::newRow("the screen's size: where the system puts it")
            << QRect(0, 0, 800, 600) << QSize(1000, 760) << QRect(0, 0, 800, 600) << std::optional<QRect>();
    }

    void besideTheWindowWhereThereIsRoom()
    {
        QFETCH(QRect, anchor);
        QFETCH(QSize, frame);
        QFETCH(QRect, available);
        QFETCH(std::optional<QRect>, placed);
        QCOMPARE(placeBeside(anchor, frame, QSize(250, 300), available, 8), placed);
    }
};

QTEST_APPLESS_MAIN(WindowPlacementTest)
#include "WindowPlacementTest.moc"
