/*
 * Drives the scroll control at the limits of 32-bit numbers, where Max - Min or a value plus a
 * step no longer fits a qint32. Tests write properties, then send keys, clicks and drags or move
 * the inner bar directly, and compare the control's properties, the position its bar reports and
 * the signals raised. The inner bar's own numbers must match the control's for small ranges, but
 * for wide ones they only have to keep an extent that fits an int. Input tests call Settle before
 * reading results, since the bar's notifications are posted.
 */
#include "ScrollFixture.h"

#include <spanbar/PropertyBag.h>

#include <algorithm>
#include <array>
#include <limits>

using namespace SpanBar;

namespace {

constexpr qint32 Lowest = std::numeric_limits<qint32>::min();
constexpr qint32 Highest = std::numeric_limits<qint32>::max();

const QString Horizontal = QStringLiteral("SpanBars.HScrollLong");
const QString Vertical = QStringLiteral("SpanBars.VScrollLong");

// Test rows fill this by position, so changing the order of the fields changes the meaning of
// every row.
struct Properties {
    qint32 min;
    qint32 max;
    qint32 largeChange;
    qint32 smallChange;
    qint32 value;

    friend bool operator==(const Properties &, const Properties &) = default;
};

Properties PropertiesOf(const ScrollLong *control)
{
    return {control->Min(), control->Max(), control->LargeChange(), control->SmallChange(), control->Value()};
}

QString Describe(const Properties &p)
{
    return QStringLiteral("Min %1 Max %2 LargeChange %3 SmallChange %4 Value %5")
        .arg(p.min)
        .arg(p.max)
        .arg(p.largeChange)
        .arg(p.smallChange)
        .arg(p.value);
}

// QCOMPARE finds this through the argument's namespace to print a mismatch. Qt Test frees the
// result with delete[], hence qstrdup.
char *toString(const Properties &p)
{
    return qstrdup(Describe(p).toUtf8().constData());
}

// What the style divides by when it sizes the thumb: the slider's positions
// plus its page.
qint64 SliderExtent(const QScrollBar *bar)
{
    // Widened before subtracting, as the sum can pass 32 bits: 0 to Highest - 1 with a page of 1
    // gives exactly Highest, while one more would already overflow an int.
    return qint64(bar->maximum()) - bar->minimum() + bar->pageStep();
}

// The last pixel inside the bar along its direction, halfway across it.
QPoint FarEnd(const QScrollBar *bar)
{
    return bar->orientation() == Qt::Horizontal ? QPoint(bar->width() - 1, bar->height() / 2)
                                                : QPoint(bar->width() / 2, bar->height() - 1);
}

QPoint NearEnd(const QScrollBar *bar)
{
    return bar->orientation() == Qt::Horizontal ? QPoint(0, bar->height() / 2) : QPoint(bar->width() / 2, 0);
}

// Presses the thumb, moves it to `to` and lets go.
void DragThumb(SystemScrollBar *bar, QPoint to)
{
    // Gripped at its centre, the thumb is asked to go beyond its travel when the pointer reaches
    // an end pixel, so it stops exactly at that end.
    const QPoint press = SubControlRect(bar, QStyle::SC_ScrollBarSlider).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, press);
    QTest::mouseMove(bar, to);
    // Delivers what the move posted while the button is still down, apart from what the release
    // causes.
    Settle();
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
    Settle();
}

// Every way a user moves the bar: keys, arrows, track and a drag to each end.
void TryEveryInput(ScrollHost &host)
{
    SystemScrollBar *bar = host.Bar();
    host.control->setFocus();
    for (Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Left,
                        Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
        QTest::keyClick(bar, key);
        Settle();
    }
    for (QStyle::SubControl part : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine,
                                    QStyle::SC_ScrollBarAddPage, QStyle::SC_ScrollBarSubPage}) {
        const QRect rect = SubControlRect(bar, part);
        // A part without room has nowhere to click; the page areas, for instance, vanish when the
        // thumb fills the track.
        if (rect.isEmpty())
            continue;
        QTest::mouseClick(bar, Qt::LeftButton, {}, rect.center());
        Settle();
    }
    DragThumb(bar, FarEnd(bar));
    DragThumb(bar, NearEnd(bar));
}

}  // namespace

// Has to stand at global scope, after the unnamed namespace closes. It lets Properties travel
// through test columns as a QVariant.
Q_DECLARE_METATYPE(Properties)

class ScrollLimitsTest : public QObject {
    Q_OBJECT

private slots:
    void extremeRangesPaintAndKeepTheirProperties_data();
    void extremeRangesPaintAndKeepTheirProperties();
    void smallRangesUseTheBarAsItIs_data();
    void smallRangesUseTheBarAsItIs();
    void dragAcrossTheWholeRangeReachesEachEnd_data();
    void dragAcrossTheWholeRangeReachesEachEnd();
    void keysAtTheEndsOf32Bits_data();
    void keysAtTheEndsOf32Bits();
    void clicksAcrossTheWholeRange_data();
    void clicksAcrossTheWholeRange();
    void minAboveMaxIsAnEmptyRangeAtMin_data();
    void minAboveMaxIsAnEmptyRangeAtMin();
    void largeChangeNeverMovesMax_data();
    void largeChangeNeverMovesMax();
    void extremeSavedPropertiesComeBack_data();
    void extremeSavedPropertiesComeBack();
    void everyMixOfExtremesHoldsTogether();
    void barMovedByTheHostReportsWhereItWent_data();
    void barMovedByTheHostReportsWhereItWent();
};

void ScrollLimitsTest::extremeRangesPaintAndKeepTheirProperties_data()
{
    QTest::addColumn<QString>("registeredName");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Properties>("written");
    QTest::addColumn<qint32>("expectedValue");

    const QSize wide(400, 20);
    const QSize tall(20, 400);
    const QSize dot(1, 1);
    // Written as a saved control reads them: Max, Min, LargeChange, SmallChange, Value.
    QTest::newRow("whole range") << Horizontal << wide << Properties{Lowest, Highest, 1, 1, 0} << 0;
    QTest::newRow("whole range, page of a million")
        << Horizontal << wide << Properties{Lowest, Highest, 1000000, 1000, Highest} << Highest;
    // The plain extent would be 4294967295 + 2147483647 = 6442450942, about three times what an
    // int holds.
    QTest::newRow("whole range, largest page")
        << Vertical << tall << Properties{Lowest, Highest, Highest, Highest, Lowest} << Lowest;
    QTest::newRow("whole range, no page")
        << Horizontal << wide << Properties{Lowest, Highest, 0, 0, -1} << -1;
    // Negative steps must read back as written, even the lowest number, which has no positive
    // counterpart in 32 bits.
    QTest::newRow("whole range, negative steps")
        << Horizontal << wide << Properties{Lowest, Highest, Lowest, Lowest, 1} << 1;
    QTest::newRow("upper half, largest page")
        << Horizontal << wide << Properties{0, Highest, Highest, 1, Highest} << Highest;
    // The written 0 lies above Max, so the value is expected to come back as -1.
    QTest::newRow("lower half") << Vertical << tall << Properties{Lowest, -1, 10, 1, 0} << -1;
    // A single pixel leaves the thumb no travel at all, yet painting must work and the properties
    // must hold.
    QTest::newRow("whole range at one pixel")
        << Horizontal << dot << Properties{Lowest, Highest, 10, 1, 5} << 5;
    QTest::newRow("whole range at one pixel, vertical")
        << Vertical << dot << Properties{Lowest, Highest, Highest, 1, Lowest} << Lowest;
    // With Min equal to Max only one value is possible, so the written 0 becomes Highest.
    QTest::newRow("one value at the top")
        << Horizontal << wide << Properties{Highest, Highest, Highest, 1, 0} << Highest;
    QTest::newRow("one value at the bottom")
        << Horizontal << wide << Properties{Lowest, Lowest, Highest, 1, 0} << Lowest;
}

void ScrollLimitsTest::extremeRangesPaintAndKeepTheirProperties()
{
    QFETCH(QString, registeredName);
    QFETCH(QSize, size);
    QFETCH(Properties, written);
    QFETCH(qint32, expectedValue);

    ScrollHost host(registeredName);
    host.control->setFixedSize(size);
    QVERIFY(host.Show());
    // Connected before the properties are written, so the empty log at the end shows that writes
    // from code raise none of the three signals.
    EventLog log(host.control);
    SetUp(host.control, written.min, written.max, written.largeChange, written.value);
    host.control->SetSmallChange(written.smallChange);
    // grab paints at once, so the style's arithmetic runs here with the extreme range.
    QVERIFY(!host.window.grab().isNull());
    // Swapping width and height lays the bar out against its orientation, 400 by 20 becoming 20 by
    // 400, and paints it again with the same range.
    host.control->setFixedSize(size.transposed());
    QVERIFY(!host.window.grab().isNull());

    // Only the value may differ from what was written; limits and steps are kept even where the
    // bar cannot hold them.
    Properties expected = written;
    expected.value = expectedValue;
    QCOMPARE(PropertiesOf(host.control), expected);
    QCOMPARE(host.Bar()->GetScrollPos(), expectedValue);
    QVERIFY(SliderExtent(host.Bar()) <= Highest);
    QCOMPARE(log.Joined(), QString());
}

void ScrollLimitsTest::smallRangesUseTheBarAsItIs_data()
{
    QTest::addColumn<Properties>("written");

    QTest::newRow("1 to 17") << Properties{1, 17, 1, 1, 9};
    // A value of 17 with a page of 10 shows that the page takes nothing off the top of the range.
    QTest::newRow("1 to 17, page of 10") << Properties{1, 17, 10, 1, 17};
    QTest::newRow("the defaults") << Properties{0, 32767, 1, 1, 0};
    QTest::newRow("negative range") << Properties{-500, -100, 50, 5, -300};
    // The extent is (Highest - 1) + 1 = Highest, the largest that fits. The next row reaches the
    // same limit through the page alone.
    QTest::newRow("largest range the bar holds as it is") << Properties{0, Highest - 1, 1, 1, Highest - 1};
    QTest::newRow("largest page the bar holds as it is") << Properties{0, 0, Highest, 1, 0};
}

void ScrollLimitsTest::smallRangesUseTheBarAsItIs()
{
    QFETCH(Properties, written);

    ScrollHost host;
    QVERIFY(host.Show());
    SetUp(host.control, written.min, written.max, written.largeChange, written.value);
    host.control->SetSmallChange(written.smallChange);
    QVERIFY(!host.window.grab().isNull());

    const QScrollBar *bar = host.Bar();
    // Compared with the bar's own numbers and not through GetScrollPos, so any scaling of a range
    // that fits would show.
    QCOMPARE(bar->minimum(), written.min);
    QCOMPARE(bar->maximum(), written.max);
    QCOMPARE(bar->pageStep(), written.largeChange);
    QCOMPARE(bar->value(), written.value);
    QCOMPARE(PropertiesOf(host.control), written);
}

void ScrollLimitsTest::dragAcrossTheWholeRangeReachesEachEnd_data()
{
    QTest::addColumn<QString>("registeredName");
    QTest::addColumn<qint32>("largeChange");
    QTest::addColumn<qint32>("start");

    QTest::newRow("from the middle") << Horizontal << 1 << 0;
    QTest::newRow("vertical, page of a million") << Vertical << 1000000 << 0;
    QTest::newRow("largest page") << Horizontal << Highest << 0;
    // The thumb already stands at or beside the end, but the last step of 1 must still be reported
    // and reach Highest.
    QTest::newRow("from next to the top") << Horizontal << 10 << Highest - 1;
    QTest::newRow("from next to the bottom") << Vertical << 10 << Lowest + 1;
}

void ScrollLimitsTest::dragAcrossTheWholeRangeReachesEachEnd()
{
    QFETCH(QString, registeredName);
    QFETCH(qint32, largeChange);
    QFETCH(qint32, start);

    ScrollHost host(registeredName);
    QVERIFY(host.Show());
    SystemScrollBar *bar = host.Bar();
    // The bar has a fixed size, so these points stay right for both drags.
    const QList<QPair<QPoint, qint32>> drags{{FarEnd(bar), Highest}, {NearEnd(bar), Lowest}};
    for (const auto &[to, end] : drags) {
        // Both drags begin at the same value, and the log is made afterwards so that it holds the
        // drag alone.
        SetUp(host.control, Lowest, Highest, largeChange, start);
        EventLog log(host.control);
        DragThumb(bar, to);

        // One mouse move gives one Scroll; the release then asks with ChangePending before it
        // reports Change.
        QCOMPARE(log.Joined(), QStringLiteral("Scroll ChangePending Change"));
        // Value already gives the end while Scroll is being raised, before the button is released.
        QCOMPARE(log.valuesSeenInScroll, QList<qint32>{end});
        QCOMPARE(host.control->Value(), end);
        QCOMPARE(bar->GetScrollPos(), end);
    }
}

void ScrollLimitsTest::keysAtTheEndsOf32Bits_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<qint32>("smallChange");
    QTest::addColumn<qint32>("largeChange");
    QTest::addColumn<qint32>("start");
    QTest::addColumn<qint32>("expected");

    // The whole 32-bit range.
    QTest::newRow("End") << Qt::Key_End << 1 << 10 << 0 << Highest;
    QTest::newRow("Home") << Qt::Key_Home << 1 << 10 << 0 << Lowest;
    QTest::newRow("End at the top") << Qt::Key_End << 1 << 10 << Highest << Highest;
    QTest::newRow("Home at the bottom") << Qt::Key_Home << 1 << 10 << Lowest << Lowest;
    // Highest - 5 + 10 would pass the top, so the step is cut short at Highest.
    QTest::newRow("page down onto the top") << Qt::Key_PageDown << 1 << 10 << Highest - 5 << Highest;
    QTest::newRow("page up onto the bottom") << Qt::Key_PageUp << 1 << 10 << Lowest + 5 << Lowest;
    QTest::newRow("page down at the top") << Qt::Key_PageDown << 1 << Highest << Highest << Highest;
    // Lowest + Highest is -2147483648 + 2147483647 = -1, so a full step must arrive without any
    // rounding.
    QTest::newRow("largest page down from the bottom") << Qt::Key_PageDown << 1 << Highest << Lowest << -1;
    QTest::newRow("largest page up from the top") << Qt::Key_PageUp << 1 << Highest << Highest << 0;
    QTest::newRow("page down with no page") << Qt::Key_PageDown << 1 << 0 << 7 << 7;
    // Page down adds the page as it is: 7 + (-3) = 4.
    QTest::newRow("negative page goes back") << Qt::Key_PageDown << 1 << -3 << 7 << 4;
    QTest::newRow("right at the top") << Qt::Key_Right << 1 << 10 << Highest << Highest;
    QTest::newRow("left at the bottom") << Qt::Key_Left << 1 << 10 << Lowest << Lowest;
    QTest::newRow("largest step right from the bottom") << Qt::Key_Right << Highest << 1 << Lowest << -1;
    // Adding Lowest to 5 gives Lowest + 5, which is still in range, so nothing is cut off.
    QTest::newRow("lowest step right goes back") << Qt::Key_Right << Lowest << 1 << 5 << Lowest + 5;
    // 0 - Lowest is 2147483648, one more than Highest, so the value stops at the top. Negating
    // Lowest in 32 bits would overflow.
    QTest::newRow("lowest step left runs into the top") << Qt::Key_Left << Lowest << 1 << 0 << Highest;
    QTest::newRow("step of nothing") << Qt::Key_Right << 0 << 1 << 7 << 7;
}

void ScrollLimitsTest::keysAtTheEndsOf32Bits()
{
    QFETCH(Qt::Key, key);
    QFETCH(qint32, smallChange);
    QFETCH(qint32, largeChange);
    QFETCH(qint32, start);
    QFETCH(qint32, expected);

    ScrollHost host;
    QVERIFY(host.Show());
    SetUp(host.control, Lowest, Highest, largeChange, start);
    host.control->SetSmallChange(smallChange);
    EventLog log(host.control);
    host.control->setFocus();
    // Focus given to the control must land on the inner bar, which is where the key is sent.
    QCOMPARE(QApplication::focusWidget(), host.Bar());

    QTest::keyClick(host.Bar(), key);
    Settle();

    // A key that moves the value raises no Scroll, and one that leaves it in place raises nothing.
    QCOMPARE(log.Joined(), expected == start ? QString() : QStringLiteral("ChangePending Change"));
    QCOMPARE(host.control->Value(), expected);
    QCOMPARE(host.Bar()->GetScrollPos(), expected);
}

void ScrollLimitsTest::clicksAcrossTheWholeRange_data()
{
    QTest::addColumn<QStyle::SubControl>("subControl");
    QTest::addColumn<qint32>("smallChange");
    QTest::addColumn<qint32>("largeChange");
    QTest::addColumn<qint32>("start");
    QTest::addColumn<qint32>("expected");

    // The whole 32-bit range.
    QTest::newRow("line down at the top") << QStyle::SC_ScrollBarAddLine << 5 << 10 << Highest << Highest;
    QTest::newRow("line up at the bottom") << QStyle::SC_ScrollBarSubLine << 5 << 10 << Lowest << Lowest;
    // Highest - 3 + 5 passes the top by 2, so the click ends at Highest.
    QTest::newRow("line down onto the top")
        << QStyle::SC_ScrollBarAddLine << 5 << 10 << Highest - 3 << Highest;
    QTest::newRow("line up onto the bottom")
        << QStyle::SC_ScrollBarSubLine << 5 << 10 << Lowest + 3 << Lowest;
    QTest::newRow("largest line down from the bottom")
        << QStyle::SC_ScrollBarAddLine << Highest << 10 << Lowest << -1;
    QTest::newRow("largest page down onto the top")
        << QStyle::SC_ScrollBarAddPage << 1 << Highest << 0 << Highest;
    // -1 - Highest is exactly Lowest, so the page arrives without being cut short.
    QTest::newRow("largest page up onto the bottom")
        << QStyle::SC_ScrollBarSubPage << 1 << Highest << -1 << Lowest;
    QTest::newRow("page down with no page") << QStyle::SC_ScrollBarAddPage << 1 << 0 << 0 << 0;
}

void ScrollLimitsTest::clicksAcrossTheWholeRange()
{
    QFETCH(QStyle::SubControl, subControl);
    QFETCH(qint32, smallChange);
    QFETCH(qint32, largeChange);
    QFETCH(qint32, start);
    QFETCH(qint32, expected);

    ScrollHost host;
    QVERIFY(host.Show());
    SetUp(host.control, Lowest, Highest, largeChange, start);
    host.control->SetSmallChange(smallChange);
    EventLog log(host.control);
    SystemScrollBar *bar = host.Bar();

    const QRect rect = SubControlRect(bar, subControl);
    // Guards the click, which would otherwise land outside the part under test and prove nothing
    // about it.
    QVERIFY(!rect.isEmpty());
    QTest::mouseClick(bar, Qt::LeftButton, {}, rect.center());
    Settle();

    QCOMPARE(log.Joined(), expected == start ? QString() : QStringLiteral("ChangePending Change"));
    QCOMPARE(host.control->Value(), expected);
    QCOMPARE(bar->GetScrollPos(), expected);
}

// Each row lists writes that are applied in order and leave Min above Max. Both limits must read
// back as written, while the value is expected to be Min.
void ScrollLimitsTest::minAboveMaxIsAnEmptyRangeAtMin_data()
{
    QTest::addColumn<QList<QPair<QString, qint32>>>("writes");
    QTest::addColumn<qint32>("expectedMin");
    QTest::addColumn<qint32>("expectedMax");

    using Writes = QList<QPair<QString, qint32>>;
    QTest::newRow("Min raised past Max") << Writes{{"Max", 5}, {"Min", 10}} << 10 << 5;
    // 80 is in range when written, since Max is still at its default of 32767. Lowering Max to 20
    // then empties the range and brings the value to 50.
    QTest::newRow("Max lowered past Min") << Writes{{"Min", 50}, {"Value", 80}, {"Max", 20}} << 50 << 20;
    QTest::newRow("page reaching past Min")
        << Writes{{"Max", 5}, {"Min", 10}, {"LargeChange", 10}} << 10 << 5;
    QTest::newRow("the ends of 32 bits swapped")
        << Writes{{"Min", Highest}, {"Max", Lowest}, {"LargeChange", Highest}} << Highest << Lowest;
    // -10 equals Max but lies below Min, and Min wins, so the value is 10.
    QTest::newRow("Value written past both")
        << Writes{{"Max", -10}, {"Min", 10}, {"Value", -10}} << 10 << -10;
}

void ScrollLimitsTest::minAboveMaxIsAnEmptyRangeAtMin()
{
    using Writes = QList<QPair<QString, qint32>>;
    QFETCH(Writes, writes);
    QFETCH(qint32, expectedMin);
    QFETCH(qint32, expectedMax);

    ScrollHost host;
    QVERIFY(host.Show());
    EventLog log(host.control);
    // setProperty returns true only for a declared property that takes the value, so a misspelt
    // name fails here and does not become a dynamic property.
    for (const auto &[name, value] : writes)
        QVERIFY(host.control->setProperty(qPrintable(name), value));
    QVERIFY(!host.window.grab().isNull());

    QCOMPARE(host.control->Min(), expectedMin);
    QCOMPARE(host.control->Max(), expectedMax);
    QCOMPARE(host.control->Value(), expectedMin);

    // An empty range has one position, so no key, click or drag may move the value or raise a
    // signal.
    TryEveryInput(host);
    QCOMPARE(log.Joined(), QString());
    QCOMPARE(host.control->Value(), expectedMin);
    QCOMPARE(host.control->Min(), expectedMin);
    QCOMPARE(host.control->Max(), expectedMax);

    // Once the range is sound again the bar scrolls from where it stood.
    host.control->SetMax(Highest);
    // Lowering Min after Max has been raised leaves the old value inside the range, so it must not
    // move.
    host.control->SetMin(Lowest);
    QCOMPARE(host.control->Value(), expectedMin);
    host.control->setFocus();
    // In the row with swapped ends the value already stands at Highest, where End would do
    // nothing, so Home is used to get a real change.
    QTest::keyClick(host.Bar(), expectedMin == Highest ? Qt::Key_Home : Qt::Key_End);
    Settle();
    QCOMPARE(log.Joined(), QStringLiteral("ChangePending Change"));
}

void ScrollLimitsTest::largeChangeNeverMovesMax_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<qint32>("min");
    QTest::addColumn<qint32>("max");
    QTest::addColumn<qint32>("largeChange");

    // Each case runs twice, with the properties written before the window is shown and after, and
    // both must end in the same state.
    for (bool shown : {false, true}) {
        const char *when = shown ? "on the live bar" : "before the bar exists";
        QTest::addRow("Max at the top, %s", when) << shown << 0 << Highest << 10;
        QTest::addRow("whole range, largest page, %s", when) << shown << Lowest << Highest << Highest;
        QTest::addRow("one value at the top, %s", when) << shown << Highest << Highest << 100;
        // Max is 2147483548, so Max plus a page of 1000 passes 32 bits although Max itself does
        // not.
        QTest::addRow("Max a page below the top, %s", when) << shown << 0 << Highest - 99 << 1000;
    }
}

void ScrollLimitsTest::largeChangeNeverMovesMax()
{
    QFETCH(bool, shown);
    QFETCH(qint32, min);
    QFETCH(qint32, max);
    QFETCH(qint32, largeChange);

    ScrollHost host;
    if (shown)
        QVERIFY(host.Show());
    EventLog log(host.control);
    // Starts at Max with a page of 1, so if the larger page written next takes room from the
    // range, the value shows it.
    SetUp(host.control, min, max, 1, max);
    host.control->SetLargeChange(largeChange);
    // Showing the window only now must not alter what was written before.
    if (!shown)
        QVERIFY(host.Show());
    QCOMPARE(host.control->Max(), max);
    QCOMPARE(host.control->Value(), max);

    // The thumb still reaches Max.
    host.control->SetValue(min);
    host.control->setFocus();
    QTest::keyClick(host.Bar(), Qt::Key_End);
    Settle();
    QCOMPARE(host.control->Value(), max);

    // Shrinking the page again would reveal a limit that had been adjusted for the large page and
    // not put back.
    host.control->SetLargeChange(1);
    QCOMPARE(host.control->Max(), max);
    QCOMPARE(host.control->Min(), min);
    QCOMPARE(host.control->Value(), max);
    // SetValue raises nothing, so the log holds the End key alone. With Min equal to Max the key
    // has nowhere to go.
    QCOMPARE(log.Joined(), min == max ? QString() : QStringLiteral("ChangePending Change"));
}

void ScrollLimitsTest::extremeSavedPropertiesComeBack_data()
{
    QTest::addColumn<bool>("loadIntoAShownControl");
    QTest::addColumn<Properties>("saved");

    for (bool shown : {false, true}) {
        const char *into = shown ? "into a shown control" : "into a new control";
        QTest::addRow("whole range, %s", into)
            << shown << Properties{Lowest, Highest, Highest, Lowest, Highest};
        QTest::addRow("top of 32 bits with a page, %s", into)
            << shown << Properties{0, Highest, 10, 1, Highest};
        // An empty range holds its value at Min, so 10 is the one value that can be saved and come
        // back here.
        QTest::addRow("Min above Max, %s", into) << shown << Properties{10, -5, 0, 0, 10};
        QTest::addRow("negative steps, %s", into) << shown << Properties{Lowest, 0, Lowest, -1, Lowest};
    }
}

void ScrollLimitsTest::extremeSavedPropertiesComeBack()
{
    QFETCH(bool, loadIntoAShownControl);
    QFETCH(Properties, saved);

    ScrollHost source;
    QVERIFY(source.Show());
    SetUp(source.control, saved.min, saved.max, saved.largeChange, saved.value);
    source.control->SetSmallChange(saved.smallChange);
    PropertyBag bag;
    source.control->WriteProperties(bag);
    // Confirms that the source really held these properties, so a mismatch further down comes from
    // saving or loading.
    QCOMPARE(PropertiesOf(source.control), saved);

    ScrollHost loaded;
    // Loading has to work both into a bar that is already on screen and into a control that is
    // shown only afterwards.
    if (loadIntoAShownControl)
        QVERIFY(loaded.Show());
    // Connected before the load, so neither reading the properties nor the later showing may raise
    // a signal.
    EventLog log(loaded.control);
    loaded.control->ReadProperties(bag);
    if (!loadIntoAShownControl)
        QVERIFY(loaded.Show());
    QVERIFY(!loaded.window.grab().isNull());

    QCOMPARE(PropertiesOf(loaded.control), saved);
    QCOMPARE(loaded.Bar()->GetScrollPos(), saved.value);
    QVERIFY(SliderExtent(loaded.Bar()) <= Highest);
    QCOMPARE(log.Joined(), QString());
}

void ScrollLimitsTest::everyMixOfExtremesHoldsTogether()
{
    // Five values in five properties give 5 x 5 x 5 x 5 x 5 = 3125 mixes, including those with Min
    // above Max.
    constexpr std::array<qint32, 5> extremes{Lowest, -1, 0, 1, Highest};
    QList<Properties> mixes;
    for (qint32 min : extremes)
        for (qint32 max : extremes)
            for (qint32 largeChange : extremes)
                for (qint32 smallChange : extremes)
                    for (qint32 value : extremes)
                        mixes.append({min, max, largeChange, smallChange, value});

    // One control through every mix, so each starts from the last one's state.
    ScrollHost host;
    QVERIFY(host.Show());
    EventLog log(host.control);
    host.control->setFocus();
    SystemScrollBar *bar = host.Bar();
    for (const Properties &written : mixes) {
        // Names the mix in a failure message, as a loop has no data row to tell which one failed.
        const QByteArray where = Describe(written).toUtf8();
        SetUp(host.control, written.min, written.max, written.largeChange, written.value);
        host.control->SetSmallChange(written.smallChange);
        QVERIFY2(!host.control->grab().isNull(), where);
        QVERIFY2(SliderExtent(bar) <= Highest, where);

        // With Max below Min the range shrinks to Min, so the top is the larger of the two. This
        // also keeps the bounds of std::clamp in order. For Min 1, Max -1 and Value 0 the top is 1
        // and the value becomes 1.
        const qint32 top = std::max(written.min, written.max);
        Properties expected = written;
        expected.value = std::clamp(written.value, written.min, top);
        QVERIFY2(PropertiesOf(host.control) == expected, where);
        QVERIFY2(log.events.isEmpty(), where);

        for (const auto &[key, end] : {std::pair{Qt::Key_End, top}, std::pair{Qt::Key_Home, written.min}}) {
            // Taken before the key is sent, since a key that starts at its own end must raise
            // nothing. Home follows End, so it moves unless the range has a single value.
            const bool moves = host.control->Value() != end;
            QTest::keyClick(bar, key);
            Settle();
            QVERIFY2(host.control->Value() == end, where);
            QVERIFY2(log.Joined() == (moves ? QStringLiteral("ChangePending Change") : QString()), where);
            // Emptied for the next key, and for the next mix, which first checks that its writes
            // raised nothing.
            log.events.clear();
        }
    }
}

void ScrollLimitsTest::barMovedByTheHostReportsWhereItWent_data()
{
    QTest::addColumn<qint32>("min");
    QTest::addColumn<qint32>("max");

    QTest::newRow("small range") << 1 << 17;
    QTest::newRow("whole range") << Lowest << Highest;
}

void ScrollLimitsTest::barMovedByTheHostReportsWhereItWent()
{
    QFETCH(qint32, min);
    QFETCH(qint32, max);

    ScrollHost host;
    QVERIFY(host.Show());
    // Min + 1 lies strictly inside both ranges, so the first move to the top is a real change.
    SetUp(host.control, min, max, 1, min + 1);
    EventLog log(host.control);
    QScrollBar *bar = host.control->hWnd();

    // The move is made in the bar's own units. For the whole range these cannot all be the
    // control's numbers, so the bar's end has to be translated into Max.
    bar->setValue(bar->maximum());
    // Read without Settle, so Value has to follow the bar without waiting for posted
    // notifications.
    QCOMPARE(host.control->Value(), max);
    bar->setValue(bar->minimum());
    QCOMPARE(host.control->Value(), min);
    QCOMPARE(log.Joined(), QString());
}

QTEST_MAIN(ScrollLimitsTest)
#include "ScrollLimitsTest.moc"
