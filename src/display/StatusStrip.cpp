#include "StatusStrip.h"

#include "PlotSurface.h"
#include "platform/AutoSizeLabel.h"
#include "platform/Twips.h"

namespace {
// The long scroll bar's designed height, while no bar is placed yet.
constexpr int ScrollBarDesignHeight = 270;
constexpr int StripMargin = 60;
}  // namespace

StatusStrip::StatusStrip(const TwipsLayout &twips, const StatusStripControls &controls, QObject *parent)
    : QObject(parent), m_twips(twips),
      m_controls(controls), m_labels{controls.lblCurrentTime, controls.lblStatus, controls.lblCount,
                                     controls.lblElapsed, controls.lblDisplayTime}
{
    for (int i = 0; i < static_cast<int>(m_labels.size()); ++i)
        connect(m_labels[i], &AutoSizeLabel::textChanged, this, [this, i] { labelTextChanged(i); });
}

void StatusStrip::labelTextChanged(int label)
{
    const int width = TwipsLayout::rect(m_labels[label]).width;
    if (width != m_rememberedWidths[label])
        LayoutStatusStrip();
    m_rememberedWidths[label] = width;
}

void StatusStrip::LayoutStatusStrip()
{
    const StatusStripControls &c = m_controls;
    const int onePixelX = m_twips.twipsX(1);
    const int onePixelY = m_twips.twipsY(1);
    const TwipsRect plot = TwipsLayout::rect(c.frDisplay);

    const TwipsRect strip{plot.left, plot.bottom() - onePixelY, plot.width,
                          TwipsLayout::rect(c.lblCurrentTime).height + StripMargin};
    m_twips.place(c.frTextDisplay, strip);

    const int scrollHeight = c.scrollTime ? TwipsLayout::rect(c.scrollTime).height : ScrollBarDesignHeight;
    m_twips.place(c.scrollBarBorder,
                  {plot.left, strip.bottom() - onePixelY, plot.width, scrollHeight + 3 * onePixelY});
    if (c.scrollTime)
        m_twips.place(c.scrollTime,
                      {strip.left + onePixelX, strip.bottom(), strip.width - 2 * onePixelX, scrollHeight});

    const QFont font = c.window->font();
    const int fourSpaces = m_twips.textWidth(font, QStringLiteral("    "));
    const int threeSpaces = m_twips.textWidth(font, QStringLiteral("   "));
    m_twips.move(c.lblCurrentTime, StripMargin, 1);
    const int top = TwipsLayout::rect(c.lblCurrentTime).top;
    m_twips.move(c.lblStatus, TwipsLayout::rect(c.lblCurrentTime).right() + fourSpaces, top);
    m_twips.move(c.lblCount, TwipsLayout::rect(c.lblStatus).right() + fourSpaces, top);
    m_twips.move(c.lblElapsed, TwipsLayout::rect(c.lblCount).right() + threeSpaces, top);
    const TwipsRect shownPassTime = TwipsLayout::rect(c.lblDisplayTime);
    m_twips.move(c.lblDisplayTime, strip.width - shownPassTime.width - StripMargin, shownPassTime.top);
}
