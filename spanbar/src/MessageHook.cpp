/*
 * Puts a sink object in front of a widget's event handling. HookWindow stores the sink and the
 * widget's own handler in dynamic properties and installs a shared filter; events then go through
 * HookWindowProc to the sink, which may pass them on with CallOldWindowProc. The sink is held as a
 * plain pointer, so it must be unhooked before it is destroyed.
 */
#include "MessageHook.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <exception>
#include <optional>
#include <system_error>

namespace SpanBar {

namespace {

// Info is the default level, so the unhook diagnostic, a debug message, stays silent until debug
// output is enabled for this category.
Q_LOGGING_CATEGORY(hookLog, "spanbar.hook", QtInfoMsg)

constexpr char OldWindowProcProperty[] = "OldWindowProc";
constexpr char ObjectPointerProperty[] = "ObjectPointer";

// A widget's procedure before it is hooked is its own event handler.
using WindowProcedure = bool (*)(QWidget *, QEvent *);

bool OwnWindowProc(QWidget *hWnd, QEvent *message)
{
    // QObject::event is public, so this reaches the widget's own override.
    return static_cast<QObject *>(hWnd)->event(message);
}

}  // namespace

}  // namespace SpanBar

// The macro has to stand at global scope, so the namespaces close before it and reopen after.
Q_DECLARE_METATYPE(SpanBar::WindowProcedure)
Q_DECLARE_METATYPE(SpanBar::IMessageSink *)

namespace SpanBar {

namespace {

// The installed procedure. It keeps no state: everything it needs is in the
// hooked widget's properties.
class HookFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only widgets are ever hooked.
        HookWindowProc(static_cast<QWidget *>(watched), event);
        // True stops Qt from delivering the event itself; the widget gets it when the sink passes
        // it on.
        return true;
    }
};

HookFilter *TheHookFilter()
{
    // The filter is a child of the application object. If it dies with that, the QPointer is null
    // and the next call makes a new one.
    static QPointer<HookFilter> filter;
    if (!filter)
        filter = new HookFilter(QCoreApplication::instance());
    return filter;
}

bool IsHooked(const QWidget *hWnd)
{
    return hWnd->property(OldWindowProcProperty).isValid();
}

struct SinkError {
    int number = 0;
    QString description;
};

QString UnhookDiagnostic(const SinkError &error, const QWidget *hWnd, const QEvent *message)
{
    QString params;
    // The temporary QDebug flushes into params when this statement ends.
    QDebug(&params).nospace() << message;
    return QStringLiteral("Unhook on Error, #%1  Desc: %2  Message, hWnd: &h%3Msg: &h%4Params: %5")
        .arg(error.number)
        .arg(error.description)
        .arg(reinterpret_cast<quintptr>(hWnd), 0, 16)
        .arg(static_cast<int>(message->type()), 0, 16)
        .arg(params);
}

}  // namespace

IMessageSink::~IMessageSink() = default;

bool IMessageSink::WindowProc(QWidget *, QEvent *)
{
    return false;
}

const QLoggingCategory &HookLog()
{
    return hookLog();
}

// A widget already hooked keeps its first sink. The filter goes in last, so it finds both
// properties set.
void HookWindow(QWidget *hWnd, IMessageSink *sink)
{
    if (!hWnd || !sink || IsHooked(hWnd))
        return;
    hWnd->setProperty(ObjectPointerProperty, QVariant::fromValue(sink));
    hWnd->setProperty(OldWindowProcProperty, QVariant::fromValue<WindowProcedure>(&OwnWindowProc));
    hWnd->installEventFilter(TheHookFilter());
}

// The filter is removed first, because clearing a property sends the widget an event of its own.
void UnhookWindow(QWidget *hWnd)
{
    if (!hWnd)
        return;
    if (IsHooked(hWnd))
        hWnd->removeEventFilter(TheHookFilter());
    hWnd->setProperty(ObjectPointerProperty, QVariant());
    hWnd->setProperty(OldWindowProcProperty, QVariant());
}

// Without a hook there is no stored procedure, and the message is dropped with false.
bool CallOldWindowProc(QWidget *hWnd, QEvent *message)
{
    const auto procedure = hWnd->property(OldWindowProcProperty).value<WindowProcedure>();
    return procedure ? procedure(hWnd, message) : false;
}

bool HookWindowProc(QWidget *hWnd, QEvent *message)
{
    auto *sink = hWnd->property(ObjectPointerProperty).value<IMessageSink *>();
    if (!sink)
        return false;

    const QEvent::Type type = message->type();
    bool result = false;
    std::optional<SinkError> error;
    try {
        result = sink->WindowProc(hWnd, message);
    } catch (const std::system_error &e) {
        error = SinkError{e.code().value(), QString::fromLocal8Bit(e.what())};
    } catch (const std::exception &e) {
        error = SinkError{0, QString::fromLocal8Bit(e.what())};
    } catch (...) {
        error = SinkError{0, QStringLiteral("unknown error")};
    }
    if (error) {
        // A sink that threw is not called again; later events go straight to the widget.
        UnhookWindow(hWnd);
        qCDebug(hookLog).noquote() << UnhookDiagnostic(*error, hWnd, message);
    }
    if (type == QEvent::Destroy)
        UnhookWindow(hWnd);
    return result;
}

}  // namespace SpanBar
