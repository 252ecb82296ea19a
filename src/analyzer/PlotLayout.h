#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QSize>

// Where the parts of the analyzer's plot lie in a widget of a given size, worked out from the
// font so that nothing overlaps at any font size: from the top, the spectrum with the level
// labels at its left; the frequency axis; the strip naming the channel groups; the waterfall
// with its time labels at the left and its colour bar at the right.
struct PlotLayout {
    QRect spectrum, levelLabels;
    QRect frequencyAxis, groupStrip;
    QRect waterfall, timeLabels, colourBar, colourBarLabels;
    int tickLength = 4;
    int padding = 4;
    // Where the frequency labels' tops lie below the spectrum: clear of the lowest level label.
    int frequencyLabelTop = 0;

    // The smallest widget the layout fits.
    static QSize minimumSize(const QFontMetrics &metrics, int timeLabelWidth);
};

// `timeLabelWidth` is the widest time label the waterfall will show.
PlotLayout plotLayout(QSize size, const QFontMetrics &metrics, int timeLabelWidth);

// The spectrum's share of the height the spectrum and the waterfall divide between them.
constexpr double SpectrumShare = 0.58;
