/*
 * Gathers the figures of an evidence report by running the recording through its sinks twice and
 * then hashing the file. The first run fills the timeline, waterfall, hourly counts, level
 * histograms and limit markers together. Floors and thresholds are worked out from the histograms,
 * and the second run needs those and the timeline's gap limit to find busy runs. Later steps read
 * what earlier ones left in the same EvidenceReport, so the order of the blocks matters. A run
 * that fails or is cancelled drops the partial report.
 */
#include "report/EvidenceReport.h"

#include "analyzer/PeakTable.h"
#include "recordings/RecordingChecksum.h"
#include "recordings/RecordingReader.h"
#include "recordings/SidecarFiles.h"

#include <QFileInfo>

namespace {

// A threshold no level reaches, for a group whose floor is unknown.
constexpr double NeverBusyDbm = 1000;

// Which channel groups ever had a step outside the frequency limits, for a recording whose
// account does not say the limits.
class LimitMarkers : public RecordSink {
public:
    bool add(const ScanRecord &record, const PassContext &) override
    {
        for (size_t step = 0; step < record.LastLevels.size(); ++step) {
            if (record.LastLevels[step] == OutsideLimitsMarker)
                m_outside[size_t(Band::groupOfStep(int(step)))] = true;
        }
        return true;
    }
    bool finish() override { return true; }
    QString errorString() const override { return {}; }

    GroupFlags insideLimits() const
    {
        GroupFlags inside{};
        for (size_t group = 0; group < inside.size(); ++group)
            inside[group] = !m_outside[group];
        return inside;
    }

private:
    // Set by a group's first marker and never cleared, so one marked step puts its whole group
    // outside; a group without a marker counts as inside.
    GroupFlags m_outside{};
};

// Progress over the report's three readings, as one count of records.
RunControl stageControl(const RunControl &control, int stage, qint64 records)
{
    RunControl staged;
    staged.cancel = control.cancel;
    if (control.progress) {
        // Each stage fills a third of the bar, whatever unit it counts in: stage 1 of 1000
        // records, half done, reports 1000 + 500 of 3000. A total of 0 counts as a finished stage.
        staged.progress = [progress = control.progress, stage, records](qint64 done, qint64 total) {
            const qint64 scaled =
                total > 0 ? qint64(double(done) / double(total) * double(records)) : records;
            progress(stage * records + scaled, 3 * records);
        };
    }
    return staged;
}

EvidenceResult failed(RunResult::Status status, const QString &error)
{
    // The report pointer stays null here, so a caller has to look at status before using it.
    EvidenceResult result;
    result.status = status;
    result.error = error;
    return result;
}

}  // namespace

GroupThresholds EvidenceReport::groupThresholds() const
{
    // One plain number per group spares the users of the array a case for a missing floor.
    GroupThresholds thresholds{};
    for (size_t group = 0; group < groups.size(); ++group)
        thresholds[group] = groups[group].thresholdDbm.value_or(NeverBusyDbm);
    return thresholds;
}

EvidenceResult gatherEvidence(const QString &recordingPath, const BusyThreshold &threshold,
                              const QString &reportVersion, const RunControl &control)
{
    RecordingReader reader;
    if (reader.open(recordingPath) != RecordingReader::OpenError::None)
        return failed(RunResult::Status::ReadFailed, reader.errorString());

    auto report = std::make_unique<EvidenceReport>();
    EvidenceReport &r = *report;
    r.recordingPath = recordingPath;
    const SidecarPaths sidecars = sidecarPaths(recordingPath);
    r.metaPath = sidecars.meta;
    r.eventsPath = sidecars.events;
    r.reportVersion = reportVersion;
    r.threshold = threshold;
    r.meta = readRecordingMeta(r.metaPath);
    r.events = readRecordingEvents(r.eventsPath);
    const qint64 records = reader.recordCount();
    // metaRejected has to be settled before the first account() call below, since account() goes
    // by it. Without a readable first record, the account is compared with an empty pass time.
    if (r.meta.meta) {
        const std::optional<ScanRecord> first = reader.readRecord(1);
        r.metaRejected =
            metaMismatch(*r.meta.meta, first ? QByteArrayView(first->PassTime) : QByteArrayView(), records);
    }
    const PassClock clock(r.account() ? r.account()->zones : std::vector<ZoneSpan>{});

    // The first reading: every figure that needs no threshold, or keeps the levels for any.
    r.timeline = PassTimeline(clock);
    WaterfallOptions waterfallOptions;
    waterfallOptions.title = QFileInfo(recordingPath).fileName();
    r.waterfall = Waterfall(nullptr, waterfallOptions);
    // The figures kept below come from report() calls that name their own threshold, not from the
    // default given here.
    OccupancyExport occupancy(nullptr, DefaultOccupancyThresholdDbm, OccupancyExport::Format::Table);
    LimitMarkers limits;
    const RunResult first = runRecording(reader, {&r.timeline, &r.waterfall, &r.hourly, &occupancy, &limits},
                                         stageControl(control, 0, records));
    if (first.status != RunResult::Status::Done)
        return failed(first.status, first.error);
    r.records = first.records;
    r.recordingWarnings = first.warnings;

    // The limits an accepted account states come first; the markers seen in the records stand in
    // when there is none.
    const GroupFlags inside = r.account()
                                  ? groupsInsideLimits(r.account()->lowTenths, r.account()->highTenths)
                                  : limits.insideLimits();
    const LevelStatistics &levels = occupancy.levels();
    for (size_t g = 0; g < r.groups.size(); ++g) {
        GroupEvidence &group = r.groups[g];
        group.group = int(g);
        group.insideLimits = inside[g];
        LevelHistogram all;
        for (int step = Band::ChannelGroups[g].firstStep; step <= Band::ChannelGroups[g].lastStep(); ++step)
            all.merge(levels.step(step));
        group.floorSamples = all.samples();
        // Histograms hold levels as magnitudes, hence the minus: a median of 95 is a floor of -95
        // dBm, and a margin of 10 makes the threshold -85 dBm. Without samples there is neither a
        // floor nor a threshold above it.
        if (const auto median = all.median())
            group.floorDbm = -*median;
        if (threshold.kind == BusyThreshold::Kind::Fixed)
            group.thresholdDbm = threshold.value;
        else if (group.floorDbm)
            group.thresholdDbm = *group.floorDbm + threshold.value;
    }
    const GroupThresholds thresholds = r.groupThresholds();
    // Only what the loop below leaves alone keeps these figures: it replaces each group's row and
    // steps with those at the group's own threshold.
    r.occupancy =
        occupancy.report(threshold.kind == BusyThreshold::Kind::Fixed ? threshold.value : NeverBusyDbm);
    for (size_t g = 0; g < r.groups.size(); ++g) {
        const OccupancyReport atThreshold = occupancy.report(thresholds[g]);
        r.occupancy.groups[g] = atThreshold.groups[g];
        for (int step = Band::ChannelGroups[g].firstStep; step <= Band::ChannelGroups[g].lastStep(); ++step)
            r.occupancy.steps[size_t(step)] = atThreshold.steps[size_t(step)];
        GroupEvidence &group = r.groups[g];
        group.figures = r.occupancy.groups[g];
        group.busiestHour = r.hourly.busiestHour(int(g), thresholds[g]);
        if (group.busiestHour)
            group.busiestHourCell = r.hourly.cell(*group.busiestHour, int(g), thresholds[g]);
        group.sameEveryHour = r.hourly.sameEveryHour(int(g), thresholds[g]);
    }

    // The second reading: the busy runs, now that the gaps and thresholds are known.
    BusyRuns runs(thresholds, clock, r.timeline.gapLimitSeconds(), r.records);
    const RunResult second = runRecording(reader, {&runs}, stageControl(control, 1, records));
    if (second.status != RunResult::Status::Done)
        return failed(second.status, second.error);
    for (size_t g = 0; g < r.groups.size(); ++g)
        r.groups[g].longestRun = runs.longest(int(g));

    // Ranked from the per-group figures, so it has to follow the loop that put them in.
    r.advice = channelAdvice(r.occupancy, inside);
    const StepLevels strongest = levels.strongestLevels();
    for (const Peak &peak : findPeaks(strongest))
        r.carriers.push_back({peak.step, -int(peak.level), r.occupancy.steps[size_t(peak.step)]});

    const FileChecksum checksum = fileSha256(recordingPath, stageControl(control, 2, records));
    // Only cancelling ends the report here; any other checksum result goes on to verification().
    if (checksum.cancelled)
        return failed(RunResult::Status::Cancelled, checksum.error);
    r.verification = verification(recordingPath, r.meta, r.metaRejected, checksum);

    EvidenceResult result;
    result.report = std::move(report);
    return result;
}
