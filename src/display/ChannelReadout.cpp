#include "ChannelReadout.h"

#include "platform/Twips.h"

#include <QPlainTextEdit>

namespace {
constexpr int RightMargin = 60;
}

ChannelReadout::ChannelReadout(const TwipsLayout &twips, const ReadoutControls &controls, QObject *parent)
    : QObject(parent), m_twips(twips), m_controls(controls)
{}

void ChannelReadout::park(int plotWidth)
{
    const TwipsRect box = TwipsLayout::rect(m_controls.box);
    m_twips.move(m_controls.box, plotWidth - box.width - RightMargin, box.top);
}
