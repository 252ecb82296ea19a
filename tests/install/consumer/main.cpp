/*
 * Builds a small program against the installed library headers and tells by its exit status
 * whether the library works. Each failed check prints its text and raises a shared counter, so one
 * run can show several failures, and main turns the counter into 0 or 1. A control that cannot be
 * made ends the run at once, since later steps need it.
 */
#include <spanbar/Factory.h>
#include <spanbar/ScrollLong.h>
#include <spanbar/Version.h>

#include <QApplication>
#include <QScrollBar>
#include <cstdio>
#include <limits>

namespace {

int failures = 0;

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}

}  // namespace

// Places a horizontal long scroll bar by its registered name, as a host
// does, and moves it one step at the top of the 32-bit range.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget host;
    QString error;
    SpanBar::ScrollLong *bar = SpanBar::CreateControl(QStringLiteral("SpanBars.HScrollLong"), &host, &error);
    if (!bar) {
        std::fprintf(stderr, "FAIL: no control: %s\n", qPrintable(error));
        return 1;
    }
    check(bar->RegisteredName() == QLatin1String("SpanBars.HScrollLong"), "registered name");
    check(SpanBar::Version().Major == 1, "library major version");
    check(!SpanBar::CreateControl(QStringLiteral("SpanBars.NoSuchControl"), &host, &error)
              && !error.isEmpty(),
          "an unknown name gives no control and a reason");

    int changes = 0;
    // Connected before the range and value are set, so the final count of 1 leaves no room for a
    // Change from those calls.
    QObject::connect(bar, &SpanBar::ScrollLong::Change, [&] { ++changes; });
    bar->SetMin(-1000);
    bar->SetMax(std::numeric_limits<qint32>::max());
    // 2147483646 leaves room for exactly one step to 2147483647.
    bar->SetValue(std::numeric_limits<qint32>::max() - 1);
    host.show();
    QApplication::processEvents();
    check(bar->hWnd() != nullptr, "a shown control has its system scroll bar");
    // A failed check does not stop the run, so the pointer is tested again before use.
    if (bar->hWnd()) {
        bar->hWnd()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QApplication::processEvents();
    }
    check(bar->Value() == std::numeric_limits<qint32>::max(), "one step up reaches the maximum");
    check(changes == 1, "one step raises one Change");

    if (failures == 0)
        std::printf("SpanBars.HScrollLong works from the installed library\n");
    return failures == 0 ? 0 : 1;
}
