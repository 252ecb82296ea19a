/*
 * Finds the peaks of a trace, steps from one to the next and writes peak rows as CSV. findPeaks
 * reduces the trace to its measured steps, keeps the local maxima and tests each against the noise
 * floor and its prominence. Its result runs from strongest to weakest, so nextPeakStep has to
 * compare distances and cannot rely on the order of steps.
 */
#include "analyzer/PeakTable.h"

#include "analyzer/Measurements.h"

#include "recordings/ReportText.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Stronger means a smaller magnitude; between equal levels the lower step counts as the
// stronger, so a flat top is one peak at its first step.
bool stronger(const std::vector<std::pair<int, uint8_t>> &trace, size_t a, size_t b)
{
    return trace[a].second < trace[b].second || (trace[a].second == trace[b].second && a < b);
}

}  // namespace

std::vector<Peak> findPeaks(const StepLevels &levels, const PeakCriteria &criteria)
{
    std::vector<std::pair<int, uint8_t>> trace;  // step, level of the measured steps
    // Steps without a reading are dropped, so a peak's neighbours below are the nearest measured
    // steps, even across a gap.
    for (int step = 0; step < Band::StepCount; ++step) {
        if (isMeasured(levels[size_t(step)]))
            trace.emplace_back(step, levels[size_t(step)]);
    }
    const std::optional<int> floorDbm = noiseFloorDbm(levels);
    // Past this point the trace has an element for max_element to return, and the floor can be
    // dereferenced.
    if (trace.empty() || criteria.count <= 0 || !floorDbm)
        return {};
    const uint8_t weakest = std::max_element(trace.begin(), trace.end(), [](auto a, auto b) {
                                return a.second < b.second;
                            })->second;

    std::vector<Peak> peaks;
    const size_t n = trace.size();
    for (size_t i = 0; i < n; ++i) {
        if ((i > 0 && stronger(trace, i - 1, i)) || (i + 1 < n && stronger(trace, i + 1, i)))
            continue;
        // The weakest point on each side before a stronger step; nullopt when none comes.
        auto lowestBeforeStronger = [&](int direction) -> std::optional<uint8_t> {
            uint8_t lowest = trace[i].second;
            // The index is signed so that walking left can reach -1 and end the loop.
            for (ptrdiff_t j = ptrdiff_t(i) + direction; j >= 0 && j < ptrdiff_t(n); j += direction) {
                if (stronger(trace, size_t(j), i))
                    return lowest;
                lowest = std::max(lowest, trace[size_t(j)].second);
            }
            return std::nullopt;
        };
        const auto left = lowestBeforeStronger(-1), right = lowestBeforeStronger(+1);
        // The higher of the two valleys, the smaller magnitude, sets the prominence; with a
        // stronger step on one side only, that side's valley does. The strongest peak has none and
        // is measured from the weakest level. For 100, 60, 90, 50, 95 the peak at 60 gets 90 - 60
        // = 30 dB and the one at 50 gets 100 - 50 = 50 dB.
        uint8_t col = weakest;
        if (left && right)
            col = std::min(*left, *right);
        else if (left || right)
            col = left ? *left : *right;
        const int prominence = int(col) - int(trace[i].second);
        // Level 60 over a floor of -107 dBm stands -60 + 107 = 47 dB above it.
        const int aboveFloor = -int(trace[i].second) - *floorDbm;
        if (prominence >= criteria.prominenceDb && aboveFloor >= criteria.aboveFloorDb)
            peaks.push_back({trace[i].first, trace[i].second, prominence});
    }
    // Sorting has to come before the cut to criteria.count, so that the weakest peaks are the ones
    // dropped.
    std::sort(peaks.begin(), peaks.end(), [](const Peak &a, const Peak &b) {
        return a.level < b.level || (a.level == b.level && a.step < b.step);
    });
    if (peaks.size() > size_t(criteria.count))
        peaks.resize(size_t(criteria.count));
    return peaks;
}

std::optional<int> nextPeakStep(const std::vector<Peak> &peaks, int fromStep, PeakDirection direction)
{
    std::optional<int> next;
    for (const Peak &peak : peaks) {
        // The comparison is strict, so calling again from the step just returned moves on to
        // another peak. From step 50 to the right, peaks at 90, 60 and 40 give 60; nullopt means
        // none lies that way.
        const bool onTheWay = direction == PeakDirection::Right ? peak.step > fromStep : peak.step < fromStep;
        if (onTheWay && (!next || std::abs(peak.step - fromStep) < std::abs(*next - fromStep)))
            next = peak.step;
    }
    return next;
}

QString stepMHzLabel(int step)
{
    return QString::fromLatin1(Band::stepMHzText(step));
}

QString groupNameOfStep(int step)
{
    return isStepIndex(step) ? QString::fromLatin1(Band::ChannelGroups[size_t(Band::groupOfStep(step))].name)
                             : QString();
}

QByteArray peakTableCsv(const std::vector<PeakRow> &rows)
{
    // Without rows the result is the header line alone.
    QByteArray text = "mhz,dbm,group,time\r\n";
    for (const PeakRow &row : rows)
        text += Band::stepMHzText(row.step) + ',' + QByteArray::number(row.dbm) + ','
                + csvField(groupNameOfStep(row.step).toUtf8()) + ',' + csvField(row.time.toUtf8()) + "\r\n";
    return text;
}
