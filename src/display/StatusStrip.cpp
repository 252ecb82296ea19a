/*
 * Keeps five labels in step with StatusCaptions and places them, the strip and the replay bar
 * against the plot's rectangle. The constructor copies each line's text, colour and note into its
 * label, then follows the captions' change signals. A new text comes back through the label's own
 * textChanged to labelTextChanged, which lays the strip out again when the width differs.
 * layoutStatusStrip works from the widgets' current sizes, so a move or resize of the plot needs a
 * call from outside. Lengths are in twips.
 */
#include "StatusStrip.h"

#include "model/StatusCaptions.h"
#include "platform/AutoSizeLabel.h"
#include "platform/Twips.h"

#include <optional>

namespace {

// Blue tells of the live scan, red of a recorded pass.
void paintLabel(AutoSizeLabel *label, StatusCaptions::Tone tone)
{
    // The palette is copied, changed in one role and set back, so the label's other colours stay.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     tone == StatusCaptions::Tone::Live ? QColor(Qt::blue) : QColor(Qt::red));
    label->setPalette(palette);
}

// The long scroll bar's designed height, while no bar is placed yet.
constexpr int ScrollBarDesignHeight = 270;
// Used three times: left of the clock, right of the shown pass's time, and as the strip's height
// beyond the clock's.
constexpr int StripMargin = 60;
}  // namespace

StatusStrip::StatusStrip(const TwipsLayout &twips, const QWidget *plot, const StatusCaptions &captions,
                         const StatusStripControls &controls, QObject *parent)
    : QObject(parent), m_twips(twips), m_plot(plot),
      m_controls(controls), m_labels{controls.clock, controls.status, controls.passCount, controls.elapsed,
                                     controls.shownPassTime}
{
    // The index doubles as a StatusCaptions::Line, so m_labels must keep the order of that enum.
    // Each text goes in before its connection is made, so the constructor itself lays nothing out.
    for (int i = 0; i < static_cast<int>(m_labels.size()); ++i) {
        AutoSizeLabel *label = m_labels[static_cast<size_t>(i)];
        const auto line = static_cast<StatusCaptions::Line>(i);
        label->setText(captions.text(line));
        paintLabel(label, captions.tone(line));
        label->setNote(captions.note(line));
        connect(label, &AutoSizeLabel::textChanged, this, [this, i] { labelTextChanged(i); });
    }
    connect(&captions, &StatusCaptions::textChanged, this,
            [this](StatusCaptions::Line line, const QString &text) {
                m_labels[static_cast<size_t>(line)]->setText(text);
            });
    connect(&captions, &StatusCaptions::noteChanged, this,
            [this](StatusCaptions::Line line, const QString &note) {
                m_labels[static_cast<size_t>(line)]->setNote(note);
            });
    connect(&captions, &StatusCaptions::toneChanged, this,
            [this](StatusCaptions::Line line, StatusCaptions::Tone tone) {
                paintLabel(m_labels[static_cast<size_t>(line)], tone);
            });
}

void StatusStrip::labelTextChanged(int label)
{
    const int width = m_labels[label]->naturalWidth();
    // Clock and elapsed time change often, mostly at the same width; only a new width moves the
    // neighbours. The remembered widths start at 0, so a label's first change to a visible text
    // lays the strip out.
    if (width != m_rememberedWidths[label])
        layoutStatusStrip();
    m_rememberedWidths[label] = width;
}

void StatusStrip::layoutStatusStrip()
{
    const StatusStripControls &c = m_controls;
    const int onePixelX = m_twips.twipsX(1);
    const int onePixelY = m_twips.twipsY(1);
    const TwipsRect plot = TwipsLayout::rect(m_plot);

    // One pixel up, so that the strip's top edge lies over the plot's bottom edge instead of
    // doubling it.
    const TwipsRect strip{plot.left, plot.bottom() - onePixelY, plot.width,
                          TwipsLayout::rect(c.clock).height + StripMargin};
    m_twips.place(c.strip, strip);

    const int scrollHeight = c.replayBar ? TwipsLayout::rect(c.replayBar).height : ScrollBarDesignHeight;
    // The frame starts one pixel above the strip's bottom, and the bar at that bottom, so three
    // extra pixels leave one above the bar and two below.
    m_twips.place(c.replayBarFrame,
                  {plot.left, strip.bottom() - onePixelY, plot.width, scrollHeight + 3 * onePixelY});
    if (c.replayBar)
        m_twips.place(c.replayBar,
                      {strip.left + onePixelX, strip.bottom(), strip.width - 2 * onePixelX, scrollHeight});

    const QFont font = c.strip->font();
    const int fourSpaces = m_twips.textWidth(font, QStringLiteral("    "));
    const int threeSpaces = m_twips.textWidth(font, QStringLiteral("   "));
    const TwipsRect shownPassTime = TwipsLayout::rect(c.shownPassTime);
    // Counted from the strip's own left edge, unlike the strip's position, which includes
    // plot.left.
    const int passTimeLeft = strip.width - shownPassTime.width - StripMargin;
    m_twips.move(c.shownPassTime, passTimeLeft, shownPassTime.top);

    // Packed from the left, each text and the gap after it.
    struct Packed {
        AutoSizeLabel *label;
        int gap;
        Qt::TextElideMode elideMode;
        int room;
    };
    std::array<Packed, 4> row{{{c.clock, fourSpaces, Qt::ElideLeft, 0},
                               {c.status, fourSpaces, Qt::ElideRight, 0},
                               {c.passCount, threeSpaces, Qt::ElideRight, 0},
                               {c.elapsed, threeSpaces, Qt::ElideRight, 0}}};
    // How far the row overruns its end, which lies three spaces before the shown pass's time;
    // negative means room to spare. With that time at 5000 and three spaces of 100, it starts at
    // 60 - 4900 = -4840, and widths and gaps of 5560 bring it to 720. The last text's gap is left
    // out, since the three spaces already stand for it.
    int over = StripMargin - (passTimeLeft - threeSpaces);
    for (Packed &packed : row) {
        packed.room = packed.label->naturalWidth();
        over += packed.room + (&packed == &row.back() ? 0 : packed.gap);
    }
    // Where the row would run into the time of the shown pass (a large
    // font, a long replay), the clock makes room first, then the status:
    // each is shortened, or gives way whole once less than half of it
    // would show. The pass count and the elapsed time keep their place.
    for (const size_t yielding : {0, 1}) {
        Packed &packed = row[yielding];
        if (over <= 0)
            break;
        const int natural = packed.room;
        // With a clock of 2000 and 720 over, 1280 remains, more than half, and the clock is
        // shortened. With 1200 over only 800 would remain, so the clock goes whole with its gap,
        // and the status is touched only if that was not enough.
        packed.room = natural - over;
        if (2 * packed.room >= natural)
            break;
        packed.room = 0;
        over -= natural + packed.gap;
        packed.gap = 0;
    }

    m_twips.move(c.clock, StripMargin, 1);
    // Read back after the move, so the other texts share the top the clock really got.
    const int top = TwipsLayout::rect(c.clock).top;
    int left = StripMargin;
    for (const Packed &packed : row) {
        const bool shortened = packed.room < packed.label->naturalWidth();
        packed.label->setRoom(shortened ? std::optional<int>(packed.room) : std::nullopt, packed.elideMode);
        m_twips.move(packed.label, left, top);
        // The width is read after setRoom, so a shortened text draws the next one closer.
        left += TwipsLayout::rect(packed.label).width + packed.gap;
    }
}
