/*
 * Runs a scroll bar inside a parent widget and turns what the user does with it into cancellable
 * value changes. SetParent hooks the parent and builds the bar as its child; events of both then
 * arrive in WindowProc. Scroll notifications sent to the parent go on to OnScrollNotification,
 * which moves m_Value and emits the signals. The fields hold the settings apart from the bar, so
 * that a bar can be destroyed and rebuilt from them. Signal handlers may destroy the engine, so
 * code that needs its members after an emit checks a QPointer first.
 */
#include "LongScrollEx.h"

#include "KeyState.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <optional>

namespace SpanBar {

namespace {

// 64-bit so that Highest - max in SetMax cannot overflow: a max of -5 gives 2147483652, which no
// qint32 holds.
constexpr qint64 Highest = std::numeric_limits<qint32>::max();

// Range ends and steps are 32-bit; sums of them must not wrap.
qint32 Saturate(qint64 value)
{
    constexpr qint64 lowest = std::numeric_limits<qint32>::min();
    // A sum of 3000000000 comes back as 2147483647 instead of wrapping to a negative number.
    return static_cast<qint32>(value < lowest ? lowest : value > Highest ? Highest : value);
}

// Below min gives min, above max gives max, in that order.
qint32 ClampToRange(qint64 value, qint32 min, qint32 max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return static_cast<qint32>(value);
}

// Page Up/Down, Home and End page the bar; the arrows are left to the bar.
std::optional<ScrollRequest> PagingRequestForKey(int key)
{
    const auto request = KeyState::ScrollRequestForKey(key);
    // An empty optional equals neither code, so a key without a request falls through and is
    // returned as empty.
    if (request == SB_LINEUP || request == SB_LINEDOWN)
        return std::nullopt;
    return request;
}

// Asks which keys are held at this moment, since a focus-out event names no key. Right and Down
// are tested first and win when opposite arrows are held together.
std::optional<ScrollRequest> RequestForHeldArrow()
{
    if (KeyState::IsDown(Qt::Key_Right) || KeyState::IsDown(Qt::Key_Down))
        return SB_LINEDOWN;
    if (KeyState::IsDown(Qt::Key_Up) || KeyState::IsDown(Qt::Key_Left))
        return SB_LINEUP;
    return std::nullopt;
}

}  // namespace

CLongScrollEx::CLongScrollEx()
{
    // Drag queries reuse this record without setting the mask again, so the request for nTrackPos
    // is fixed here.
    m_ScrollState.TrackInfo.fMask = SIF_TRACKPOS;
}

// The parent's hook holds a plain pointer to this object and has to go before the object does.
// m_Parent is null if the parent died first.
CLongScrollEx::~CLongScrollEx()
{
    DestroyScrollWindow();
    if (m_Parent && !m_DesignTime)
        UnhookWindow(m_Parent);
}

// The design flag has to be settled before this call: it decides here whether hooks go in, and
// later whether they are taken out.
void CLongScrollEx::SetParent(QWidget *hWnd)
{
    if (m_Parent && !m_DesignTime)
        UnhookWindow(m_Parent);
    m_Parent = hWnd;
    if (!m_DesignTime)
        HookWindow(hWnd, this);
    CreateScrollWindow();
}

void CLongScrollEx::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    if (m_hWnd)
        ApplyEnabled();
}

void CLongScrollEx::SetMin(qint32 min)
{
    if (m_hWnd) {
        m_hWnd->SetScrollRange(min, m_RangeMax);
        // Read back so that the fields match what the bar took. The upper end is m_RangeMax, which
        // includes m_RangeExtension, not m_Max.
        m_hWnd->GetScrollRange(m_Min, m_RangeMax);
        ApplyEnabled();
    } else {
        m_Min = min;
    }
    // Also when Min comes back below a Max that Value was held above.
    SetValue(m_Value);
}

qint32 CLongScrollEx::Max() const
{
    if (!m_hWnd)
        return m_Max;
    qint32 minPos = 0;
    qint32 maxPos = 0;
    m_hWnd->GetScrollRange(minPos, maxPos);
    return Saturate(qint64(maxPos) - m_RangeExtension);
}

// The bar's range ends above Max to make room for the page. With Max 100 and LargeChange 10 the
// extension is 9, the range ends at 109 and the page is 10, so the highest thumb position is 109 -
// 10 + 1 = 100.
void CLongScrollEx::SetMax(qint32 max)
{
    // The extension never passes the top of the 32-bit range: there the page
    // shrinks instead, so the thumb still reaches max and Max reads back as
    // written. A LargeChange below 1 extends nothing.
    m_RangeExtension = static_cast<qint32>(std::clamp<qint64>(qint64(m_LargeChange) - 1, 0, Highest - max));
    const qint32 rangeMax = max + m_RangeExtension;
    if (m_hWnd) {
        m_hWnd->SetScrollRange(m_Min, rangeMax);
        m_hWnd->GetScrollRange(m_Min, m_RangeMax);
        if (m_ProportionalThumb)
            SetPageSize(m_hWnd, PageSize());
        ApplyEnabled();
    } else {
        m_RangeMax = rangeMax;
    }
    m_Max = Saturate(qint64(m_RangeMax) - m_RangeExtension);
    // Also puts back a thumb the range change has moved under the old page.
    SetValue(m_Value);
}

void CLongScrollEx::SetSmallChange(qint32 smallChange)
{
    m_SmallChange = smallChange;
    if (m_hWnd)
        ApplyEnabled();
}

void CLongScrollEx::SetLargeChange(qint32 largeChange)
{
    m_LargeChange = largeChange;
    // Max() runs before SetMax changes m_RangeExtension, so it still subtracts the old one. Going
    // from LargeChange 10 to 20 with Max 100 reads 109 - 9 = 100, then writes a range end of 119.
    SetMax(Max());
}

qint32 CLongScrollEx::Value() const
{
    return m_hWnd ? m_hWnd->GetScrollPos() : m_Value;
}

void CLongScrollEx::SetValue(qint32 value)
{
    // A value outside the range moves to the nearer end and is not refused. With Min 10 and Max 5
    // both ends are 10.
    m_Value = ClampToRange(value, m_Min, TopOfRange());
    if (m_hWnd) {
        m_hWnd->SetScrollPos(m_Value);
        m_Value = m_hWnd->GetScrollPos();
        ApplyEnabled();
    }
}

void CLongScrollEx::SetScrollType(qint32 scrollType)
{
    m_ScrollType = scrollType;
    // The orientation is given to the bar's constructor, so a change needs a new bar.
    if (m_hWnd)
        CreateScrollWindow();
}

void CLongScrollEx::SetProportionalThumb(qint32 proportionalThumb)
{
    m_ProportionalThumb = proportionalThumb;
    if (m_hWnd)
        CreateScrollWindow();
}

qint32 CLongScrollEx::TopOfRange() const
{
    return std::max(m_Min, m_Max);
}

qint32 CLongScrollEx::PageSize() const
{
    return m_RangeExtension + 1;
}

void CLongScrollEx::FitToParent()
{
    if (m_hWnd && m_Parent)
        m_hWnd->setGeometry(m_Parent->rect());
}

// Callers must have checked m_hWnd. It runs again after range, position and step writes so that
// m_Enabled has the last word on the bar's state.
void CLongScrollEx::ApplyEnabled()
{
    m_hWnd->EnableScrollBar(m_Enabled ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
}

void CLongScrollEx::SetPageSize(SystemScrollBar *hWnd, qint32 size)
{
    ScrollInfo info;
    info.fMask = SIF_ALL;
    hWnd->GetScrollInfo(info);
    // The mask is narrowed before writing back, so that the request covers the page and not the
    // range or position just read.
    info.fMask = SIF_PAGE;
    info.nPage = static_cast<quint32>(size);
    hWnd->SetScrollInfo(info);
}

void CLongScrollEx::CreateScrollWindow()
{
    if (!m_Parent)
        return;
    DestroyScrollWindow();

    auto *bar = new SystemScrollBar(m_ScrollType ? Qt::Vertical : Qt::Horizontal, m_Parent);
    bar->setFocusPolicy(m_Parent->focusPolicy() & Qt::TabFocus ? Qt::TabFocus : Qt::NoFocus);
    bar->setGeometry(m_Parent->rect());
    // Parent and bar are one tab stop, in the parent's place in the tab
    // order; without the proxy Shift+Tab from the bar would land on the
    // parent, which hands the focus straight back.
    QWidget::setTabOrder(m_Parent, bar);
    m_Parent->setFocusProxy(bar);
    bar->show();
    // Has to be set before the hook goes in, since WindowProc recognises the bar's events by this
    // pointer.
    m_hWnd = bar;

    if (!m_DesignTime)
        HookWindow(bar, this);
    // The range goes in before the position, so that m_Value meets its own limits and not those of
    // a fresh bar.
    bar->SetScrollRange(m_Min, m_RangeMax);
    bar->SetScrollPos(m_Value);
    if (m_ProportionalThumb)
        SetPageSize(bar, PageSize());
    ApplyEnabled();
}

void CLongScrollEx::DestroyScrollWindow()
{
    if (!m_hWnd)
        return;
    // Unhooked first, so that events from the bar's destruction do not reach this object. The
    // delete itself turns m_hWnd null.
    if (!m_DesignTime)
        UnhookWindow(m_hWnd);
    delete m_hWnd.data();
    // A drag does not outlive its bar.
    m_ScrollState.Tracking = false;
}

bool CLongScrollEx::WindowProc(QWidget *hWnd, QEvent *message)
{
    if (hWnd == m_Parent)
        return ParentWindowProc(message);
    if (hWnd == m_hWnd)
        return ScrollBarWindowProc(message);
    return CallOldWindowProc(hWnd, message);
}

bool CLongScrollEx::ParentWindowProc(QEvent *message)
{
    const QEvent::Type type = message->type();
    if (type == QEvent::Resize) {
        const bool result = CallOldWindowProc(m_Parent, message);
        FitToParent();
        return result;
    }
    // Both directions are treated alike, which is why the key handling below can use VScroll for a
    // horizontal bar too.
    if (type == ScrollNotifyEvent::HScroll() || type == ScrollNotifyEvent::VScroll()) {
        const QPointer<CLongScrollEx> alive(this);
        const bool heldBefore = ThumbHeld();
        OnScrollNotification(static_cast<ScrollNotifyEvent *>(message)->WParam());
        if (alive)
            ReportThumbHeld(heldBefore);
        return false;
    }
    return CallOldWindowProc(m_Parent, message);
}

bool CLongScrollEx::ScrollBarWindowProc(QEvent *message)
{
    switch (message->type()) {
    case QEvent::FocusOut:
        // A host that moves the focus on arrow keys still gets one step per key.
        if (const auto request = RequestForHeldArrow()) {
            m_hWnd->setFocus(Qt::OtherFocusReason);
            // Posted, not sent, so that the step runs after this focus change. The SB_ENDSCROLL
            // behind it releases the Change.
            QCoreApplication::postEvent(m_Parent,
                                        new ScrollNotifyEvent(ScrollNotifyEvent::VScroll(), *request));
            QCoreApplication::postEvent(m_Parent,
                                        new ScrollNotifyEvent(ScrollNotifyEvent::VScroll(), SB_ENDSCROLL));
            return false;
        }
        break;
    case QEvent::KeyPress:
        if (const auto request = PagingRequestForKey(static_cast<QKeyEvent *>(message)->key())) {
            message->accept();
            ScrollNotifyEvent notification(ScrollNotifyEvent::VScroll(), *request);
            QCoreApplication::sendEvent(m_Parent, &notification);
            return false;
        }
        break;
    // Focus given to the parent reaches the bar through the proxy set in CreateScrollWindow.
    case QEvent::MouseButtonPress:
        // The press doubles as the bar's activation, so it still goes on to the bar.
        if (QApplication::focusWidget() != m_hWnd)
            m_Parent->setFocus(Qt::MouseFocusReason);
        break;
    default: break;
    }
    const QPointer<CLongScrollEx> alive(this);
    const bool heldBefore = ThumbHeld();
    const bool result = CallOldWindowProc(m_hWnd, message);
    // A press or release of the thumb, or the bar disabled under it.
    if (alive)
        ReportThumbHeld(heldBefore);
    return result;
}

bool CLongScrollEx::ThumbHeld() const
{
    if (m_DesignTime)
        return false;
    // isSliderDown covers a press before the first SB_THUMBTRACK. Tracking lasts until
    // SB_ENDSCROLL, so the thumb still counts as held while handlers of the drag's Change run.
    return m_ScrollState.Tracking || (m_hWnd && m_hWnd->isSliderDown());
}

void CLongScrollEx::ReportThumbHeld(bool heldBefore)
{
    const bool held = ThumbHeld();
    if (held != heldBefore)
        emit ThumbHeldChanged(held);
}

// A drag moves m_Value at once and asks for consent when the thumb is let go. The other requests
// ask first, then move, and leave Change to SB_ENDSCROLL.
void CLongScrollEx::OnScrollNotification(qint32 wParam)
{
    if (!m_hWnd)
        return;
    const QPointer<CLongScrollEx> alive(this);
    ScrollStateRecord &state = m_ScrollState;
    const qint16 code = LoWord(wParam);
    state.ScrollCode = code;
    state.NewValue = m_Value;
    const auto toRange = [this](qint64 value) { return ClampToRange(value, m_Min, TopOfRange()); };

    const auto raiseChangePending = [&]() {
        state.Cancel = false;
        // Handlers write to a local, which stays valid even if one of them destroys this object. A
        // false result tells the caller to return without touching any member.
        bool cancel = false;
        emit ChangePending(cancel);
        if (alive)
            state.Cancel = cancel;
        return !alive.isNull();
    };

    switch (code) {
    case SB_THUMBTRACK: {
        if (!state.Tracking) {
            state.TrackStartValue = m_Value;
            state.Tracking = true;
        }
        m_hWnd->GetScrollInfo(state.TrackInfo);
        // The bar's range runs past Max by the extension, so a raw position of 105 with Max 100 is
        // cut back to 100.
        const qint32 track = toRange(state.TrackInfo.nTrackPos);
        if (track == m_Value)
            return;
        m_Value = track;
        m_hWnd->SetScrollPos(m_Value);
        emit Scroll();
        return;
    }
    case SB_THUMBPOSITION:
        // A thumb pressed and let go without a drag moved nothing.
        if (!state.Tracking || m_Value == state.TrackStartValue)
            return;
        if (!raiseChangePending())
            return;
        // After a drag from 20 to 35 m_Value is already 35; cancelling puts both value and thumb
        // back to 20.
        if (state.Cancel) {
            m_Value = state.TrackStartValue;
            m_hWnd->SetScrollPos(m_Value);
            return;
        }
        m_hWnd->SetScrollPos(m_Value);
        emit Change();
        return;
    // The sums are 64-bit, so a step of 10 from 2147483640 is cut to the top of the range and does
    // not wrap.
    case SB_LINEUP: state.NewValue = toRange(qint64(m_Value) - m_SmallChange); break;
    case SB_LINEDOWN: state.NewValue = toRange(qint64(m_Value) + m_SmallChange); break;
    case SB_PAGEUP: state.NewValue = toRange(qint64(m_Value) - m_LargeChange); break;
    case SB_PAGEDOWN: state.NewValue = toRange(qint64(m_Value) + m_LargeChange); break;
    case SB_TOP: state.NewValue = toRange(m_Min); break;
    case SB_BOTTOM: state.NewValue = toRange(m_Max); break;
    // SB_ENDSCROLL lands here too, with NewValue equal to m_Value, so it asks for no change of its
    // own.
    default: state.NewValue = toRange(state.NewValue); break;
    }

    if (state.NewValue != m_Value) {
        if (!raiseChangePending() || state.Cancel)
            return;
        m_Value = state.NewValue;
        m_hWnd->SetScrollPos(m_Value);
        // Change waits for SB_ENDSCROLL, so several steps in a row raise ChangePending for each
        // move but a single Change.
        state.ChangeDue = true;
    }

    if (code == SB_ENDSCROLL) {
        // A drag has had its Change at SB_THUMBPOSITION, so its end raises none.
        if (state.Tracking) {
            state.Tracking = false;
        } else if (state.ChangeDue) {
            state.ChangeDue = false;
            emit Change();
        }
    }
}

}  // namespace SpanBar
