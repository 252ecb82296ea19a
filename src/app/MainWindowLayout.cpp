/*
 * Lays out the main window at a fixed pixel width, measuring in twips. Placement runs as a chain:
 * the plot is sized from the window width, the status strip lays itself out around the plot, and
 * the controls below take their places from widgets already placed. Positions are read back from
 * the widgets, so a statement moved ahead of one it depends on would use stale geometry. The
 * window's final height comes last, from the lowest row.
 */
#include "MainWindowLayout.h"

#include "MainForm.h"
#include "display/PlotCanvas.h"
#include "display/StatusStrip.h"
#include "platform/AutoSizeLabel.h"
#include "platform/LineShape.h"
#include "platform/Twips.h"
#include "platform/UpDown.h"

#include <spanbar/ScrollLong.h>

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <utility>

namespace {

// Fixed in pixels, so its size in twips depends on the screen: at 15 twips per pixel it is 12000,
// at 12 only 9600. The gaps below are plain twips and do not shrink with it, which is why the
// crowded rows need a fallback.
constexpr int WindowWidthPixels = 800;

// Keeps no geometry of its own: rectangles are read from the widget at the moment of the call. It
// holds the scale by reference, so it must not outlive it.
class Placer {
public:
    explicit Placer(const TwipsLayout &twips) : m_twips(twips) {}

    TwipsRect r(const QWidget *widget) const { return TwipsLayout::rect(widget); }
    int px() const { return m_twips.twipsX(1); }
    int py() const { return m_twips.twipsY(1); }

    void at(QWidget *widget, int left, int top) const { m_twips.move(widget, left, top); }
    // This and the next three change one value and read the other back from the widget, so
    // whatever was set before is kept.
    void left(QWidget *widget, int value) const { at(widget, value, r(widget).top); }
    void top(QWidget *widget, int value) const { at(widget, r(widget).left, value); }
    void width(QWidget *widget, int value) const { m_twips.resize(widget, value, r(widget).height); }
    void height(QWidget *widget, int value) const { m_twips.resize(widget, r(widget).width, value); }

private:
    const TwipsLayout &m_twips;
};

}  // namespace

void layoutMainWindow(MainForm &f, StatusStrip &statusStrip, const TwipsLayout &twips)
{
    // May be null; the only use below tests for that.
    const QWidget *replayBar = f.replayBar;
    const Placer p(twips);
    const auto R = [&](const QWidget *w) { return p.r(w); };

    const int innerWidth = twips.twipsX(WindowWidthPixels);
    // Only the width is settled here; the present height stands until the rows are placed.
    twips.resize(f.window, innerWidth, R(f.window).height);

    p.at(f.plot, R(f.radioModelLabel).width + 60, R(f.groupBoxes.firstGroup).height + 120);
    // Needs the left edge just set. The right edge always comes out 180 twips inside the window,
    // 11820 of 12000.
    p.width(f.plot, innerWidth - R(f.plot).left - 180);
    // A copy, which would not follow a later move of the plot; hence taken only after both
    // position and width are set.
    const TwipsRect plot = R(f.plot);

    // Worked out from the plot's size without its left or top, so it holds only for a widget whose
    // parent is the plot. The banner and the legend below are placed the same way.
    p.at(f.readout.box, plot.width - R(f.readout.box).width - 60, 60);

    // The strip, its frame and the replay bar follow the plot as the strip's
    // own layout puts them.
    statusStrip.layoutStatusStrip();
    const TwipsRect strip = R(f.statusStrip.strip);

    // Only the x values change; the marker keeps its heights.
    f.readout.levelMarker->setPoints(plot.left - 90, f.readout.levelMarker->y1(), plot.left,
                                     f.readout.levelMarker->y2());

    const TwipsRect border = R(f.statusStrip.replayBarFrame);

    // A third of the spare height goes above the banner, two thirds below.
    p.at(f.bannerBox, (plot.width - R(f.bannerBox).width) / 2, (plot.height - R(f.bannerBox).height) / 3);
    p.left(f.statusStrip.passCount, plot.left);
    p.at(f.legend.panel, plot.width / 2 - R(f.legend.caption).width / 2, 60);

    // Without a replay bar the attenuation box moves up to the strip's lower edge.
    const int scrollTop = replayBar ? R(replayBar).top : strip.bottom();
    // Centred on the plot's bottom edge: a box 300 twips high starts 150 above it.
    p.at(f.lowerLevelText, plot.left - R(f.lowerLevelText).width - 60,
         plot.bottom() - R(f.lowerLevelText).height / 2);
    p.at(f.lowerLevelSpin, R(f.lowerLevelText).left + p.px(), R(f.lowerLevelText).top + p.py());
    // At 15 twips per pixel, 30 twips are two pixels; with the one-pixel offset above, the spin
    // stays a pixel inside the box at top and bottom.
    p.height(f.lowerLevelSpin, R(f.lowerLevelText).height - 30);
    p.at(f.upperLevelText, plot.left - R(f.upperLevelText).width - 60,
         plot.top - R(f.lowerLevelText).height / 2);
    p.at(f.upperLevelSpin, R(f.upperLevelText).left + p.px(), R(f.upperLevelText).top + p.py());
    p.height(f.upperLevelSpin, R(f.upperLevelText).height - 30);
    p.at(f.attenuationText, plot.left - R(f.attenuationText).width - 60, scrollTop);
    p.at(f.attenuationSpin, R(f.attenuationText).left + p.px(), R(f.attenuationText).top + p.py());
    p.height(f.attenuationSpin, R(f.attenuationText).height - 30);
    p.at(f.attenuationLabel, R(f.attenuationSpin).left, R(f.attenuationText).bottom());

    p.at(f.lowerFrequencyText, plot.left, border.bottom() + 120);
    p.at(f.lowerFrequencySpin, R(f.lowerFrequencyText).right() - R(f.lowerFrequencySpin).width - p.px(),
         R(f.lowerFrequencyText).top + p.py());
    p.height(f.lowerFrequencySpin, R(f.lowerFrequencyText).height - 30);
    p.at(f.upperFrequencyText, plot.right() - R(f.upperFrequencyText).width, R(f.lowerFrequencyText).top);
    p.at(f.upperFrequencySpin, R(f.upperFrequencyText).left + p.px(), R(f.upperFrequencyText).top + p.py());
    p.height(f.upperFrequencySpin, R(f.upperFrequencyText).height - 30);

    const int buttonTop = border.bottom() + 120 - p.py();
    p.at(f.connectionButtons.start, plot.left + R(f.lowerFrequencyText).width + 120, buttonTop);
    p.at(f.terminal.setupButton, R(f.connectionButtons.start).right() + 60, R(f.connectionButtons.start).top);
    // The row runs leftwards from the upper frequency limit. On a screen
    // whose 800 pixels hold fewer twips (a large font) the designed widths
    // would run into "Setup": the buttons then take their captions' widths
    // and stand a pixel apart.
    const QList<QPushButton *> row{f.resetAveragesButton, f.resetPeaksButton,  f.goToEndButton,
                                   f.scanButtons.stop,    f.scanButtons.pause, f.scanButtons.scan};
    // Each button's left edge sets the right edge of the next, so the list order is the order from
    // right to left.
    const auto placeRow = [&](int gap) {
        int right = R(f.upperFrequencySpin).left - 60;
        for (QPushButton *button : row) {
            p.at(button, right - R(button).width, buttonTop);
            right = R(button).left - gap;
        }
    };
    placeRow(60);
    // Widths never grow here, as the smaller of the two is taken; the size hint is in pixels and
    // must be converted first.
    if (R(f.scanButtons.scan).left < R(f.terminal.setupButton).right() + 60) {
        for (QPushButton *button : row)
            p.width(button, std::min(R(button).width, twips.twipsX(button->sizeHint().width())));
        placeRow(p.px());
    }

    p.at(f.radioModelText, plot.left, R(f.connectionButtons.start).bottom() + 120);
    p.at(f.radioModelLabel, plot.left - R(f.radioModelLabel).width - 60, R(f.radioModelText).top);
    p.at(f.serialNumberLabel, R(f.radioModelText).right() + 60, R(f.radioModelLabel).top);
    p.at(f.serialNumberText, R(f.serialNumberLabel).right() + 60, R(f.radioModelText).top);
    p.at(f.radioMessageText, plot.left, R(f.radioModelText).bottom() + 60);
    p.at(f.radioMessageLabel, plot.left - R(f.radioMessageLabel).width - 60, R(f.radioMessageText).top);
    p.at(f.scanButtons.exitMode, R(f.radioMessageText).right() + 120, R(f.radioMessageText).top);

    // The boxes are lined up first and then cleared from right to left, because the peaks box has
    // to avoid the final place of the averages box. With a neighbour at 10000, a width of 1500 and
    // 15 twips per pixel the limit is 8485: a box at 9000 moves there, one at 8000 stays.
    const int optionsTop = R(f.serialNumberText).top;
    p.at(f.showPeaksBox, R(f.resetPeaksButton).left, optionsTop);
    p.at(f.showAveragesBox, R(f.resetAveragesButton).left, optionsTop);
    p.at(f.lineViewBox, R(f.upperFrequencySpin).left, optionsTop);
    // The captions are wider than the buttons the boxes line up with: a box
    // that would run into its right neighbour moves left, clear of it.
    for (const auto &[box, neighbour] :
         {std::pair{f.showAveragesBox, f.lineViewBox}, std::pair{f.showPeaksBox, f.showAveragesBox}})
        p.left(box, std::min(R(box).left, R(neighbour).left - R(box).width - p.px()));
    p.at(f.runForeverBox, R(f.lowerFrequencyText).left, optionsTop);
    p.at(f.foreverFileNameText, R(f.runForeverBox).right(), R(f.runForeverBox).top);
    // The speed pair goes one row lower than the run-forever pair so that
    // neither covers the other.
    p.at(f.speedLabel, R(f.lowerFrequencyText).left, R(f.radioMessageText).top);
    p.at(f.speedBar, R(f.speedLabel).right() + 60, R(f.radioMessageText).top);
    // The port caption follows the Setup button, which stands where the
    // caption's own rule would put it; where the scan buttons leave it no
    // room (a large font), it follows "Exit Mode" a row lower.
    const QWidget *beside = f.terminal.setupButton;
    // Valid only once the button row is final and "Exit Mode" is placed. With Setup ending at 4000
    // and a caption 2000 wide, "Scan" must start at 6180 or later.
    if (R(beside).right() + 120 + R(f.ports.portLabel).width > R(f.scanButtons.scan).left - 60)
        beside = f.scanButtons.exitMode;
    p.at(f.ports.portLabel, R(beside).right() + 120,
         R(beside).top + (R(beside).height - R(f.ports.portLabel).height) / 2);
    // Follows the shifted boxes above, so it must come after that loop.
    p.at(f.spectrumModeBox, R(f.showPeaksBox).left, R(f.radioMessageText).top);
    p.at(f.channelModeBox, R(f.showAveragesBox).left, R(f.spectrumModeBox).top);
    p.at(f.channelNumberText, R(f.channelModeBox).right() + 120, R(f.channelModeBox).top);
    p.at(f.channelNumberSpin, R(f.channelNumberText).right() - R(f.channelNumberSpin).width,
         R(f.channelNumberText).top + p.py());
    p.height(f.channelNumberSpin, R(f.channelNumberText).height - 30);
    p.at(f.exitButton, plot.right() - R(f.exitButton).width, R(f.radioMessageText).top);

    // The hand-driven terminal row sits under everything else.
    const int terminalTop = R(f.exitButton).bottom() + 120;
    p.at(f.terminal.progressBox, plot.left, terminalTop);
    p.at(f.terminal.keyboardBox, R(f.terminal.progressBox).right() + 60, terminalTop);
    // Centred on the progress box: a button 90 twips taller starts 45 higher.
    p.at(f.terminal.clearButton, R(f.terminal.keyboardBox).right() + 60,
         terminalTop - (R(f.terminal.clearButton).height - R(f.terminal.progressBox).height) / 2);
    p.at(f.connectionButtons.connect, R(f.terminal.clearButton).right() + 60, R(f.terminal.clearButton).top);

    // Must stay last, as the height follows from the row just placed.
    twips.resize(f.window, innerWidth, R(f.connectionButtons.connect).bottom() + 120);
}
