#pragma once

// The engine behind HScrollLong and VScrollLong. It creates the scroll bar as
// a child of its parent window, keeps the logical 32-bit properties, and
// turns the scroll notifications the bar sends to the parent into the Scroll,
// ChangePending and Change events.
//
// Min above Max is an empty range at Min: Value stays at Min and no request
// moves it, while Min and Max keep what was written. Near the top of the
// 32-bit range the thumb's page shrinks so that the thumb still reaches Max.

#include "MessageHook.h"
#include "SystemScrollBar.h"

#include <QObject>
#include <QPointer>

namespace SpanBar {

class CLongScrollEx : public QObject, public IMessageSink {
    Q_OBJECT

public:
    CLongScrollEx();
    ~CLongScrollEx() override;

    QWidget *Parent() const { return m_Parent; }
    void SetParent(QWidget *hWnd);
    bool Enabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    qint32 Min() const { return m_Min; }
    void SetMin(qint32 min);
    qint32 Max() const;
    void SetMax(qint32 max);
    qint32 SmallChange() const { return m_SmallChange; }
    void SetSmallChange(qint32 smallChange);
    qint32 LargeChange() const { return m_LargeChange; }
    void SetLargeChange(qint32 largeChange);
    qint32 Value() const;
    void SetValue(qint32 value);
    // 0 horizontal, anything else vertical.
    qint32 ScrollType() const { return m_ScrollType; }
    void SetScrollType(qint32 scrollType);
    // Non-zero: the thumb shows LargeChange against the range.
    qint32 ProportionalThumb() const { return m_ProportionalThumb; }
    void SetProportionalThumb(qint32 proportionalThumb);
    // While designing no hooks are installed and no events are raised.
    void SetDesignTime(bool designTime) { m_DesignTime = designTime; }
    SystemScrollBar *hWnd() const { return m_hWnd; }
    // From the press on the thumb until its drag is over: the drag's Change
    // (or its cancelled ChangePending) raised, or the thumb let go unmoved.
    bool ThumbHeld() const;

    void FitToParent();

    bool WindowProc(QWidget *hWnd, QEvent *message) override;

signals:
    void Scroll();
    void Change();
    void ChangePending(bool &Cancel);
    void ThumbHeldChanged(bool held);

private:
    struct ScrollStateRecord {
        bool Cancel = false;
        ScrollInfo TrackInfo;
        qint32 ScrollCode = 0;
        qint32 NewValue = 0;
        qint32 TrackStartValue = 0;
        bool Tracking = false;
        bool ChangeDue = false;
    };

    bool ParentWindowProc(QEvent *message);
    bool ScrollBarWindowProc(QEvent *message);
    void OnScrollNotification(qint32 wParam);
    // Raises ThumbHeldChanged when ThumbHeld differs from what it was.
    void ReportThumbHeld(bool heldBefore);
    // Value's upper limit: Max, or Min while Max lies below it.
    qint32 TopOfRange() const;
    // The thumb's page: RangeExtension + 1, LargeChange where the range has room.
    qint32 PageSize() const;
    void ApplyEnabled();
    static void SetPageSize(SystemScrollBar *hWnd, qint32 size);
    void CreateScrollWindow();
    void DestroyScrollWindow();

    QPointer<SystemScrollBar> m_hWnd;
    QPointer<QWidget> m_Parent;
    qint32 m_ScrollType = 0;
    qint32 m_ProportionalThumb = 0;
    bool m_DesignTime = false;
    bool m_Enabled = false;
    qint32 m_Min = 0;
    qint32 m_Max = 0;
    qint32 m_SmallChange = 0;
    qint32 m_LargeChange = 0;
    qint32 m_Value = 0;
    qint32 m_RangeMax = 0;
    qint32 m_RangeExtension = 0;
    ScrollStateRecord m_ScrollState;
};

}  // namespace SpanBar
