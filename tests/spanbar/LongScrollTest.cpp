/*
 * Drives the 32-bit scroll control and the system bar inside it with mouse, key, wheel and
 * property input, then compares the control's value, the bar's state and the order of the events
 * raised. Apart from the last two tests, which use the engine directly, each test builds its own
 * ScrollHost, gives it a range and start value, attaches an EventLog and acts on the bar, so no
 * state passes from one test to the next. Settle lets queued work run, and has to come between an
 * input and the checks on its outcome, because the end of a drag is handled after the release
 * returns.
 */
#include "ScrollFixture.h"

#include "LongScrollEx.h"

#include <QPointer>

#include <limits>

using namespace SpanBar;

namespace {

// The two ends of a qint32. The distance between them needs 33 signed bits, so rows using both
// catch range arithmetic done in 32 bits.
constexpr qint32 Lowest = std::numeric_limits<qint32>::min();
constexpr qint32 Highest = std::numeric_limits<qint32>::max();

// The range as the scroll info reports it. Its max includes the room taken by the page, so it can
// be larger than the bar's own maximum().
struct SystemRange {
    qint32 min = 0;
    qint32 max = 0;
    quint32 page = 0;
};

SystemRange RangeOf(const SystemScrollBar *bar)
{
    ScrollInfo info;
    // Only the fields named in the mask are asked for, so the position in info must not be used
    // here.
    info.fMask = SIF_RANGE | SIF_PAGE;
    bar->GetScrollInfo(info);
    return {info.nMin, info.nMax, info.nPage};
}

// Moves focus away as soon as an arrow key arrives, as a host with arrow-key
// navigation does, before the bar sees the key.
class MoveFocusOnArrows : public QObject {
public:
    // The target is not owned and has to outlive the filter.
    explicit MoveFocusOnArrows(QWidget *target) : m_target(target) {}

    // Returning true ends the delivery of the key, so the bar's own key handling never gets it.
    // Any step the bar still makes must come about in another way.
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Key releases pass through untouched. The type check also makes the cast to QKeyEvent
        // below valid.
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
            return false;
        // The focus change happens inside this call, so the bar loses the focus while the press is
        // still being delivered.
        m_target->setFocus(Qt::OtherFocusReason);
        return true;
    }

private:
    QWidget *m_target;
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// test of the same name, which then runs once per row.
class LongScrollTest : public QObject {
    Q_OBJECT

private slots:
    void largeChangeExtendsTheSystemRange_data();
    void largeChangeExtendsTheSystemRange();
    void valueWritesAreClamped_data();
    void valueWritesAreClamped();
    void movingTheRangeMovesValue_data();
    void movingTheRangeMovesValue();
    void thumbDrag_data();
    void thumbDrag();
    void thumbHeldUntilTheDragIsOver_data();
    void thumbHeldUntilTheDragIsOver();
    void maxRaisedUnderAHeldThumbKeepsTheDraggedValue();
    void dragPositionsKeepAll32Bits_data();
    void dragPositionsKeepAll32Bits();
    void mouseDragReachesALargeMax();
    void arrowAndTrackClicks_data();
    void arrowAndTrackClicks();
    void keysOnTheBar_data();
    void keysOnTheBar();
    void wheelLeavesTheBarAlone();
    void arrowHeldWhileTheHostMovesFocusStillSteps_data();
    void arrowHeldWhileTheHostMovesFocusStillSteps();
    void clickOnTheBarTakesTheFocus();
    void tabEntersAndShiftTabLeavesTheControl();
    void barFollowsTheControlsSize();
    void barRepaintsOnlyWhenItsPictureChanges();
    void designTimeInstallsNoHooks();
    void disabledControlIgnoresInput();
    void styleChangesRecreateTheBar();
    void engineOutlivesItsWindows();
};

void LongScrollTest::largeChangeExtendsTheSystemRange_data()
{
    // The same three writes must give the same bar whether they are stored until the bar is
    // created or applied to one already on screen.
    QTest::addColumn<bool>("setBeforeShow");
    QTest::newRow("set before the bar exists") << true;
    QTest::newRow("set on the live bar") << false;
}

void LongScrollTest::largeChangeExtendsTheSystemRange()
{
    QFETCH(bool, setBeforeShow);
    ScrollHost host;
    if (!setBeforeShow)
        QVERIFY(host.Show());
    host.control->SetMax(10);
    host.control->SetLargeChange(10);
    host.control->SetMin(1);
    if (setBeforeShow)
        QVERIFY(host.Show());

    SystemScrollBar *bar = host.Bar();
    const SystemRange range = RangeOf(bar);
    QCOMPARE(range.min, 1);
    // The system range ends at Max + LargeChange - 1 = 10 + 10 - 1 = 19. With a page of 10, the
    // furthest the thumb can go is 19 - 10 + 1 = 10, which is Max again.
    QCOMPARE(range.max, 19);
    QCOMPARE(range.page, 10u);
    QCOMPARE(bar->minimum(), 1);
    QCOMPARE(bar->maximum(), 10);
    QCOMPARE(host.control->Max(), 10);
    QCOMPARE(host.control->Min(), 1);
    // Nothing here writes Value, yet it has to lie inside 1..10 once Min is raised, and it is
    // expected at Min.
    QCOMPARE(host.control->Value(), 1);
}

void LongScrollTest::valueWritesAreClamped_data()
{
    QTest::addColumn<qint32>("min");
    QTest::addColumn<qint32>("max");
    QTest::addColumn<qint32>("written");
    QTest::addColumn<qint32>("expected");

    QTest::newRow("inside") << 0 << 100 << 37 << 37;
    QTest::newRow("below Min") << 0 << 100 << -1 << 0;
    QTest::newRow("above Max") << 0 << 100 << 101 << 100;
    QTest::newRow("negative range") << -50 << -10 << -51 << -50;
    QTest::newRow("lowest long") << 10 << 20 << Lowest << 10;
    QTest::newRow("highest long") << 10 << 20 << Highest << 20;
    // The width of this range, Highest - Lowest, does not fit in a qint32, so clamping has to
    // compare against the ends and not against a signed difference.
    QTest::newRow("whole 32-bit range") << Lowest << Highest << Highest << Highest;
}

void LongScrollTest::valueWritesAreClamped()
{
    QFETCH(qint32, min);
    QFETCH(qint32, max);
    QFETCH(qint32, written);
    QFETCH(qint32, expected);

    ScrollHost host;
    QVERIFY(host.Show());
    // The log is attached before SetUp, so the writes to the range are covered by the silence
    // expected below as well as the write to Value.
    EventLog log(host.control);
    SetUp(host.control, min, max, 1, min);
    host.control->SetValue(written);

    QCOMPARE(host.control->Value(), expected);
    QCOMPARE(host.Bar()->GetScrollPos(), expected);
    // Writes made by code raise no events, even when the value is clamped; only input from the
    // user does.
    QCOMPARE(log.Joined(), QString());
}

void LongScrollTest::movingTheRangeMovesValue_data()
{
    QTest::addColumn<qint32>("largeChange");
    QTest::addColumn<qint32>("value");
    QTest::addColumn<QString>("property");
    QTest::addColumn<qint32>("written");
    QTest::addColumn<qint32>("expectedValue");
    QTest::addColumn<qint32>("expectedMin");
    QTest::addColumn<qint32>("expectedMax");

    // Range 0..100 before the write.
    QTest::newRow("Max lowered past Value") << 1 << 80 << "Max" << 50 << 50 << 0 << 50;
    QTest::newRow("Max raised keeps Value") << 1 << 80 << "Max" << 200 << 80 << 0 << 200;
    QTest::newRow("Min raised past Value") << 1 << 20 << "Min" << 40 << 40 << 40 << 100;
    QTest::newRow("Min lowered keeps Value") << 1 << 20 << "Min" << -40 << 20 << -40 << 100;
    // The system range grows from 100 to 109 or, in the next row, shrinks back, while Max and
    // Value both stay at 100.
    QTest::newRow("LargeChange grows at Max") << 1 << 100 << "LargeChange" << 10 << 100 << 0 << 100;
    QTest::newRow("LargeChange shrinks at Max") << 10 << 100 << "LargeChange" << 1 << 100 << 0 << 100;
    // Max + LargeChange - 1 would be 2147483647 + 9, past the end of 32 bits. Max must still read
    // back as written and Value must stay at 0.
    QTest::newRow("Max at the end of 32 bits") << 10 << 0 << "Max" << Highest << 0 << 0 << Highest;
}

void LongScrollTest::movingTheRangeMovesValue()
{
    QFETCH(qint32, largeChange);
    QFETCH(qint32, value);
    QFETCH(QString, property);
    QFETCH(qint32, written);
    QFETCH(qint32, expectedValue);
    QFETCH(qint32, expectedMin);
    QFETCH(qint32, expectedMax);

    ScrollHost host;
    QVERIFY(host.Show());
    EventLog log(host.control);
    SetUp(host.control, 0, 100, largeChange, value);
    // setProperty returns false for a name that is not a declared property, so a misspelled name
    // in the table fails here and does not pass unnoticed as a dynamic property.
    QVERIFY(host.control->setProperty(qPrintable(property), written));

    QCOMPARE(host.control->Value(), expectedValue);
    QCOMPARE(host.Bar()->GetScrollPos(), expectedValue);
    QCOMPARE(host.control->Min(), expectedMin);
    QCOMPARE(host.control->Max(), expectedMax);
    QCOMPARE(log.Joined(), QString());
}

void LongScrollTest::thumbDrag_data()
{
    QTest::addColumn<QList<int>>("moves");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("endsWhereItStarted");
    QTest::addColumn<QString>("expectedEvents");

    // Moves are pixel offsets from the press point, in order.
    QTest::newRow("drag and release")
        << QList<int>{40, 80} << false << false << "Scroll Scroll ChangePending Change";
    // Both moves scroll, but the thumb is back at 30 on release, so there is no change to announce
    // and neither ChangePending nor Change follows.
    QTest::newRow("away and back") << QList<int>{60, 0} << false << true << "Scroll Scroll";
    // Refusing the change in ChangePending suppresses Change and puts Value back to 30, although
    // the Scroll before it had already shown another value.
    QTest::newRow("cancelled at release") << QList<int>{60} << true << true << "Scroll ChangePending";
    QTest::newRow("pressed without a drag") << QList<int>{} << false << true << "";
}

void LongScrollTest::thumbDrag()
{
    QFETCH(QList<int>, moves);
    QFETCH(bool, cancel);
    QFETCH(bool, endsWhereItStarted);
    QFETCH(QString, expectedEvents);

    ScrollHost host;
    QVERIFY(host.Show());
    // Fewer values than pixels, so the press point maps back to the start.
    SetUp(host.control, 0, 100, 10, 30);
    // Attached after SetUp, so the log holds only what the drag raises.
    EventLog log(host.control);
    log.cancelChanges = cancel;
    SystemScrollBar *bar = host.Bar();

    const QPoint press = SubControlRect(bar, QStyle::SC_ScrollBarSlider).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, press);
    // With no moves in the row, the release happens at the press point.
    QPoint at = press;
    for (int offset : moves) {
        // Offsets count from the press point and not from the previous move: 40 then 80 ends 80
        // pixels away, and 60 then 0 ends where it began.
        at = press + QPoint(offset, 0);
        QTest::mouseMove(bar, at);
        Settle();
    }
    QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
    Settle();

    QCOMPARE(log.Joined(), expectedEvents);
    if (endsWhereItStarted)
        QCOMPARE(host.control->Value(), 30);
    else
        QVERIFY(host.control->Value() > 30);
    // The bar keeps a value and a slider position, which can differ during a drag. Both must match
    // the control afterwards, above all when a cancelled drag has to move the thumb back.
    QCOMPARE(bar->value(), host.control->Value());
    QCOMPARE(bar->sliderPosition(), host.control->Value());
}

void LongScrollTest::thumbHeldUntilTheDragIsOver_data()
{
    QTest::addColumn<QList<int>>("moves");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("expectedEvents");

    QTest::newRow("drag and release")
        << QList<int>{40, 80} << false << "Held Scroll Scroll ChangePending Change LetGo";
    QTest::newRow("pressed without a drag") << QList<int>{} << false << "Held LetGo";
    QTest::newRow("cancelled at release") << QList<int>{60} << true << "Held Scroll ChangePending LetGo";
}

// A host that moves the bar only while the thumb is not held sees the
// drag's Change before the thumb counts as let go.
void LongScrollTest::thumbHeldUntilTheDragIsOver()
{
    QFETCH(QList<int>, moves);
    QFETCH(bool, cancel);
    QFETCH(QString, expectedEvents);

    ScrollHost host;
    QVERIFY(host.Show());
    SetUp(host.control, 0, 100, 10, 30);
    EventLog log(host.control);
    log.cancelChanges = cancel;
    // Held and LetGo go into the same list as the scroll events, so one string shows their order.
    // The property must already have its new value when the signal arrives. Using the log as
    // context ends the connection when the log is destroyed, which is before the host goes.
    connect(host.control, &ScrollLong::ThumbHeldChanged, &log, [&log, &host](bool held) {
        QCOMPARE(host.control->ThumbHeld(), held);
        log.events << (held ? QStringLiteral("Held") : QStringLiteral("LetGo"));
    });
    SystemScrollBar *bar = host.Bar();
    QVERIFY(!host.control->ThumbHeld());

    const QPoint press = SubControlRect(bar, QStyle::SC_ScrollBarSlider).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, press);
    QVERIFY(host.control->ThumbHeld());
    QPoint at = press;
    for (int offset : moves) {
        at = press + QPoint(offset, 0);
        QTest::mouseMove(bar, at);
        Settle();
        QVERIFY(host.control->ThumbHeld());
    }
    QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
    // A drag is over once its end has been handled.
    QCOMPARE(host.control->ThumbHeld(), !moves.isEmpty());
    Settle();
    QVERIFY(!host.control->ThumbHeld());
    QCOMPARE(log.Joined(), expectedEvents);
    QCOMPARE(host.control->property("ThumbHeld").toBool(), false);
}

// Covers a range that grows while the user is holding the thumb, as with a recording that gains
// passes during a drag.
void LongScrollTest::maxRaisedUnderAHeldThumbKeepsTheDraggedValue()
{
    ScrollHost host;
    QVERIFY(host.Show());
    SetUp(host.control, 0, 100, 10, 100);
    EventLog log(host.control);
    SystemScrollBar *bar = host.Bar();

    const QPoint press = SubControlRect(bar, QStyle::SC_ScrollBarSlider).center();
    const QPoint at = press - QPoint(120, 0);
    QTest::mousePress(bar, Qt::LeftButton, {}, press);
    QTest::mouseMove(bar, at);
    Settle();
    const qint32 dragged = host.control->Value();
    QVERIFY(dragged < 100);
    // Each raise of Max must leave both the value and the thumb's position as dragged. The log
    // below, with a single Scroll, shows that the raises add no events either.
    for (qint32 max = 101; max <= 103; ++max) {
        host.control->SetMax(max);
        Settle();
        QCOMPARE(host.control->Value(), dragged);
        QCOMPARE(bar->sliderPosition(), dragged);
    }
    // The pointer has not moved, but Max has gone from 100 to 103, so the same pixel may stand for
    // another value. The release must keep the dragged value and not work it out again from the
    // pixel.
    QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
    Settle();
    QCOMPARE(log.Joined(), QStringLiteral("Scroll ChangePending Change"));
    QCOMPARE(host.control->Value(), dragged);
    QCOMPARE(host.control->Max(), 103);
}

void LongScrollTest::dragPositionsKeepAll32Bits_data()
{
    QTest::addColumn<qint32>("position");
    // The first value that needs more than 16 bits: cut to 16 it would read 0. In the same way
    // 1000000 would become 16960 and 2000000 would become 33920.
    QTest::newRow("just past 16 bits") << 65536;
    QTest::newRow("half way") << 1000000;
    QTest::newRow("the end") << 2000000;
}

void LongScrollTest::dragPositionsKeepAll32Bits()
{
    QFETCH(qint32, position);

    ScrollHost host;
    QVERIFY(host.Show());
    SetUp(host.control, 0, 2000000, 1, 0);
    EventLog log(host.control);
    SystemScrollBar *bar = host.Bar();

    // Setting the slider down and then its position acts as a drag without a mouse. Exact
    // positions can be reached this way, which pixels cannot do with two million values on one
    // bar.
    bar->setSliderDown(true);
    bar->setSliderPosition(position);
    Settle();
    QCOMPARE(log.Joined(), QStringLiteral("Scroll"));
    // Checks the value a handler reads during Scroll itself, not only the one left after the drag.
    QCOMPARE(log.valuesSeenInScroll, QList<qint32>{position});

    bar->setSliderDown(false);
    Settle();
    QCOMPARE(log.Joined(), QStringLiteral("Scroll ChangePending Change"));
    QCOMPARE(host.control->Value(), position);
}

void LongScrollTest::mouseDragReachesALargeMax()
{
    ScrollHost host;
    QVERIFY(host.Show());
    SetUp(host.control, 0, 2000000, 1, 0);
    EventLog log(host.control);
    SystemScrollBar *bar = host.Bar();

    const QPoint press = SubControlRect(bar, QStyle::SC_ScrollBarSlider).center();
    // The last pixel column lies beyond where the middle of the thumb can go, so the thumb is held
    // at its end and the value must be exactly Max.
    const QPoint end(bar->width() - 1, press.y());
    QTest::mousePress(bar, Qt::LeftButton, {}, press);
    QTest::mouseMove(bar, end);
    Settle();
    QTest::mouseRelease(bar, Qt::LeftButton, {}, end);
    Settle();

    QCOMPARE(log.Joined(), QStringLiteral("Scroll ChangePending Change"));
    QCOMPARE(host.control->Value(), 2000000);
}

void LongScrollTest::arrowAndTrackClicks_data()
{
    QTest::addColumn<QStyle::SubControl>("subControl");
    QTest::addColumn<qint32>("start");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<qint32>("expected");
    QTest::addColumn<QString>("expectedEvents");

    // SmallChange 5, LargeChange 10, range 0..100.
    QTest::newRow("line down") << QStyle::SC_ScrollBarAddLine << 50 << false << 55 << "ChangePending Change";
    QTest::newRow("line up") << QStyle::SC_ScrollBarSubLine << 50 << false << 45 << "ChangePending Change";
    QTest::newRow("page down") << QStyle::SC_ScrollBarAddPage << 50 << false << 60 << "ChangePending Change";
    QTest::newRow("page up") << QStyle::SC_ScrollBarSubPage << 50 << false << 40 << "ChangePending Change";
    // 98 + 5 would be 103; the step is cut to 100 and still counts as a change. The next two rows
    // start at an end, where nothing can move and no event is raised.
    QTest::newRow("line down stops at Max")
        << QStyle::SC_ScrollBarAddLine << 98 << false << 100 << "ChangePending Change";
    QTest::newRow("line down at Max") << QStyle::SC_ScrollBarAddLine << 100 << false << 100 << "";
    QTest::newRow("line up at Min") << QStyle::SC_ScrollBarSubLine << 0 << false << 0 << "";
    QTest::newRow("cancelled line down")
        << QStyle::SC_ScrollBarAddLine << 50 << true << 50 << "ChangePending";
}

void LongScrollTest::arrowAndTrackClicks()
{
    QFETCH(QStyle::SubControl, subControl);
    QFETCH(qint32, start);
    QFETCH(bool, cancel);
    QFETCH(qint32, expected);
    QFETCH(QString, expectedEvents);

    ScrollHost host;
    QVERIFY(host.Show());
    SetUp(host.control, 0, 100, 10, start);
    host.control->SetSmallChange(5);
    EventLog log(host.control);
    log.cancelChanges = cancel;
    SystemScrollBar *bar = host.Bar();

    // The rectangle depends on the thumb's position, so it is taken after SetUp. An empty one
    // would put the click on some other part of the bar, hence the check.
    const QRect rect = SubControlRect(bar, subControl);
    QVERIFY(!rect.isEmpty());
    QTest::mousePress(bar, Qt::LeftButton, {}, rect.center());
    // The step is handled while the button is still down. The tables expect no Scroll here, since
    // that event belongs to dragging the thumb.
    Settle();
    QTest::mouseRelease(bar, Qt::LeftButton, {}, rect.center());
    Settle();

    QCOMPARE(log.Joined(), expectedEvents);
    QCOMPARE(host.control->Value(), expected);
    QCOMPARE(bar->sliderPosition(), expected);
}

void LongScrollTest::keysOnTheBar_data()
{
    QTest::addColumn<QString>("registeredName");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<qint32>("start");
    QTest::addColumn<qint32>("expected");
    QTest::addColumn<QString>("expectedEvents");

    // The registered name picks the direction of the bar. Left and Right are tried on the
    // horizontal one, Up and Down on the vertical one, while paging, Home and End are spread over
    // both.
    const QString h = QStringLiteral("SpanBars.HScrollLong");
    const QString v = QStringLiteral("SpanBars.VScrollLong");
    const QString changed = QStringLiteral("ChangePending Change");
    // SmallChange 5, LargeChange 10, range 0..100.
    QTest::newRow("right") << h << Qt::Key_Right << 50 << 55 << changed;
    QTest::newRow("left") << h << Qt::Key_Left << 50 << 45 << changed;
    QTest::newRow("down") << v << Qt::Key_Down << 50 << 55 << changed;
    QTest::newRow("up") << v << Qt::Key_Up << 50 << 45 << changed;
    QTest::newRow("page down") << h << Qt::Key_PageDown << 50 << 60 << changed;
    QTest::newRow("page up") << v << Qt::Key_PageUp << 50 << 40 << changed;
    QTest::newRow("home") << h << Qt::Key_Home << 50 << 0 << changed;
    QTest::newRow("end") << v << Qt::Key_End << 50 << 100 << changed;
    QTest::newRow("end at Max") << h << Qt::Key_End << 100 << 100 << "";
    QTest::newRow("right at Max") << h << Qt::Key_Right << 100 << 100 << "";
    QTest::newRow("other keys pass") << h << Qt::Key_A << 50 << 50 << "";
}

void LongScrollTest::keysOnTheBar()
{
    QFETCH(QString, registeredName);
    QFETCH(Qt::Key, key);
    QFETCH(qint32, start);
    QFETCH(qint32, expected);
    QFETCH(QString, expectedEvents);

    ScrollHost host(registeredName);
    QVERIFY(host.Show());
    SetUp(host.control, 0, 100, 10, start);
    host.control->SetSmallChange(5);
    EventLog log(host.control);
    host.control->setFocus();
    // Focus given to the control has to end up on the bar inside it, or the key below would not be
    // sent to the widget that has the focus.
    QCOMPARE(QApplication::focusWidget(), host.Bar());

    QTest::keyClick(host.Bar(), key);
    Settle();

    QCOMPARE(log.Joined(), expectedEvents);
    QCOMPARE(host.control->Value(), expected);
}

void LongScrollTest::wheelLeavesTheBarAlone()
{
    ScrollHost host;
    QVERIFY(host.Show());
    SetUp(host.control, 0, 100, 10, 50);
    EventLog log(host.control);
    SystemScrollBar *bar = host.Bar();

    const QPoint at = SubControlRect(bar, QStyle::SC_ScrollBarAddPage).center();
    // An angle delta of -120 is one notch of an ordinary wheel, turned towards the user.
    QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(bar, &wheel);
    Settle();

    // An event left unaccepted can go on to a parent, so the wheel still scrolls whatever
    // surrounds the bar.
    QVERIFY(!wheel.isAccepted());
    QCOMPARE(log.Joined(), QString());
    QCOMPARE(bar->value(), 50);
    QCOMPARE(host.control->Value(), 50);
}

void LongScrollTest::arrowHeldWhileTheHostMovesFocusStillSteps_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<qint32>("expected");
    QTest::addColumn<QString>("expectedEvents");
    QTest::addColumn<bool>("barKeepsFocus");

    QTest::newRow("right") << Qt::Key_Right << 55 << "ChangePending Change" << true;
    QTest::newRow("left") << Qt::Key_Left << 45 << "ChangePending Change" << true;
    // Key_unknown marks the row in which no key is pressed and the focus is simply moved. There
    // the bar must let the focus go and keep its value.
    QTest::newRow("no arrow held") << Qt::Key_unknown << 50 << "" << false;
}

void LongScrollTest::arrowHeldWhileTheHostMovesFocusStillSteps()
{
    QFETCH(Qt::Key, key);
    QFETCH(qint32, expected);
    QFETCH(QString, expectedEvents);
    QFETCH(bool, barKeepsFocus);

    ScrollHost host;
    QVERIFY(host.Show());
    SetUp(host.control, 0, 100, 10, 50);
    host.control->SetSmallChange(5);
    EventLog log(host.control);
    SystemScrollBar *bar = host.Bar();
    MoveFocusOnArrows navigation(host.after);
    // Qt runs the filter installed last first, so this one sees the key ahead of any filter
    // already on the bar.
    bar->installEventFilter(&navigation);
    bar->setFocus();

    if (key == Qt::Key_unknown) {
        host.after->setFocus();
    } else {
        // Only the press is sent, so the key is still down while Settle runs; that is what tells
        // this case from an ordinary loss of focus.
        QTest::keyPress(bar, key);
        Settle();
        // The release goes to whichever widget has the focus by then, as it would from a real
        // keyboard.
        QTest::keyRelease(QApplication::focusWidget(), key);
    }
    Settle();

    QCOMPARE(log.Joined(), expectedEvents);
    QCOMPARE(host.control->Value(), expected);
    QCOMPARE(QApplication::focusWidget(), barKeepsFocus ? static_cast<QWidget *>(bar) : host.after);
}

void LongScrollTest::clickOnTheBarTakesTheFocus()
{
    ScrollHost host;
    QVERIFY(host.Show());
    SetUp(host.control, 0, 100, 10, 50);
    EventLog log(host.control);
    host.before->setFocus();

    SystemScrollBar *bar = host.Bar();
    // A click on the thumb without a move scrolls nothing, so taking the focus is its only
    // expected effect.
    QTest::mouseClick(bar, Qt::LeftButton, {}, SubControlRect(bar, QStyle::SC_ScrollBarSlider).center());
    Settle();

    QCOMPARE(QApplication::focusWidget(), bar);
    QCOMPARE(log.Joined(), QString());
}

void LongScrollTest::tabEntersAndShiftTabLeavesTheControl()
{
    ScrollHost host;
    QVERIFY(host.Show());
    host.before->setFocus();
    QWidget *bar = host.Bar();

    // The control and its bar make up a single tab stop in both directions. If the control were a
    // stop of its own, the second Tab would not reach the widget after it.
    const QList<QPair<Qt::Key, QWidget *>> steps{{Qt::Key_Tab, bar},
                                                 {Qt::Key_Tab, host.after},
                                                 {Qt::Key_Backtab, bar},
                                                 {Qt::Key_Backtab, host.before}};
    for (const auto &[key, expectedFocus] : steps) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QCOMPARE(QApplication::focusWidget(), expectedFocus);
    }
}

void LongScrollTest::barFollowsTheControlsSize()
{
    ScrollHost host;
    QVERIFY(host.Show());
    host.control->setFixedSize(250, 30);
    QCOMPARE(host.control->size(), QSize(250, 30));
    QCOMPARE(host.Bar()->geometry(), QRect(0, 0, 250, 30));
}

// A recording that grows by a pass under a bar at its newest pass leaves
// the thumb where it is: the bar is not drawn again for it.
void LongScrollTest::barRepaintsOnlyWhenItsPictureChanges()
{
    // Counts the bar's paint events without swallowing them. The counter is declared before the
    // host, so it outlives the bar it watches.
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    ScrollHost host;
    QVERIFY(host.Show());
    SetUp(host.control, 1, 100000, 10, 100000);
    host.Bar()->installEventFilter(&counter);
    QTRY_VERIFY(counter.paints > 0);
    // Works off paints still queued from showing the window, so that the count taken below is a
    // steady starting point.
    QCoreApplication::processEvents();
    const QRect thumb = SubControlRect(host.Bar(), QStyle::SC_ScrollBarSlider);
    const int paints = counter.paints;

    // The thumb sits at its end before and after, and one more step in 100000 changes its size by
    // far less than a pixel, so the picture stays the same.
    host.control->SetMax(100001);
    host.control->SetValue(100001);
    QCoreApplication::processEvents();
    // The second round catches a repaint that was only queued during the first.
    QCoreApplication::processEvents();
    QCOMPARE(SubControlRect(host.Bar(), QStyle::SC_ScrollBarSlider), thumb);
    QCOMPARE(counter.paints, paints);

    // A jump to the other end must be painted, which proves that the counter works and that the
    // bar does not simply skip all repaints.
    host.control->SetValue(1);
    QTRY_VERIFY(counter.paints > paints);
    QVERIFY(SubControlRect(host.Bar(), QStyle::SC_ScrollBarSlider).left() < thumb.left());
}

void LongScrollTest::designTimeInstallsNoHooks()
{
    ScrollHost host;
    // Has to be set before Show, because the control creates its bar then and decides at that
    // point whether to hook it.
    host.window.setProperty("UserMode", false);
    QVERIFY(host.Show());
    SetUp(host.control, 0, 100, 10, 50);
    EventLog log(host.control);
    SystemScrollBar *bar = host.Bar();
    QVERIFY(bar);

    // The bar exists and shows the value, but the control hands out no window for it, and neither
    // widget carries the property that goes with a hook.
    QCOMPARE(host.control->hWnd(), nullptr);
    QVERIFY(!host.control->property("OldWindowProc").isValid());
    QVERIFY(!bar->property("OldWindowProc").isValid());
    QCOMPARE(bar->value(), 50);

    const QPoint arrow = SubControlRect(bar, QStyle::SC_ScrollBarAddLine).center();
    // The click may reach the bar, but with no hook it must not become an event or a new Value in
    // the control.
    QTest::mouseClick(bar, Qt::LeftButton, {}, arrow);
    Settle();
    QCOMPARE(log.Joined(), QString());
    QCOMPARE(host.control->Value(), 50);

    host.control->setFixedSize(250, 30);
    QCOMPARE(host.control->size(), QSize(250, 30));
    QCOMPARE(bar->geometry(), QRect(0, 0, 250, 30));
}

void LongScrollTest::disabledControlIgnoresInput()
{
    ScrollHost host;
    QVERIFY(host.Show());
    SetUp(host.control, 0, 100, 10, 50);
    EventLog log(host.control);
    SystemScrollBar *bar = host.Bar();

    host.control->SetEnabled(false);
    // Updating the range of a disabled bar must not switch it back on.
    host.control->SetMax(200);
    QVERIFY(!host.control->Enabled());
    QVERIFY(!bar->isEnabled());
    QTest::mouseClick(bar, Qt::LeftButton, {}, SubControlRect(bar, QStyle::SC_ScrollBarAddLine).center());
    Settle();
    QCOMPARE(log.Joined(), QString());
    QCOMPARE(host.control->Value(), 50);

    host.control->SetEnabled(true);
    QVERIFY(bar->isEnabled());
}

void LongScrollTest::styleChangesRecreateTheBar()
{
    QWidget parent;
    parent.resize(300, 20);
    CLongScrollEx engine;
    // These writes come before there is any bar, so the engine has to keep them and apply them
    // when SetParent creates one.
    engine.SetMax(500);
    engine.SetLargeChange(50);
    engine.SetProportionalThumb(1);
    engine.SetEnabled(true);
    engine.SetValue(120);
    engine.SetParent(&parent);
    // The QPointer turns null when the bar is deleted. The check after SetScrollType runs without
    // an event loop in between, so the old bar must be gone by the time that call returns.
    const QPointer<SystemScrollBar> horizontal = engine.hWnd();
    QCOMPARE(horizontal->orientation(), Qt::Horizontal);

    engine.SetScrollType(1);
    QVERIFY(horizontal.isNull());
    SystemScrollBar *vertical = engine.hWnd();
    QCOMPARE(vertical->orientation(), Qt::Vertical);
    QCOMPARE(vertical->geometry(), parent.rect());
    // The new bar has to be set up in full again: the link to its engine, its geometry, the range
    // end of 500 + 50 - 1 = 549, the page and the value.
    QVERIFY(vertical->property("ObjectPointer").isValid());
    QCOMPARE(RangeOf(vertical).max, 549);
    QCOMPARE(RangeOf(vertical).page, 50u);
    QCOMPARE(engine.Value(), 120);

    // Without a page the thumb can pass Max; Value still stops there.
    engine.SetProportionalThumb(0);
    // The bar is fetched again after the style change, because a pointer from before it may refer
    // to a deleted bar.
    SystemScrollBar *plain = engine.hWnd();
    QCOMPARE(RangeOf(plain).page, 0u);
    // With no page to subtract, the thumb can reach the end of the system range, 549, which is 49
    // past Max.
    QCOMPARE(plain->maximum(), 549);
    plain->setSliderDown(true);
    plain->setSliderPosition(549);
    Settle();
    // The bar reports 549 during the drag, but Value is clamped to Max, and letting go must not
    // let the larger number through.
    QCOMPARE(engine.Value(), 500);
    plain->setSliderDown(false);
    Settle();
    QCOMPARE(engine.Value(), 500);
}

void LongScrollTest::engineOutlivesItsWindows()
{
    CLongScrollEx engine;
    engine.SetMax(100);
    engine.SetLargeChange(1);
    {
        // The parent deletes its child bar at the end of this block while the engine lives on, so
        // the engine has to drop both pointers by itself.
        QWidget parent;
        engine.SetParent(&parent);
        QVERIFY(engine.hWnd());
    }
    QCOMPARE(engine.hWnd(), nullptr);
    QCOMPARE(engine.Parent(), nullptr);
    // Value is kept in the engine, so it can be written and read with no bar present.
    engine.SetValue(40);
    QCOMPARE(engine.Value(), 40);
}

// Supplies main with a QApplication, which widgets need. As the class is declared in a source
// file, its generated moc code has to be included after it.
QTEST_MAIN(LongScrollTest)
#include "LongScrollTest.moc"
