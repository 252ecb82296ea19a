#include "SystemScrollBar.h"

#include "KeyState.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <limits>
#include <optional>

namespace SpanBar {

namespace {

// Slider positions plus page that the style's thumb arithmetic takes without wrapping.
constexpr qint64 LargestSliderExtent = std::numeric_limits<int>::max();
// What a scaled slider works in: far more positions than a screen has pixels.
constexpr qint64 ScaledSliderExtent = qint64(1) << 30;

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
    const qint32 pos = GetScrollPos();
    m_nMin = minPos;
    m_nMax = maxPos;
    ApplyRange(pos);
}

void SystemScrollBar::GetScrollRange(qint32 &minPos, qint32 &maxPos) const
{
    minPos = m_nMin;
    maxPos = m_nMax;
}

qint32 SystemScrollBar::SetScrollPos(qint32 pos)
{
    const qint32 previous = GetScrollPos();
    m_nPos = static_cast<qint32>(std::clamp<qint64>(pos, m_nMin, m_nMin + m_thumbTravel));
    setValue(ToSlider(m_nPos));
    return previous;
}

qint32 SystemScrollBar::GetScrollPos() const
{
    // A slider moved other than through SetScrollPos reports where it went.
    const int sliderPos = value();
    return sliderPos == ToSlider(m_nPos) ? m_nPos : FromSlider(sliderPos);
}

bool SystemScrollBar::GetScrollInfo(ScrollInfo &info) const
{
    if (info.fMask & SIF_RANGE) {
        info.nMin = m_nMin;
        info.nMax = m_nMax;
    }
    if (info.fMask & SIF_PAGE)
        info.nPage = static_cast<quint32>(m_effectivePage);
    if (info.fMask & SIF_POS)
        info.nPos = GetScrollPos();
    if (info.fMask & SIF_TRACKPOS)
        info.nTrackPos = m_nTrackPos;
    return true;
}

qint32 SystemScrollBar::SetScrollInfo(const ScrollInfo &info)
{
    const qint32 pos = GetScrollPos();
    if (info.fMask & SIF_RANGE) {
        m_nMin = info.nMin;
        m_nMax = info.nMax;
    }
    if (info.fMask & SIF_PAGE)
        m_nPage = info.nPage;
    if (info.fMask & (SIF_RANGE | SIF_PAGE))
        ApplyRange(pos);
    if (info.fMask & SIF_POS)
        SetScrollPos(info.nPos);
    return GetScrollPos();
}

bool SystemScrollBar::EnableScrollBar(quint32 arrows)
{
    setEnabled(arrows != ESB_DISABLE_BOTH);
    return true;
}

void SystemScrollBar::ApplyRange(qint32 pos)
{
    // A page never exceeds the range; the thumb then reaches nMax - nPage + 1.
    const qint64 span = std::max<qint64>(qint64(m_nMax) - m_nMin + 1, 0);
    m_effectivePage = std::min<qint64>(m_nPage, span);
    m_thumbTravel = std::max<qint64>(qint64(m_nMax) - std::max<qint64>(m_effectivePage, 1) + 1 - m_nMin, 0);
    const qint64 extent = m_thumbTravel + m_effectivePage;
    m_scaled = extent > LargestSliderExtent;
    if (m_scaled) {
        // At least two slider steps whenever the thumb has positions between
        // its ends, so those never land on an end.
        m_sliderMax = static_cast<int>(
            std::max(m_thumbTravel * ScaledSliderExtent / extent, std::min<qint64>(m_thumbTravel, 2)));
        const qint64 page =
            m_effectivePage > 0 ? std::max<qint64>(m_effectivePage * ScaledSliderExtent / extent, 1) : 0;
        setPageStep(static_cast<int>(page));
        setRange(0, m_sliderMax);
    } else {
        setPageStep(static_cast<int>(m_effectivePage));
        setRange(m_nMin, static_cast<int>(m_nMin + m_thumbTravel));
    }
    SetScrollPos(pos);
}

int SystemScrollBar::ToSlider(qint32 pos) const
{
    const qint64 offset = std::clamp<qint64>(qint64(pos) - m_nMin, 0, m_thumbTravel);
    if (!m_scaled)
        return static_cast<int>(m_nMin + offset);
    if (offset == 0)
        return 0;
    if (offset == m_thumbTravel)
        return m_sliderMax;
    const qint64 sliderPos = (offset * m_sliderMax + m_thumbTravel / 2) / m_thumbTravel;
    return static_cast<int>(std::clamp<qint64>(sliderPos, 1, m_sliderMax - 1));
}

qint32 SystemScrollBar::FromSlider(int sliderPos) const
{
    if (!m_scaled)
        return sliderPos;
    const qint64 step = std::clamp<qint64>(sliderPos, 0, m_sliderMax);
    const qint64 offset = m_sliderMax > 0 ? (step * m_thumbTravel + m_sliderMax / 2) / m_sliderMax : 0;
    return static_cast<qint32>(m_nMin + offset);
}

void SystemScrollBar::keyPressEvent(QKeyEvent *event)
{
    if (const auto request = KeyState::ScrollRequestForKey(event->key())) {
        Notify(*request);
        event->accept();
        return;
    }
    // The slider's own keys would move the bar by itself, past its owner.
    QWidget::keyPressEvent(event);  // NOLINT(bugprone-parent-virtual-call)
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

void SystemScrollBar::paintEvent(QPaintEvent *event)
{
    m_paintedLook = LookNow();
    QScrollBar::paintEvent(event);
}

// A range that grows by one position in thousands moves the thumb by less
// than a pixel; repainting the bar then would draw what is already there.
// Range, page and position arrive one after another for one change of the
// owner, so the picture is compared once they are all in.
void SystemScrollBar::sliderChange(SliderChange change)
{
    if (change == SliderOrientationChange) {
        QScrollBar::sliderChange(change);
        return;
    }
    if (m_lookCheckPending)
        return;
    m_lookCheckPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_lookCheckPending = false;
            if (!SameLook(LookNow(), m_paintedLook))
                QScrollBar::sliderChange(SliderValueChange);
        },
        Qt::QueuedConnection);
}

SystemScrollBar::Look SystemScrollBar::LookNow() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {size(), style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            sliderPosition() == minimum(), sliderPosition() == maximum(), minimum() == maximum()};
}

bool SystemScrollBar::SameLook(const Look &a, const Look &b)
{
    return a.size == b.size && a.thumb == b.thumb && a.atMinimum == b.atMinimum && a.atMaximum == b.atMaximum
           && a.emptyRange == b.emptyRange;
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
    m_nTrackPos = GetScrollPos();
}

void SystemScrollBar::OnSliderMoved(int position)
{
    m_nTrackPos = FromSlider(position);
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
