/*
 * Puts a message sink in front of a widget and checks which of the two receives each event while
 * the hook is on, after it is removed, and after the sink throws. Events go out synchronously, so
 * the lists kept by the sink and by the widget can be compared as soon as a send returns. A probe
 * in both lists passed through the sink and on through CallOldWindowProc; one in the widget's list
 * alone bypassed the sink. A separate data-driven test covers splitting a 32-bit value into signed
 * halves and joining them again.
 */
#include "MessageHook.h"

#include <QLoggingCategory>
#include <QTest>
#include <QWidget>

#include <stdexcept>
#include <system_error>

using namespace SpanBar;

namespace {

// A type number reserved at run time, so no event that Qt sends by itself can be mistaken for the
// probe and exact counts are possible.
const auto Probe = static_cast<QEvent::Type>(QEvent::registerEventType());

// Records the events that reach its own handler.
class RecordingWidget : public QWidget {
public:
    QList<QEvent::Type> received;

protected:
    bool event(QEvent *event) override
    {
        received.append(event->type());
        return QWidget::event(event);
    }
};

enum class Failure { None, RuntimeError, SystemError, NonStandard };

class RecordingSink : public IMessageSink {
public:
    explicit RecordingSink(Failure failure = Failure::None) : m_failure(failure) {}

    QList<QEvent::Type> seen;

    bool WindowProc(QWidget *hWnd, QEvent *message) override
    {
        // Recorded before the throw below, so a failing sink still counts the probe once. The
        // throw skips CallOldWindowProc, so the widget does not get that probe.
        seen.append(message->type());
        // Only the probe fails; other events that Qt sends to a hooked widget pass through and
        // cannot set off the exception early.
        if (message->type() == Probe) {
            switch (m_failure) {
            case Failure::None: break;
            case Failure::RuntimeError: throw std::runtime_error("sink broke");
            case Failure::SystemError:
                throw std::system_error(std::make_error_code(std::errc::io_error), "sink lost its device");
            // An int does not derive from std::exception, so a handler for that type alone would
            // not catch it.
            case Failure::NonStandard: throw 42;
            }
        }
        return CallOldWindowProc(hWnd, message);
    }

private:
    Failure m_failure;
};

bool HasHookProperties(const QWidget &window)
{
    // Either property alone counts as hooked, so a negated check passes only when both are gone.
    return window.property("OldWindowProc").isValid() || window.property("ObjectPointer").isValid();
}

void SendProbe(QWidget *window)
{
    QEvent probe(Probe);
    QCoreApplication::sendEvent(window, &probe);
}

// Global because a Qt message handler is a plain function pointer and cannot carry state of its
// own.
QStringList HookMessages;

void CaptureHookMessages(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (QByteArray(context.category) == "spanbar.hook")
        HookMessages.append(message);
}

}  // namespace

class MessageHookTest : public QObject {
    Q_OBJECT

private slots:
    void hookedWindowSeesEachEventOnceThroughItsSink();
    void unhookedWindowHasNoOldProcedureToCall();
    void hookingTwiceKeepsTheFirstSink();
    void throwingSinkLeavesTheWindowWithItsOwnHandling_data();
    void throwingSinkLeavesTheWindowWithItsOwnHandling();
    void destroyMessageRemovesTheHook();
    void deletingHookedWindowsEndsTheirMessages();
    void wordHelpers_data();
    void wordHelpers();
};

void MessageHookTest::hookedWindowSeesEachEventOnceThroughItsSink()
{
    RecordingWidget window;
    RecordingSink sink;
    HookWindow(&window, &sink);
    QVERIFY(window.property("OldWindowProc").isValid());
    QVERIFY(window.property("ObjectPointer").isValid());

    SendProbe(&window);
    QCOMPARE(sink.seen.count(Probe), 1);
    QCOMPARE(window.received.count(Probe), 1);

    // From here the two counts part: the sink stays at 1 while the widget goes from 1 to 2. The
    // second UnhookWindow below shows that unhooking a window without a hook changes nothing.
    UnhookWindow(&window);
    QVERIFY(!HasHookProperties(window));
    SendProbe(&window);
    QCOMPARE(sink.seen.count(Probe), 1);
    QCOMPARE(window.received.count(Probe), 2);

    UnhookWindow(&window);
    QVERIFY(!HasHookProperties(window));
}

void MessageHookTest::unhookedWindowHasNoOldProcedureToCall()
{
    RecordingWidget window;
    QEvent probe(Probe);
    QVERIFY(!CallOldWindowProc(&window, &probe));
    QVERIFY(!window.received.contains(Probe));
}

void MessageHookTest::hookingTwiceKeepsTheFirstSink()
{
    RecordingWidget window;
    RecordingSink first;
    RecordingSink second;
    HookWindow(&window, &first);
    HookWindow(&window, &second);

    SendProbe(&window);
    QCOMPARE(first.seen.count(Probe), 1);
    QVERIFY(second.seen.isEmpty());
    QCOMPARE(window.received.count(Probe), 1);
    // The sinks are declared after the window and so are destroyed before it. Unhooking first
    // keeps events from the window's destruction away from a sink that no longer exists.
    UnhookWindow(&window);
}

void MessageHookTest::throwingSinkLeavesTheWindowWithItsOwnHandling_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("expectedStart");

    QTest::newRow("standard exception") << Failure::RuntimeError << "Unhook on Error, #0  Desc: sink broke";
    // The number in the log must be the error code's own value; the other two rows carry no code
    // and expect 0.
    QTest::newRow("system error keeps its number")
        << Failure::SystemError
        << QStringLiteral("Unhook on Error, #%1  Desc: sink lost its device")
               .arg(static_cast<int>(std::errc::io_error));
    QTest::newRow("anything else") << Failure::NonStandard << "Unhook on Error, #0  Desc: unknown error";
}

void MessageHookTest::throwingSinkLeavesTheWindowWithItsOwnHandling()
{
    QFETCH(Failure, failure);
    QFETCH(QString, expectedStart);

    QVERIFY(!HookLog().isDebugEnabled());
    QLoggingCategory::setFilterRules(QStringLiteral("spanbar.hook.debug=true"));
    // The test function runs once per data row and the list outlives each run, so without this the
    // check for exactly one message would count earlier rows too.
    HookMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CaptureHookMessages);

    RecordingWidget window;
    RecordingSink sink(failure);
    HookWindow(&window, &sink);
    SendProbe(&window);

    // Put back before the checks below, because a failing QVERIFY returns at once and would leave
    // the capturing handler installed for later tests.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    QVERIFY(!HasHookProperties(window));
    QVERIFY(!window.received.contains(Probe));
    QCOMPARE(HookMessages.size(), 1);
    // Only the start is compared, since what() of a system_error adds the error code's text after
    // the given description.
    QVERIFY2(HookMessages.first().startsWith(expectedStart), qPrintable(HookMessages.first()));
    QVERIFY(HookMessages.first().contains(QStringLiteral("Msg: &h%1").arg(int(Probe), 0, 16)));

    // The first probe was lost to the exception; this one goes straight to the widget, so each
    // list ends with one probe, but not the same one.
    SendProbe(&window);
    QCOMPARE(sink.seen.count(Probe), 1);
    QCOMPARE(window.received.count(Probe), 1);
}

void MessageHookTest::destroyMessageRemovesTheHook()
{
    RecordingWidget window;
    RecordingSink sink;
    HookWindow(&window, &sink);

    QEvent destroy(QEvent::Destroy);
    // The event is sent by hand, so the widget is still alive afterwards and can show that its
    // probes no longer reach the sink.
    QCoreApplication::sendEvent(&window, &destroy);
    QCOMPARE(sink.seen.count(QEvent::Destroy), 1);
    QVERIFY(!HasHookProperties(window));

    SendProbe(&window);
    QVERIFY(!sink.seen.contains(Probe));
    QCOMPARE(window.received.count(Probe), 1);
}

void MessageHookTest::deletingHookedWindowsEndsTheirMessages()
{
    RecordingSink sink;
    auto *window = new QWidget;
    auto *child = new QWidget(window);
    HookWindow(window, &sink);
    HookWindow(child, &sink);

    // Deleting the parent deletes the child too, which gives two Destroy events in the one sink.
    // The sink must outlive both widgets, and nothing may reach it after the last Destroy.
    delete window;
    QCOMPARE(sink.seen.count(QEvent::Destroy), 2);
    QCOMPARE(sink.seen.last(), QEvent::Destroy);
}

void MessageHookTest::wordHelpers_data()
{
    QTest::addColumn<qint32>("value");
    QTest::addColumn<qint16>("low");
    QTest::addColumn<qint16>("high");

    QTest::newRow("zero") << qint32(0) << qint16(0) << qint16(0);
    QTest::newRow("both halves") << qint32(0x12345678) << qint16(0x5678) << qint16(0x1234);
    // The low half reads as -1, yet its sign must not spill into the high half when joined:
    // MakeLong(-1, 0) has to give 65535, not -1.
    QTest::newRow("low half signed") << qint32(0x0000FFFF) << qint16(-1) << qint16(0);
    QTest::newRow("high half signed") << qint32(0x80000001) << qint16(1) << qint16(-32768);
    QTest::newRow("all ones") << qint32(-1) << qint16(-1) << qint16(-1);
    // -60876 is 0xFFFF1234: the high half is -1 and the low half 4660, and -65536 + 4660 gives the
    // value back.
    QTest::newRow("negative with low bits") << qint32(-60876) << qint16(0x1234) << qint16(-1);
}

void MessageHookTest::wordHelpers()
{
    QFETCH(qint32, value);
    QFETCH(qint16, low);
    QFETCH(qint16, high);

    QCOMPARE(LoWord(value), low);
    QCOMPARE(HiWord(value), high);
    QCOMPARE(MakeLong(low, high), value);
}

QTEST_MAIN(MessageHookTest)
#include "MessageHookTest.moc"
