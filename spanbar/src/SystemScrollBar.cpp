#include <spanbar/SystemScrollBar.h>

#include "KeyState.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>
#include <limits>
#include <optional>

namespace SpanBar {

namespace {

std::optional<ScrollRequest> RequestForAction(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
    case QAbstractSlider::SliderToMinimum: return SB_TOP;
    case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
    default: return std::nullopt;
    }
}

}  // namespace

QEvent::Type ScrollNotifyEvent::HScroll()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type ScrollNotifyEvent::VScroll()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

ScrollNotifyEvent::ScrollNotifyEvent(QEvent::Type type, qint32 wParam) : QEvent(type), m_wParam(wParam) {}

ScrollNotifyEvent::~ScrollNotifyEvent() = default;

SystemScrollBar::SystemScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
    KeyState::StartTracking();
    // The position follows the owner, not the drag.
    setTracking(false);
    connect(this, &QAbstractSlider::actionTriggered, this, &SystemScrollBar::OnActionTriggered);
    connect(this, &QAbstractSlider::sliderPressed, this, &SystemScrollBar::OnSliderPressed);
    connect(this, &QAbstractSlider::sliderMoved, this, &SystemScrollBar::OnSliderMoved);
    connect(this, &QAbstractSlider::sliderReleased, this, &SystemScrollBar::OnSliderReleased);
}

SystemScrollBar::~SystemScrollBar()
{
    // Announce the end while this is still a scroll bar: by the time the base
    // destructor sends its own notice only a QWidget is left, too little for a
    // hook's sink to look at safely.
    QEvent destroy(QEvent::Destroy);
    QCoreApplication::sendEvent(this, &destroy);
}

void SystemScrollBar::SetScrollRange(qint32 minPos, qint32 maxPos)
{
    m_nMin = minPos;
    m_nMax = maxPos;
    ApplyRange();
}

void SystemScrollBar::GetScrollRange(qint32 &minPos, qint32 &maxPos) const
{
    minPos = m_nMin;
    maxPos = m_nMax;
}

qint32 SystemScrollBar::SetScrollPos(qint32 pos)
{
    const qint32 previous = value();
    setValue(pos);
    return previous;
}

qint32 SystemScrollBar::GetScrollPos() const
{
    return value();
}

bool SystemScrollBar::GetScrollInfo(ScrollInfo &info) const
{
    if (info.fMask & SIF_RANGE) {
        info.nMin = m_nMin;
        info.nMax = m_nMax;
    }
    if (info.fMask & SIF_PAGE)
        info.nPage = static_cast<quint32>(pageStep());
    if (info.fMask & SIF_POS)
        info.nPos = value();
    if (info.fMask & SIF_TRACKPOS)
        info.nTrackPos = m_nTrackPos;
    return true;
}

qint32 SystemScrollBar::SetScrollInfo(const ScrollInfo &info)
{
    if (info.fMask & SIF_RANGE) {
        m_nMin = info.nMin;
        m_nMax = info.nMax;
    }
    if (info.fMask & SIF_PAGE)
        m_nPage = info.nPage;
    if (info.fMask & (SIF_RANGE | SIF_PAGE))
        ApplyRange();
    if (info.fMask & SIF_POS)
        setValue(info.nPos);
    return value();
}

bool SystemScrollBar::EnableScrollBar(quint32 arrows)
{
    setEnabled(arrows != ESB_DISABLE_BOTH);
    return true;
}

void SystemScrollBar::ApplyRange()
{
    // A page never exceeds the range; the thumb then reaches nMax - nPage + 1.
    const qint64 span = std::max<qint64>(qint64(m_nMax) - m_nMin + 1, 0);
    const qint64 page = std::min<qint64>({qint64(m_nPage), span, std::numeric_limits<int>::max()});
    const qint64 last = std::max<qint64>(qint64(m_nMax) - std::max<qint64>(page, 1) + 1, m_nMin);
    setPageStep(static_cast<int>(page));
    setRange(m_nMin, static_cast<int>(last));
}

void SystemScrollBar::keyPressEvent(QKeyEvent *event)
{
    if (const auto request = KeyState::ScrollRequestForKey(event->key())) {
        Notify(*request);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SystemScrollBar::keyReleaseEvent(QKeyEvent *event)
{
    if (KeyState::ScrollRequestForKey(event->key())) {
        if (!event->isAutoRepeat())
            Notify(SB_ENDSCROLL);
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void SystemScrollBar::mouseReleaseEvent(QMouseEvent *event)
{
    QScrollBar::mouseReleaseEvent(event);
    if (m_mouseStepping && repeatAction() == SliderNoAction) {
        m_mouseStepping = false;
        Notify(SB_ENDSCROLL);
    }
}

void SystemScrollBar::contextMenuEvent(QContextMenuEvent *event)
{
    // The built-in menu would move the bar past its owner.
    event->ignore();
}

void SystemScrollBar::OnActionTriggered(int action)
{
    // Undo the move the slider has just made on its own (a step, the wheel,
    // the end of a drag); the owner decides where the bar goes.
    setSliderPosition(value());
    if (const auto request = RequestForAction(action)) {
        Notify(*request);
        // A held button ends the request when it is released; nothing else will.
        if (repeatAction() == SliderNoAction)
            Notify(SB_ENDSCROLL);
        else
            m_mouseStepping = true;
    }
}

void SystemScrollBar::OnSliderPressed()
{
    m_nTrackPos = sliderPosition();
}

void SystemScrollBar::OnSliderMoved(int position)
{
    m_nTrackPos = position;
    Notify(SB_THUMBTRACK);
}

void SystemScrollBar::OnSliderReleased()
{
    Notify(SB_THUMBPOSITION);
    Notify(SB_ENDSCROLL);
}

void SystemScrollBar::Notify(ScrollRequest code)
{
    if (QWidget *owner = parentWidget()) {
        const QEvent::Type type =
            orientation() == Qt::Horizontal ? ScrollNotifyEvent::HScroll() : ScrollNotifyEvent::VScroll();
        QCoreApplication::postEvent(owner, new ScrollNotifyEvent(type, code));
    }
}

}  // namespace SpanBar
