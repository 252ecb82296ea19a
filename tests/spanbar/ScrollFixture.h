/*
 * Supplies what a scroll bar test needs to drive the control and observe it. A test builds a
 * ScrollHost, shows it, sets the range with SetUp, acts on the bar, often at a spot found with
 * SubControlRect, and calls Settle before reading an EventLog attached to the control. A log holds
 * only signals raised after its construction, so creating it before or after SetUp decides whether
 * signals from the set-up can appear in it.
 */
#pragma once

// A real window around one long scroll bar control, and a log of what the
// control raised.

#include <spanbar/Factory.h>

#include "SystemScrollBar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

// "Scroll", "ChangePending" and "Change" in the order raised.
class EventLog : public QObject {
public:
    explicit EventLog(SpanBar::ScrollLong *control)
    {
        connect(control, &SpanBar::ScrollLong::Scroll, this, [this, control] {
            events << QStringLiteral("Scroll");
            // Read inside the handler, so each entry is what the control reports at the moment of
            // that Scroll, not its final value.
            valuesSeenInScroll << control->Value();
        });
        connect(control, &SpanBar::ScrollLong::ChangePending, this, [this](bool &cancel) {
            events << QStringLiteral("ChangePending");
            // Written through the reference while the signal is being raised, which is how the
            // answer gets back to the control. The flag is read each time, so a test can change it
            // between actions.
            cancel = cancelChanges;
        });
        connect(control, &SpanBar::ScrollLong::Change, this, [this] { events << QStringLiteral("Change"); });
    }

    QString Joined() const { return events.join(QLatin1Char(' ')); }

    QStringList events;
    QList<qint32> valuesSeenInScroll;
    bool cancelChanges = false;
};

// The control sits between two line edits in a top-level window.
class ScrollHost {
public:
    explicit ScrollHost(const QString &registeredName = QStringLiteral("SpanBars.HScrollLong"))
    {
        auto *layout = new QHBoxLayout(&window);
        // Created in tab order.
        before = new QLineEdit(&window);
        control = SpanBar::CreateControl(registeredName, &window);
        after = new QLineEdit(&window);
        control->setObjectName(QStringLiteral("scrollTime"));
        // The registered name alone decides the shape: one containing "HScroll" in any case gives
        // 400 by 20, any other 20 by 400. The fixed size keeps the layout from stretching the
        // control.
        const bool horizontal = registeredName.contains(QLatin1String("HScroll"), Qt::CaseInsensitive);
        control->setFixedSize(horizontal ? QSize(400, 20) : QSize(20, 400));
        layout->addWidget(before);
        layout->addWidget(control);
        layout->addWidget(after);
    }

    [[nodiscard]] bool Show()
    {
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window, and the wait can time out, so callers have to
        // check the result.
        return QTest::qWaitForWindowActive(&window);
    }

    SpanBar::SystemScrollBar *Bar() const { return control->findChild<SpanBar::SystemScrollBar *>(); }

    // Owns the layout, both edits and the control as their parent; the pointers below are invalid
    // once the host is gone.
    QWidget window;
    QLineEdit *before = nullptr;
    QLineEdit *after = nullptr;
    SpanBar::ScrollLong *control = nullptr;
};

// In the order a saved control reads them back.
inline void SetUp(SpanBar::ScrollLong *control, qint32 min, qint32 max, qint32 largeChange, qint32 value)
{
    // The maximum is set before the minimum, the reverse of the parameter order, and the value
    // comes last, when both bounds are in place.
    control->SetMax(max);
    control->SetMin(min);
    control->SetLargeChange(largeChange);
    control->SetValue(value);
}

// Delivers the scroll notifications the bar has posted.
inline void Settle()
{
    QCoreApplication::sendPostedEvents();
}

inline QRect SubControlRect(const QScrollBar *bar, QStyle::SubControl subControl)
{
    // Filled by hand because QScrollBar's initStyleOption is protected. The resulting rectangle is
    // in the bar's own coordinates.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    // Differs from the value while the thumb is dragged with tracking off; the thumb is placed by
    // this one.
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    // Sizes the thumb: in Qt's common style a range of 0 to 90 with a page step of 10 gives 10/100
    // of the groove, subject to a minimum length.
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, subControl, bar);
}
