#include "recordings/Occupancy.h"

#include <cmath>

namespace {

QByteArray optionalDbm(const std::optional<int> &dbm)
{
    return dbm ? QByteArray::number(*dbm) : QByteArray();
}

QByteArray percentText(const OccupancyFigures &figures)
{
    return figures.passesMeasured > 0 ? QByteArray::number(figures.percentAtOrAbove(), 'f', 2) : QByteArray();
}

QByteArray thresholdText(double dbm)
{
    return QByteArray::number(dbm, 'g', 6);
}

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
    for (int step = 0; step < Band::StepCount; ++step) {
        const QByteArray mhz = Band::stepMHzText(step);
        list.push_back({"step", mhz, mhz, mhz, &report.steps[step]});
    }
    return list;
}

QByteArray padded(const QByteArray &text, int width, bool right)
{
    const QByteArray fill(std::max<qsizetype>(0, width - text.size()), ' ');
    return right ? fill + text : text + fill;
}

}  // namespace

double OccupancyFigures::percentAtOrAbove() const
{
    return passesMeasured > 0 ? 100.0 * double(passesAtOrAbove) / double(passesMeasured) : 0.0;
}

void LevelTally::add(int magnitude)
{
    if (magnitude >= 1 && magnitude < int(m_counts.size()))
        ++m_counts[size_t(magnitude)];
}

void LevelTally::remove(int magnitude)
{
    if (magnitude >= 1 && magnitude < int(m_counts.size()) && m_counts[size_t(magnitude)] > 0)
        --m_counts[size_t(magnitude)];
}

OccupancyFigures LevelTally::figures(double thresholdDbm) const
{
    OccupancyFigures figures;
    for (int magnitude = 1; magnitude < int(m_counts.size()); ++magnitude) {
        const qint64 count = m_counts[size_t(magnitude)];
        if (count > 0 && !figures.maxDbm)
            figures.maxDbm = -magnitude;
        figures.passesMeasured += count;
        if (-magnitude >= thresholdDbm)
            figures.passesAtOrAbove += count;
    }
    if (figures.passesMeasured == 0)
        return figures;
    // Nearest rank over the levels from the weakest up: rank ceil(p * n).
    const qint64 n = figures.passesMeasured;
    const qint64 medianRank = (n + 1) / 2;
    const qint64 percentile90Rank = (9 * n + 9) / 10;
    qint64 seen = 0;
    for (int magnitude = int(m_counts.size()) - 1; magnitude >= 1; --magnitude) {
        seen += m_counts[size_t(magnitude)];
        if (!figures.medianDbm && seen >= medianRank)
            figures.medianDbm = -magnitude;
        if (!figures.percentile90Dbm && seen >= percentile90Rank)
            figures.percentile90Dbm = -magnitude;
    }
    return figures;
}

std::array<int, Band::ChannelGroups.size()>
groupLevelsOfPass(const std::array<uint8_t, Band::StepCount> &lastLevels)
{
    std::array<int, Band::ChannelGroups.size()> strongest{};
    for (int step = 0; step < Band::StepCount; ++step) {
        const uint8_t level = lastLevels[size_t(step)];
        if (stepState(level) != StepState::Measured)
            continue;
        int &group = strongest[size_t(Band::groupOfStep(step))];
        if (group == 0 || level < group)
            group = level;
    }
    return strongest;
}

void OccupancyExport::Tally::add(int magnitude, const ScanRecord &record, const PassContext &pass)
{
    levels.add(magnitude);
    if (strongest == 0 || magnitude < strongest) {
        strongest = magnitude;
        strongestTime = passTimeText(record, pass.clock);
    }
}

OccupancyFigures OccupancyExport::Tally::figures(double thresholdDbm) const
{
    OccupancyFigures figures = levels.figures(thresholdDbm);
    if (figures.passesMeasured > 0)
        figures.strongestTime = strongestTime;
    return figures;
}

OccupancyExport::OccupancyExport(QIODevice *device, double thresholdDbm, Format format)
    : m_device(device), m_thresholdDbm(thresholdDbm), m_format(format)
{}

bool OccupancyExport::add(const ScanRecord &record, const PassContext &pass)
{
    ++m_passes;
    for (int step = 0; step < Band::StepCount; ++step) {
        const uint8_t level = record.LastLevels[size_t(step)];
        if (stepState(level) == StepState::Measured)
            m_steps[size_t(step)].add(level, record, pass);
    }
    const std::array<int, Band::ChannelGroups.size()> groupLevels = groupLevelsOfPass(record.LastLevels);
    for (size_t g = 0; g < m_groups.size(); ++g) {
        if (groupLevels[g] != 0)
            m_groups[g].add(groupLevels[g], record, pass);
    }
    return true;
}

OccupancyReport OccupancyExport::report() const
{
    return report(m_thresholdDbm);
}

OccupancyReport OccupancyExport::report(double thresholdDbm) const
{
    OccupancyReport report;
    report.thresholdDbm = thresholdDbm;
    report.passes = m_passes;
    for (size_t i = 0; i < m_steps.size(); ++i)
        report.steps[i] = m_steps[i].figures(thresholdDbm);
    for (size_t i = 0; i < m_groups.size(); ++i)
        report.groups[i] = m_groups[i].figures(thresholdDbm);
    return report;
}

bool OccupancyExport::finish()
{
    if (!m_device)
        return true;
    const OccupancyReport figures = report();
    const QByteArray text =
        m_format == Format::Csv ? formatOccupancyCsv(figures) : formatOccupancyTable(figures);
    if (m_device->write(text) != text.size()) {
        m_errorString = m_device->errorString();
        return false;
    }
    return true;
}

QByteArray formatOccupancyCsv(const OccupancyReport &report)
{
    QByteArray text = OccupancyExport::CsvHeader;
    if (report.passes == 0)
        return text;
    const QByteArray threshold = thresholdText(report.thresholdDbm);
    for (const Channel &channel : channels(report)) {
        const OccupancyFigures &f = *channel.figures;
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
        if (channel.kind == "step" && !groupsDone) {
            groupsDone = true;
            text += '\n' + header;
        }
        const OccupancyFigures &f = *channel.figures;
        const QByteArray range =
            channel.kind == "group" ? channel.lowMHz + '-' + channel.highMHz : channel.lowMHz;
        const QByteArray none = "-";
        text += row(channel.kind == "group" ? channel.name : QByteArray(), range,
                    QByteArray::number(f.passesMeasured), f.passesMeasured ? percentText(f) : none,
                    f.maxDbm ? optionalDbm(f.maxDbm) : none, f.medianDbm ? optionalDbm(f.medianDbm) : none,
                    f.percentile90Dbm ? optionalDbm(f.percentile90Dbm) : none,
                    f.passesMeasured ? f.strongestTime : none);
    }
    return text;
}
