/*
 * Tallies the last levels of a recording's passes and reports, per channel group and per step, how
 * often they reached a threshold, with the maximum, median, 90th percentile and the time of the
 * strongest level. OccupancyExport::add() feeds the level statistics and the strongest-time
 * trackers side by side. report() joins the two at a chosen threshold, and finish() formats that
 * report as CSV or a table and writes it to the device. Both formats take their rows from
 * channels(), so they list the same channels in the same order.
 */
#include "recordings/Occupancy.h"

#include <algorithm>
#include <cmath>

namespace {

QByteArray optionalDbm(const std::optional<int> &dbm)
{
    return dbm ? QByteArray::number(*dbm) : QByteArray();
}

QByteArray percentText(const OccupancyFigures &figures)
{
    // Empty rather than 0.00 without measurements, so that an unmeasured channel is not read as an
    // unoccupied one.
    return figures.passesMeasured > 0 ? QByteArray::number(figures.percentAtOrAbove(), 'f', 2) : QByteArray();
}

QByteArray thresholdText(double dbm)
{
    return QByteArray::number(dbm, 'g', 6);
}

// One output row. The figures are a pointer into the report passed to channels(), so the list must
// not outlive that report.
struct Channel {
    QByteArray kind, name, lowMHz, highMHz;
    const OccupancyFigures *figures;
};

std::vector<Channel> channels(const OccupancyReport &report)
{
    std::vector<Channel> list;
    for (size_t g = 0; g < Band::ChannelGroups.size(); ++g) {
        const auto &group = Band::ChannelGroups[g];
        list.push_back({"group", group.name, Band::stepMHzText(group.firstStep),
                        Band::stepMHzText(group.lastStep()), &report.groups[g]});
    }
    // Steps come after all the groups; formatOccupancyTable() relies on this order to start its
    // second section at the first step.
    for (int step = 0; step < Band::StepCount; ++step) {
        const QByteArray mhz = Band::stepMHzText(step);
        list.push_back({"step", mhz, mhz, mhz, &report.steps[step]});
    }
    return list;
}

QByteArray padded(const QByteArray &text, int width, bool right)
{
    // Text longer than the width gets no fill and is kept whole, pushing the rest of its row along
    // instead of being cut.
    const QByteArray fill(std::max<qsizetype>(0, width - text.size()), ' ');
    return right ? fill + text : text + fill;
}

}  // namespace

double OccupancyFigures::percentAtOrAbove() const
{
    return passesMeasured > 0 ? 100.0 * double(passesAtOrAbove) / double(passesMeasured) : 0.0;
}

// Called by add() when a level is the first measured or strictly stronger than the one held. After
// 90, 85, 85 the time is therefore that of the second pass, and the time text is built just for
// such new maxima.
void OccupancyExport::Strongest::take(uint8_t level, const ScanRecord &record, const PassContext &pass)
{
    magnitude = level;
    time = passTimeText(record, pass.clock);
}

// The device is borrowed, not owned, and must still be open for writing when finish() runs. The
// level statistics keep their default range.
OccupancyExport::OccupancyExport(QIODevice *device, double thresholdDbm, Format format)
    : m_device(device), m_thresholdDbm(thresholdDbm), m_format(format)
{}

bool OccupancyExport::add(const ScanRecord &record, const PassContext &pass)
{
    // addPass() hands back the group levels it counted, so the trackers below see the same values
    // as the histograms and the strongest time belongs to the reported maximum.
    const auto groups = m_levels.addPass(record.LastLevels);
    for (size_t step = 0; step < m_strongestSteps.size(); ++step)
        m_strongestSteps[step].add(record.LastLevels[step], record, pass);
    for (size_t group = 0; group < m_strongestGroups.size(); ++group)
        m_strongestGroups[group].add(groups[group], record, pass);
    return true;
}

OccupancyReport OccupancyExport::report() const
{
    return report(m_thresholdDbm);
}

// Leaves strongestTime empty, since a histogram holds no times; OccupancyExport::report() fills it
// in from its trackers.
OccupancyFigures occupancyFigures(const LevelHistogram &histogram, double thresholdDbm)
{
    const int weakestAtOrAbove = weakestMagnitudeAtOrAbove(thresholdDbm);
    const LevelFigures levels = levelFigures(histogram);
    OccupancyFigures result;
    result.passesMeasured = levels.samples;
    result.passesAtOrAbove = histogram.countAtOrStronger(weakestAtOrAbove);
    result.maxDbm = levels.maxDbm;
    result.medianDbm = levels.medianDbm;
    result.percentile90Dbm = levels.percentile90Dbm;
    return result;
}

OccupancyReport OccupancyExport::report(double thresholdDbm) const
{
    auto figures = [&](const LevelHistogram &histogram, const Strongest &strongest) {
        OccupancyFigures result = occupancyFigures(histogram, thresholdDbm);
        result.strongestTime = strongest.time;
        return result;
    };
    OccupancyReport report;
    report.thresholdDbm = thresholdDbm;
    report.passes = m_levels.passes();
    for (int step = 0; step < Band::StepCount; ++step)
        report.steps[size_t(step)] = figures(m_levels.step(step), m_strongestSteps[size_t(step)]);
    for (int group = 0; group < int(Band::ChannelGroups.size()); ++group)
        report.groups[size_t(group)] = figures(m_levels.group(group), m_strongestGroups[size_t(group)]);
    return report;
}

bool OccupancyExport::finish()
{
    if (!m_device)
        return true;
    const OccupancyReport figures = report();
    const QByteArray text =
        m_format == Format::Csv ? formatOccupancyCsv(figures) : formatOccupancyTable(figures);
    // A short write counts as a failure just like an error return, because the output would be
    // incomplete.
    if (m_device->write(text) != text.size()) {
        m_errorString = m_device->errorString();
        return false;
    }
    return true;
}

QByteArray formatOccupancyCsv(const OccupancyReport &report)
{
    QByteArray text = OccupancyExport::CsvHeader;
    // Without passes the output is the header alone, not a row of empty figures for each channel.
    if (report.passes == 0)
        return text;
    const QByteArray threshold = thresholdText(report.thresholdDbm);
    for (const Channel &channel : channels(report)) {
        const OccupancyFigures &f = *channel.figures;
        // The fields must stay in the order of CsvHeader. An unmeasured channel keeps its row,
        // with 0 passes and empty percentage, level and time fields.
        text += channel.kind + ',' + csvField(channel.name) + ',' + channel.lowMHz + ',' + channel.highMHz
                + ',' + QByteArray::number(f.passesMeasured) + ',' + threshold + ',' + percentText(f) + ','
                + optionalDbm(f.maxDbm) + ',' + optionalDbm(f.medianDbm) + ','
                + optionalDbm(f.percentile90Dbm) + ',' + csvField(f.strongestTime) + "\r\n";
    }
    return text;
}

QByteArray formatOccupancyTable(const OccupancyReport &report)
{
    const QByteArray threshold = thresholdText(report.thresholdDbm);
    QByteArray text = "Occupancy from the last levels of " + QByteArray::number(report.passes)
                      + " passes; threshold " + threshold + " dBm\n";
    const QByteArray atOrAbove = ">=" + threshold + " dBm %";
    // The heading contains the threshold, so the column grows with it: ">=-90 dBm %" takes 11
    // characters and ">=-90.5 dBm %" takes 13.
    const int shareWidth = std::max<int>(9, int(atOrAbove.size()));
    auto row = [&](const QByteArray &name, const QByteArray &range, const QByteArray &passes,
                   const QByteArray &share, const QByteArray &max, const QByteArray &median,
                   const QByteArray &p90, const QByteArray &time) {
        return padded(name, 8, false) + padded(range, 14, false) + padded(passes, 10, true) + ' '
               + padded(share, shareWidth, true) + padded(max, 6, true) + padded(median, 8, true)
               + padded(p90, 6, true) + "  " + time + '\n';
    };
    const QByteArray header =
        row("Channel", "MHz", "Passes", atOrAbove, "Max", "Median", "P90", "Strongest at");
    bool groupsDone = false;
    text += '\n' + header;
    if (report.passes == 0)
        return text;
    for (const Channel &channel : channels(report)) {
        // The first step row ends the group section: a blank line and a repeated header go out
        // once, before it.
        if (channel.kind == "step" && !groupsDone) {
            groupsDone = true;
            text += '\n' + header;
        }
        const OccupancyFigures &f = *channel.figures;
        const QByteArray range =
            channel.kind == "group" ? channel.lowMHz + '-' + channel.highMHz : channel.lowMHz;
        const QByteArray none = "-";
        // Step rows leave the channel column blank, as their name is the frequency already shown
        // under MHz. Missing figures become a dash so the columns stay readable.
        text += row(channel.kind == "group" ? channel.name : QByteArray(), range,
                    QByteArray::number(f.passesMeasured), f.passesMeasured ? percentText(f) : none,
                    f.maxDbm ? optionalDbm(f.maxDbm) : none, f.medianDbm ? optionalDbm(f.medianDbm) : none,
                    f.percentile90Dbm ? optionalDbm(f.percentile90Dbm) : none,
                    f.passesMeasured ? f.strongestTime : none);
    }
    return text;
}
