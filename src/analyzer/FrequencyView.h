#pragma once

#include "model/Bands.h"

#include <QString>

#include <optional>

// The range of frequencies the analyzer shows, in MHz. Zooming and panning change only this,
// never what the radio scans.
struct FrequencyView {
    static constexpr double BandStartMHz = Band::FirstTenths / 10.0;
    static constexpr double BandStopMHz = Band::LastTenths / 10.0;
    static constexpr double BandSpanMHz = BandStopMHz - BandStartMHz;
    // Five steps: narrower shows no more than the steps themselves.
    static constexpr double MinSpanMHz = 5 * Band::StepTenths / 10.0;

    double startMHz = BandStartMHz;
    double stopMHz = BandStopMHz;

    double spanMHz() const { return stopMHz - startMHz; }
    double centreMHz() const { return (startMHz + stopMHz) / 2; }
    bool isFullBand() const;
    bool operator==(const FrequencyView &) const = default;

    static FrequencyView fullBand() { return {}; }
    // Any two frequencies made a view: in order, at least MinSpanMHz wide (about their middle)
    // and moved inside the band without changing the span.
    static FrequencyView clamped(double startMHz, double stopMHz);
};

// The arithmetic between a view and a plot `width` pixels wide, its left edge at 0: the band's
// first step lies at the left edge of the full band, its last at the right edge.
namespace Zoom {

double mhzAtPixel(const FrequencyView &view, double width, double x);
double pixelOfMHz(const FrequencyView &view, double width, double mhz);
double pixelOfStep(const FrequencyView &view, double width, int step);
// The step nearest the pixel, held to 0-191.
int stepAtPixel(const FrequencyView &view, double width, double x);
double stepMHz(int step);

// The steps the view shows, at least partly: first and last, in band order.
int firstShownStep(const FrequencyView &view);
int lastShownStep(const FrequencyView &view);
bool stepShown(const FrequencyView &view, int step);

// The span times `factor` (below 1 zooms in), `anchorMHz` staying where it was in the view
// unless the band's edge pushes the view back.
FrequencyView zoomedAbout(const FrequencyView &view, double anchorMHz, double factor);
// A mouse wheel turned by `angleDelta` eighths of a degree (120 a notch; positive zooms in)
// with the pointer at pixel x.
FrequencyView wheelZoomed(const FrequencyView &view, double width, double x, int angleDelta);
// The view moved with the pointer: content `dx` pixels to the right.
FrequencyView panned(const FrequencyView &view, double width, double dx);
// The range between two pixels the user dragged along the axis.
FrequencyView pickedRange(const FrequencyView &view, double width, double x0, double x1);

// A range typed by the user; error says what is wrong when there is no view.
struct TypedRange {
    std::optional<FrequencyView> view;
    QString error;
};
TypedRange parseStartStop(const QString &start, const QString &stop);
TypedRange parseCentreSpan(const QString &centre, const QString &span);
// "915.0": a step's frequency.
QString mhzText(double mhz);
// The figure a range entry shows, to the kHz so a view moved by the wheel or a drag reads back
// as it is: "915.0", "905.05", "903.125".
QString entryText(double mhz);

}  // namespace Zoom
