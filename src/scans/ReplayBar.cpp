#include "ReplayBar.h"

#include "model/ScanStatus.h"

#include <spanbar/ScrollLong.h>

#include <algorithm>

namespace {
constexpr int32_t FirstPass = 1;
constexpr int32_t PageOfPasses = 10;
}  // namespace

ReplayBar::ReplayBar(SpanBar::ScrollLong *bar, ScanStatus &scan, QObject *parent)
    : QObject(parent), m_bar(bar), m_scan(scan)
{
    if (m_bar) {
        m_bar->SetMin(FirstPass);
        m_bar->SetMax(FirstPass);
        m_bar->SetValue(FirstPass);
        m_bar->SetLargeChange(PageOfPasses);
        m_bar->SetSmallChange(1);
        connect(m_bar, &SpanBar::ScrollLong::Change, this, [this] {
            m_value = m_bar->Value();
            publish();
            emit movedByUser();
        });
        connect(m_bar, &SpanBar::ScrollLong::ThumbHeldChanged, this, &ReplayBar::onThumbHeldChanged);
    }
    publish();
}

void ReplayBar::setMaximum(int32_t maximum)
{
    m_maximum = std::max(maximum, FirstPass);
    m_value = std::min(m_value, m_maximum);
    if (m_bar)
        m_bar->SetMax(m_maximum);
    publish();
}

void ReplayBar::setValue(int32_t value)
{
    m_value = std::clamp(value, FirstPass, m_maximum);
    if (m_bar && !m_bar->ThumbHeld())
        m_bar->SetValue(m_value);
    publish();
}

// A drag has raised its Change by now, which took the thumb's pass; a
// thumb let go unmoved, or a drag cancelled, goes back to the pass shown.
void ReplayBar::onThumbHeldChanged(bool held)
{
    if (!held && m_bar->Value() != m_value)
        m_bar->SetValue(m_value);
}

void ReplayBar::publish()
{
    m_scan.setReplayPosition(m_value, m_maximum);
}
