#pragma once

#include <QColor>

// The four colours of the plot, as the colour scheme applies them for the
// view on show.
struct PlotColors {
    QColor BackgroundColor;
    QColor LastColor;
    QColor PeakColor;
    QColor AverageColor;
};
