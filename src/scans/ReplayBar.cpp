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
    if (m_bar)
        m_bar->SetValue(m_value);
    publish();
}

void ReplayBar::publish()
{
    m_scan.setReplayPosition(m_value, m_maximum);
}
