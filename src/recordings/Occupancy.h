#pragma once

#include "model/Bands.h"
#include "recordings/LevelStatistics.h"
#include "recordings/RecordingRun.h"
#include "recordings/ReportText.h"

#include <array>
#include <optional>

// The figures of one step or one channel group over the passes of a recording, from the level
// statistics of the last levels (where a group's level in a pass is its strongest measured step).
struct OccupancyFigures {
    qint64 passesMeasured = 0;
    qint64 passesAtOrAbove = 0;  // level at or above the threshold
    std::optional<int> maxDbm, medianDbm, percentile90Dbm;
    QByteArray strongestTime;  // the time of the first pass that reached maxDbm

    double percentAtOrAbove() const;
};

// A whole dBm, so the analyzer's spinner shows it as it is.
constexpr int DefaultOccupancyThresholdDbm = -90;

struct OccupancyReport {
    double thresholdDbm = DefaultOccupancyThresholdDbm;
    qint64 passes = 0;
    std::array<OccupancyFigures, Band::StepCount> steps;
    std::array<OccupancyFigures, Band::ChannelGroups.size()> groups;
};

class OccupancyExport : public RecordSink {
public:
    enum class Format { Table, Csv };
    static constexpr const char *CsvHeader =
        "kind,channel,low_mhz,high_mhz,passes_measured,threshold_dbm,"
        "percent_at_or_above,max_dbm,median_dbm,p90_dbm,strongest_time\r\n";

    // With no device, only report() is made.
    OccupancyExport(QIODevice *device, double thresholdDbm, Format format);
    bool add(const ScanRecord &record, const PassContext &pass) override;
    bool finish() override;
    QString errorString() const override { return m_errorString; }

    OccupancyReport report() const;
    // The same figures against another threshold: the tallies keep every level, so a new
    // threshold needs no second reading of the recording.
    OccupancyReport report(double thresholdDbm) const;

    // The level statistics the figures come from.
    const LevelStatistics &levels() const { return m_levels; }

private:
    // The time of the first pass that reached a channel's strongest level.
    struct Strongest {
        uint8_t magnitude = 0;
        QByteArray time;
        void add(uint8_t level, const ScanRecord &record, const PassContext &pass)
        {
            if ((magnitude == 0 || level < magnitude) && stepState(level) == StepState::Measured)
                take(level, record, pass);
        }
        void take(uint8_t level, const ScanRecord &record, const PassContext &pass);
    };

    QIODevice *m_device;
    double m_thresholdDbm;
    Format m_format;
    LevelStatistics m_levels;
    std::array<Strongest, Band::StepCount> m_strongestSteps;
    std::array<Strongest, Band::ChannelGroups.size()> m_strongestGroups;
    QString m_errorString;
};

// The figures of one histogram of levels at the threshold, without the strongest level's time.
OccupancyFigures occupancyFigures(const LevelHistogram &histogram, double thresholdDbm);

QByteArray formatOccupancyCsv(const OccupancyReport &report);
QByteArray formatOccupancyTable(const OccupancyReport &report);
