#pragma once

#include "model/Bands.h"
#include "recordings/RecordingRun.h"
#include "recordings/ReportText.h"

#include <array>
#include <optional>

// The figures of one step or one channel group over the passes of a recording, from the last
// levels. A group counts as one channel whose level in a pass is its strongest measured step.
struct OccupancyFigures {
    qint64 passesMeasured = 0;
    qint64 passesAtOrAbove = 0;  // level at or above the threshold
    std::optional<int> maxDbm, medianDbm, percentile90Dbm;
    QByteArray strongestTime;  // the time of the first pass that reached maxDbm

    double percentAtOrAbove() const;
};

constexpr double DefaultOccupancyThresholdDbm = -90;

// Levels counted by magnitude (1-199; 85 is -85 dBm): their figures do not depend on the order
// the levels came in, and a level can be taken out again, so the figures of a window of passes
// follow the window as it slides. strongestTime is left empty.
class LevelTally {
public:
    void add(int magnitude);
    void remove(int magnitude);
    OccupancyFigures figures(double thresholdDbm) const;

private:
    std::array<qint64, 200> m_counts{};
};

// Each channel group's level in one pass, as the occupancy counts it: the magnitude of its
// strongest measured step, 0 when none of its steps was measured.
std::array<int, Band::ChannelGroups.size()>
groupLevelsOfPass(const std::array<uint8_t, Band::StepCount> &lastLevels);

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

private:
    struct Tally {
        LevelTally levels;
        int strongest = 0;
        QByteArray strongestTime;
        void add(int magnitude, const ScanRecord &record, const PassContext &pass);
        OccupancyFigures figures(double thresholdDbm) const;
    };

    QIODevice *m_device;
    double m_thresholdDbm;
    Format m_format;
    qint64 m_passes = 0;
    std::array<Tally, Band::StepCount> m_steps;
    std::array<Tally, Band::ChannelGroups.size()> m_groups;
    QString m_errorString;
};

QByteArray formatOccupancyCsv(const OccupancyReport &report);
QByteArray formatOccupancyTable(const OccupancyReport &report);
