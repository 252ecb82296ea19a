#pragma once

// The scroll bar the controls are built on, with the window system's scroll
// bar interface: a range, a page, a position and a separate track position,
// all 32-bit. It never moves itself: every arrow, track, key and thumb request
// is posted to the parent as a scroll notification, and the position changes
// only when the owner sets it.
//
// The slider underneath counts in int, and the style sizes the thumb by
// dividing by its positions plus its page, so a range that does not fit there
// (the whole 32-bit range does not) is scaled down for the slider alone. The
// 32-bit range, page and positions stay exact, and only the two ends sit at
// the slider's ends, so a drag to either end reaches it exactly.

#include <QEvent>
#include <QScrollBar>

namespace SpanBar {

// Request codes of a scroll notification.
enum ScrollRequest : qint16 {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
    SB_ENDSCROLL = 8,
};

// Members of the scroll information block.
constexpr quint32 SIF_RANGE = 0x01;
constexpr quint32 SIF_PAGE = 0x02;
constexpr quint32 SIF_POS = 0x04;
constexpr quint32 SIF_TRACKPOS = 0x10;
constexpr quint32 SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

// Arrow states.
constexpr quint32 ESB_ENABLE_BOTH = 0;
constexpr quint32 ESB_DISABLE_BOTH = 3;

struct ScrollInfo {
    quint32 cbSize = sizeof(ScrollInfo);
    quint32 fMask = 0;
    qint32 nMin = 0;
    qint32 nMax = 0;
    quint32 nPage = 0;
    qint32 nPos = 0;
    qint32 nTrackPos = 0;
};
static_assert(sizeof(ScrollInfo) == 28);

// WM_HSCROLL / WM_VSCROLL: the request code is the low word of WParam.
class ScrollNotifyEvent : public QEvent {
public:
    static QEvent::Type HScroll();
    static QEvent::Type VScroll();

    ScrollNotifyEvent(QEvent::Type type, qint32 wParam);
    ~ScrollNotifyEvent() override;

    qint32 WParam() const { return m_wParam; }

private:
    qint32 m_wParam;
};

class SystemScrollBar : public QScrollBar {
    Q_OBJECT

public:
    SystemScrollBar(Qt::Orientation orientation, QWidget *parent);
    ~SystemScrollBar() override;

    void SetScrollRange(qint32 minPos, qint32 maxPos);
    void GetScrollRange(qint32 &minPos, qint32 &maxPos) const;
    // Both return the previous position.
    qint32 SetScrollPos(qint32 pos);
    qint32 GetScrollPos() const;
    // Fill or apply the members fMask names.
    bool GetScrollInfo(ScrollInfo &info) const;
    qint32 SetScrollInfo(const ScrollInfo &info);
    bool EnableScrollBar(quint32 arrows);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void sliderChange(SliderChange change) override;

private:
    // What a change of range or position can alter of the bar's picture.
    struct Look {
        QSize size;
        QRect thumb;
        bool atMinimum = false;
        bool atMaximum = false;
        bool emptyRange = false;
    };
    Look LookNow() const;
    static bool SameLook(const Look &a, const Look &b);

    void OnActionTriggered(int action);
    void OnSliderPressed();
    void OnSliderMoved(int position);
    void OnSliderReleased();
    void Notify(ScrollRequest code);
    // Fits the slider to the range and page, keeping pos as near as they allow.
    void ApplyRange(qint32 pos);
    int ToSlider(qint32 pos) const;
    qint32 FromSlider(int sliderPos) const;

    qint32 m_nMin = 0;
    qint32 m_nMax = 0;
    quint32 m_nPage = 0;
    qint32 m_nPos = 0;
    qint32 m_nTrackPos = 0;
    // The page as it applies to the range, and how far the thumb travels.
    qint64 m_effectivePage = 0;
    qint64 m_thumbTravel = 0;
    // When scaled the slider runs 0..m_sliderMax; otherwise it holds the range as it is.
    bool m_scaled = false;
    int m_sliderMax = 0;
    bool m_mouseStepping = false;
    Look m_paintedLook;
    bool m_lookCheckPending = false;
};

}  // namespace SpanBar
