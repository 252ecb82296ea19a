/*
 * Turns pixels, wheel turns, drags and typed text into the frequency range on show, and
 * frequencies and steps back into pixels. The functions hold no state: each takes a view and
 * returns a new one or a figure. Changed views go through clamped(), except a pan, which holds its
 * own start inside the band. Typed ranges are parsed and then checked, so a bad entry comes back
 * as an error text instead of being moved to fit.
 */
#include "analyzer/FrequencyView.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Absorbs floating-point rounding in comparisons. It is applied to MHz and to step numbers alike,
// being tiny against either.
constexpr double Tolerance = 1e-9;
// One notch of the wheel zooms in by this factor.
constexpr double NotchFactor = 0.8;

std::optional<double> parseMHz(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    // The C locale comes first, so a decimal point works whatever the user's locale. Only a text
    // it refuses is tried in the user's own notation, such as a decimal comma.
    double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale().toDouble(trimmed, &ok);
    // The parser accepts words such as "inf" and "nan", which no range can use.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString bandText()
{
    return QStringLiteral("%1-%2 MHz")
        .arg(Zoom::mhzText(FrequencyView::BandStartMHz), Zoom::mhzText(FrequencyView::BandStopMHz));
}

Zoom::TypedRange validated(double start, double stop)
{
    // The tolerance matters for ends computed from a centre and span, which may land a rounding
    // error past the band's edge. clamped() then pulls such an end back inside.
    if (start < FrequencyView::BandStartMHz - Tolerance || stop > FrequencyView::BandStopMHz + Tolerance)
        return {std::nullopt, QStringLiteral("The range must lie within %1.").arg(bandText())};
    if (stop - start < FrequencyView::MinSpanMHz - Tolerance)
        return {std::nullopt, QStringLiteral("The span must be at least %1 MHz.")
                                  .arg(Zoom::mhzText(FrequencyView::MinSpanMHz))};
    return {FrequencyView::clamped(start, stop), {}};
}

}  // namespace

bool FrequencyView::isFullBand() const
{
    return std::abs(startMHz - BandStartMHz) < Tolerance && std::abs(stopMHz - BandStopMHz) < Tolerance;
}

FrequencyView FrequencyView::clamped(double startMHz, double stopMHz)
{
    if (!std::isfinite(startMHz) || !std::isfinite(stopMHz))
        return fullBand();
    if (startMHz > stopMHz)
        std::swap(startMHz, stopMHz);
    // A range that already fits is returned untouched, since rebuilding it from its middle could
    // change the last bits and upset the exact operator==.
    if (stopMHz - startMHz >= MinSpanMHz && startMHz >= BandStartMHz && stopMHz <= BandStopMHz)
        return {startMHz, stopMHz};
    // Widen or narrow about the middle first, then slide. The span is at most the band's, so a
    // place for the start is left, and a range wholly outside ends up against the nearer edge.
    double span = std::clamp(stopMHz - startMHz, MinSpanMHz, BandSpanMHz);
    double start = (startMHz + stopMHz) / 2 - span / 2;
    start = std::clamp(start, BandStartMHz, BandStopMHz - span);
    return {start, start + span};
}

double Zoom::mhzAtPixel(const FrequencyView &view, double width, double x)
{
    // A plot without width yet gives the left edge instead of dividing by zero. Pixels outside the
    // plot extrapolate past the view.
    return width > 0 ? view.startMHz + x / width * view.spanMHz() : view.startMHz;
}

double Zoom::pixelOfMHz(const FrequencyView &view, double width, double mhz)
{
    // The result is not held to the plot: frequencies outside the view give pixels below 0 or
    // beyond the width. The span must not be zero.
    return (mhz - view.startMHz) / view.spanMHz() * width;
}

double Zoom::stepMHz(int step)
{
    return (Band::FirstTenths + Band::StepTenths * step) / 10.0;
}

double Zoom::pixelOfStep(const FrequencyView &view, double width, int step)
{
    return pixelOfMHz(view, width, stepMHz(step));
}

int Zoom::stepAtPixel(const FrequencyView &view, double width, double x)
{
    const double mhz = mhzAtPixel(view, width, x);
    const double step = (mhz - FrequencyView::BandStartMHz) * 10.0 / Band::StepTenths;
    // Held to the band, not to the view, so a pointer dragged beyond the plot can give a step that
    // is not shown.
    return std::clamp(int(std::lround(step)), 0, Band::StepCount - 1);
}

int Zoom::firstShownStep(const FrequencyView &view)
{
    const double step = (view.startMHz - FrequencyView::BandStartMHz) * 10.0 / Band::StepTenths;
    // Rounds up to the first step whose own frequency lies in the view. Without the tolerance, a
    // view starting on step 7 but computed as 7.0000000000001 would begin at step 8.
    return std::clamp(int(std::ceil(step - Tolerance)), 0, Band::StepCount - 1);
}

int Zoom::lastShownStep(const FrequencyView &view)
{
    const double step = (view.stopMHz - FrequencyView::BandStartMHz) * 10.0 / Band::StepTenths;
    return std::clamp(int(std::floor(step + Tolerance)), 0, Band::StepCount - 1);
}

bool Zoom::stepShown(const FrequencyView &view, int step)
{
    return step >= firstShownStep(view) && step <= lastShownStep(view);
}

FrequencyView Zoom::zoomedAbout(const FrequencyView &view, double anchorMHz, double factor)
{
    // Written as a negation so that NaN is refused together with zero and negative factors.
    if (!(factor > 0) || !std::isfinite(factor))
        return view;
    // The span is limited before the start is worked out, so the anchor keeps its place even when
    // the zoom stops short at a limit.
    const double span =
        std::clamp(view.spanMHz() * factor, FrequencyView::MinSpanMHz, FrequencyView::BandSpanMHz);
    // For example, 910-920 MHz about 912 with factor 0.5: the anchor lies 0.2 of the way across,
    // the new span is 5, and the view becomes 911-916.
    const double fraction = (anchorMHz - view.startMHz) / view.spanMHz();
    const double start = anchorMHz - fraction * span;
    return FrequencyView::clamped(start, start + span);
}

FrequencyView Zoom::wheelZoomed(const FrequencyView &view, double width, double x, int angleDelta)
{
    // One notch in gives 0.8 and one out 1.25, which cancel. Finer wheels that send part of a
    // notch get the matching root, 60 giving about 0.894.
    const double factor = std::pow(NotchFactor, angleDelta / 120.0);
    return zoomedAbout(view, mhzAtPixel(view, width, x), factor);
}

FrequencyView Zoom::panned(const FrequencyView &view, double width, double dx)
{
    if (width <= 0)
        return view;
    // Content moving right means lower frequencies come in: 100 pixels to the right on a
    // 1000-pixel plot of 20 MHz lowers the start by 2 MHz. At the band's edge the view stops
    // without narrowing.
    const double shift = -dx / width * view.spanMHz();
    const double start = std::clamp(view.startMHz + shift, FrequencyView::BandStartMHz,
                                    FrequencyView::BandStopMHz - view.spanMHz());
    return {start, start + view.spanMHz()};
}

FrequencyView Zoom::pickedRange(const FrequencyView &view, double width, double x0, double x1)
{
    // The pixels may come in either order, as clamped() sorts them. Two equal pixels give the
    // narrowest view about that point.
    return FrequencyView::clamped(mhzAtPixel(view, width, x0), mhzAtPixel(view, width, x1));
}

Zoom::TypedRange Zoom::parseStartStop(const QString &start, const QString &stop)
{
    const auto low = parseMHz(start), high = parseMHz(stop);
    if (!low || !high)
        return {std::nullopt, QStringLiteral("Start and stop must be frequencies in MHz, such as 902.2.")};
    // Checked before validated(), which would call a reversed range too narrow.
    if (*low >= *high)
        return {std::nullopt, QStringLiteral("The start must lie below the stop.")};
    return validated(*low, *high);
}

Zoom::TypedRange Zoom::parseCentreSpan(const QString &centre, const QString &span)
{
    const auto middle = parseMHz(centre), width = parseMHz(span);
    if (!middle || !width)
        return {std::nullopt, QStringLiteral("Centre and span must be frequencies in MHz, such as 915.0.")};
    if (*width <= 0)
        return {std::nullopt, QStringLiteral("The span must be above 0 MHz.")};
    // A centre too near the band's edge for its span is refused, not shifted: 915 with a span of 4
    // is checked as 913-917.
    return validated(*middle - *width / 2, *middle + *width / 2);
}

QString Zoom::mhzText(double mhz)
{
    return QString::number(mhz, 'f', 1);
}

QString Zoom::entryText(double mhz)
{
    QString text = QString::number(std::round(mhz * 1000.0) / 1000.0, 'f', 3);
    // Drops trailing zeros but keeps one decimal: "915.000" ends as "915.0" and "905.050" as
    // "905.05".
    while (text.endsWith(QLatin1Char('0')) && text.indexOf(QLatin1Char('.')) < text.size() - 2)
        text.chop(1);
    return text;
}
