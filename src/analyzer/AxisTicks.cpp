/*
 * Chooses the spacing of axis ticks and lays the ticks out in pixels. Frequencies are counted in
 * whole tenths of a MHz and levels in whole dB, so tick values do not drift as they are stepped.
 * On both axes candidate steps are tried from fine to coarse until neighbouring labels keep apart,
 * and the ticks are then built for that step. Frequency labels are measured one by one, while
 * levels need just a common label height.
 */
#include "analyzer/AxisTicks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// 1, 2, 5, 10, 20, 50 ... times `unit`, the n-th of them.
qint64 niceStep(int n, qint64 unit)
{
    // The remainder picks the mantissa and the quotient the decade: n = 4 with unit 10 gives 2 *
    // 10, then one decade more, so 200.
    static constexpr int mantissas[] = {1, 2, 5};
    qint64 step = unit * mantissas[n % 3];
    for (int decade = 0; decade < n / 3; ++decade)
        step *= 10;
    return step;
}

// Frequencies in tenths of a MHz keep the ticks exact; the steps begin at 0.2 MHz.
std::vector<qint64> frequencyStepsTenths()
{
    // 0.2 and 0.5 MHz are followed by 1, 2, 5 ... up to 500 MHz, the fallback when no finer step
    // fits.
    std::vector<qint64> steps{2, 5};
    for (int n = 0; n < 9; ++n)
        steps.push_back(niceStep(n, 10));
    return steps;
}

QString frequencyLabel(qint64 tenths, qint64 stepTenths)
{
    const double mhz = double(tenths) / 10.0;
    // Ticks are multiples of the step, so a step of whole MHz needs no decimal: 9150 reads "915"
    // at step 10 but "915.0" at step 5.
    return QString::number(mhz, 'f', stepTenths % 10 == 0 ? 0 : 1);
}

std::vector<AxisTick> frequencyTicksEvery(const FrequencyView &view, int width, qint64 stepTenths)
{
    std::vector<AxisTick> ticks;
    const double startTenths = view.startMHz * 10.0, stopTenths = view.stopMHz * 10.0;
    // Starts at the first multiple of the step inside the view: from 902.2 MHz at 0.5 MHz, 9022 /
    // 5 = 1804.4 gives k = 1805, or 902.5 MHz. The small tolerance keeps a tick that lies right on
    // an edge despite rounding.
    for (qint64 k = qint64(std::ceil(startTenths / double(stepTenths) - 1e-9));
         double(k * stepTenths) <= stopTenths + 1e-9; ++k) {
        const qint64 tenths = k * stepTenths;
        const double mhz = double(tenths) / 10.0;
        ticks.push_back({Zoom::pixelOfMHz(view, width, mhz), mhz, frequencyLabel(tenths, stepTenths)});
    }
    return ticks;
}

bool labelsKeepApart(const std::vector<AxisTick> &ticks, const LabelWidth &labelWidth, int gap)
{
    for (size_t i = 1; i < ticks.size(); ++i) {
        // Labels are centred on their ticks, so half of each lies between the two: widths 30 and
        // 40 with a gap of 10 need 45 pixels.
        const double needed = (labelWidth(ticks[i - 1].label) + labelWidth(ticks[i].label)) / 2.0 + gap;
        if (ticks[i].position - ticks[i - 1].position < needed)
            return false;
    }
    return true;
}

std::vector<AxisTick> levelTicksEvery(int topDbm, int bottomDbm, int height, int stepDb)
{
    std::vector<AxisTick> ticks;
    const double span = double(topDbm) - bottomDbm;
    // Rounds up to a multiple of the step, also below zero: -103 at step 10 starts at -100.
    const qint64 first = qint64(std::ceil(double(bottomDbm) / stepDb)) * stepDb;
    // Runs from the bottom level upwards while positions count from the top, so the positions come
    // out descending.
    for (qint64 dbm = first; dbm <= topDbm; dbm += stepDb)
        ticks.push_back({double(topDbm - dbm) / span * height, double(dbm), QString::number(dbm)});
    return ticks;
}

}  // namespace

double frequencyTickStep(const FrequencyView &view, int width, const LabelWidth &labelWidth, int gap)
{
    const std::vector<qint64> steps = frequencyStepsTenths();
    if (width <= 0 || view.spanMHz() <= 0)
        return double(steps.back()) / 10.0;
    for (const qint64 stepTenths : steps) {
        // A step wider than the view leaves at most one tick, whose label collides with none.
        if (double(stepTenths) > view.spanMHz() * 10.0
            || labelsKeepApart(frequencyTicksEvery(view, width, stepTenths), labelWidth, gap))
            return double(stepTenths) / 10.0;
    }
    return double(steps.back()) / 10.0;
}

std::vector<AxisTick> frequencyTicks(const FrequencyView &view, int width, const LabelWidth &labelWidth,
                                     int gap, int room)
{
    if (width <= 0 || view.spanMHz() <= 0)
        return {};
    const qint64 stepTenths = std::llround(frequencyTickStep(view, width, labelWidth, gap) * 10.0);
    std::vector<AxisTick> ticks = frequencyTicksEvery(view, width, stepTenths);
    for (AxisTick &tick : ticks) {
        // A label that would reach too far past an end is emptied but its tick stays: 40 pixels
        // wide at position 5, it starts at -15 and needs a room of at least 15.
        const double half = labelWidth(tick.label) / 2.0;
        if (tick.position - half < -room || tick.position + half > width + room)
            tick.label.clear();
    }
    return ticks;
}

int levelTickStep(int topDbm, int bottomDbm, int height, int labelHeight, int gap)
{
    const qint64 span = qint64(topDbm) - bottomDbm;
    qint64 stepDb = 1;
    // With 300 pixels for 100 dB, labels 14 tall and a gap of 4, a step of 5 gives 15 pixels, too
    // few for 18, and 10 gives 30. The loop ends because the step outgrows the span at the latest.
    for (int n = 0; span > 0 && height > 0; ++n) {
        stepDb = niceStep(n, 1);
        // A step wider than the span leaves at most one tick, whose label collides with none.
        if (stepDb > span || double(stepDb) * height / double(span) >= labelHeight + gap)
            break;
    }
    // For a span near the whole int range the step can reach 5000000000, which does not fit an
    // int.
    return int(std::min<qint64>(stepDb, std::numeric_limits<int>::max()));
}

std::vector<AxisTick> levelTicks(int topDbm, int bottomDbm, int height, int labelHeight, int gap)
{
    if (topDbm <= bottomDbm || height <= 0)
        return {};
    return levelTicksEvery(topDbm, bottomDbm, height,
                           levelTickStep(topDbm, bottomDbm, height, labelHeight, gap));
}
