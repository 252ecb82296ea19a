#pragma once

// Subclassing of widgets for a message sink. A hooked widget carries two
// dynamic properties, "OldWindowProc" and "ObjectPointer"; they are the only
// record of the hook, so one window procedure serves any number of widgets.

#include <QtGlobal>

class QEvent;
class QLoggingCategory;
class QWidget;

namespace SpanBar {

// Receives every event of the widgets hooked for it. The result is the
// message result: what the widget's own handler answered when the sink passes
// the event on (QObject::event's "recognised"), or the sink's own answer.
class IMessageSink {
public:
    virtual ~IMessageSink();
    virtual bool WindowProc(QWidget *hWnd, QEvent *message);
};

// Subclasses hWnd for sink unless hWnd is hooked already.
void HookWindow(QWidget *hWnd, IMessageSink *sink);
// Restores the widget's own handling and removes both properties; idempotent.
void UnhookWindow(QWidget *hWnd);
// Hands the event to the procedure the widget had before it was hooked.
bool CallOldWindowProc(QWidget *hWnd, QEvent *message);
// The procedure installed by HookWindow: routes the event to the sink, drops
// the hook of a sink that throws, and unhooks a widget that is being destroyed.
bool HookWindowProc(QWidget *hWnd, QEvent *message);

// Where the hook reports a sink that failed; debug output is off by default.
const QLoggingCategory &HookLog();

constexpr qint16 LoWord(qint32 value)
{
    return static_cast<qint16>(static_cast<quint32>(value) & 0xFFFFu);
}

constexpr qint16 HiWord(qint32 value)
{
    return static_cast<qint16>(static_cast<quint32>(value) >> 16);
}

constexpr qint32 MakeLong(qint16 low, qint16 high)
{
    return static_cast<qint32>((static_cast<quint32>(static_cast<quint16>(high)) << 16)
                               | static_cast<quint16>(low));
}

}  // namespace SpanBar
