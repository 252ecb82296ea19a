#pragma once

#include <QObject>
#include <cstdint>

class ScanStatus;
namespace SpanBar {
class ScrollLong;
}

// The replay bar under the plot: its positions are the passes of the open
// recording, its value the pass shown. Setting it from here raises nothing;
// a move by the user is announced. While the user holds the thumb, the
// value set here is the pass shown but the thumb stays under the user's
// hand; let go unmoved, it goes to that pass.
class ReplayBar : public QObject {
    Q_OBJECT
public:
    // The bar may be absent (the library made none); the positions are
    // then kept here alone.
    ReplayBar(SpanBar::ScrollLong *bar, ScanStatus &scan, QObject *parent = nullptr);

    int32_t value() const { return m_value; }
    int32_t maximum() const { return m_maximum; }
    bool atNewest() const { return m_value >= m_maximum; }
    void setMaximum(int32_t maximum);
    void setValue(int32_t value);

signals:
    void movedByUser();

private:
    void publish();
    void onThumbHeldChanged(bool held);

    SpanBar::ScrollLong *m_bar;
    ScanStatus &m_scan;
    int32_t m_value = 1;
    int32_t m_maximum = 1;
};
