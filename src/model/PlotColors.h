#pragma once

#include <QBrush>
#include <QColor>

// The four colours of the plot and a solid brush of each. The colour scheme
// makes the brushes afresh whenever it applies a view's colours, and lets go
// of them when the window closes.
struct PlotColors {
    QColor BackgroundColor;
    QColor LastColor;
    QColor PeakColor;
    QColor AverageColor;

    QBrush BackgroundBrush;
    QBrush LastBrush;
    QBrush PeakBrush;
    QBrush AverageBrush;

    // Replaces the four brushes by new ones of the current colours.
    void makeBrushes()
    {
        BackgroundBrush = QBrush(BackgroundColor);
        LastBrush = QBrush(LastColor);
        PeakBrush = QBrush(PeakColor);
        AverageBrush = QBrush(AverageColor);
    }

    void releaseBrushes() { BackgroundBrush = LastBrush = PeakBrush = AverageBrush = QBrush(); }
};
