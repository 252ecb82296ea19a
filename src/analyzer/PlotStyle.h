#pragma once

#include "model/PlotColors.h"

#include <QColor>

// The colours of the analyzer's plot. The traces' colours come from the colour scheme; the
// grid and the text are worked out from the background so that they show on any of them.
// The reference trace's: none of the scheme's, a purple that reads on light and dark grounds.
inline const QColor ReferenceColour{160, 60, 220};
// The limit mask and the alarms it raised: an orange apart from every trace's colour.
inline const QColor AlarmColour{230, 110, 0};

struct AnalyzerColours {
    QColor background = Qt::white;
    QColor last = Qt::black, peak = Qt::red, average = Qt::blue, min = Qt::black;
    QColor reference = ReferenceColour;
    bool operator==(const AnalyzerColours &) const = default;
};

// The colour scheme's four colours; the min hold is drawn dashed in the last trace's colour.
AnalyzerColours analyzerColours(const PlotColors &colors);

// WCAG's relative luminance (0 black, 1 white) and contrast ratio (1 to 21).
double relativeLuminance(const QColor &colour);
double contrastRatio(const QColor &a, const QColor &b);

// Grid lines: the background moved towards white or black, just far enough to stand out
// (a contrast ratio of at least GridContrast) while staying quieter than the traces.
constexpr double GridContrast = 1.6;
QColor gridColour(const QColor &background);
// Black or white, whichever reads better on the background.
QColor textColour(const QColor &background);
