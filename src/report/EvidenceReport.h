#pragma once

#include "analyzer/ChannelAdvice.h"
#include "recordings/BusyRuns.h"
#include "recordings/EventsFile.h"
#include "recordings/HourlyOccupancy.h"
#include "recordings/Occupancy.h"
#include "recordings/PassTimeline.h"
#include "recordings/RecordingMeta.h"
#include "recordings/RecordingRun.h"
#include "recordings/RecordingVerify.h"
#include "recordings/Waterfall.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

// When a step counts as busy in a pass: its level at or above a fixed level, or at or above its
// channel group's noise floor plus a margin.
struct BusyThreshold {
    enum class Kind { Fixed, AboveFloor };
    Kind kind = Kind::Fixed;
    double value = DefaultOccupancyThresholdDbm;  // dBm, or dB above the floor
};

// What the report says of one channel group.
struct GroupEvidence {
    int group = 0;
    bool insideLimits = false;
    // The median of every reading of the group's steps, and how many there were.
    std::optional<int> floorDbm;
    qint64 floorSamples = 0;
    std::optional<double> thresholdDbm;  // none for a group never measured with --above-floor
    OccupancyFigures figures;            // at the threshold
    std::optional<int> busiestHour;
    HourlyOccupancy::Cell busiestHourCell;
    bool sameEveryHour = false;
    BusyRuns::Run longestRun;
};

// A carrier of the peak table, with what the recording says of its step.
struct CarrierEvidence {
    int step = 0;
    int strongestDbm = 0;
    OccupancyFigures figures;  // of the step, at its group's threshold
};

// Everything the evidence report shows of a recording, gathered in two readings of it (the
// second finds the busy runs once the gaps and the thresholds are known) and one of its bytes
// for the checksum, beside what its account and its events file say.
struct EvidenceReport {
    QString recordingPath, metaPath, eventsPath;
    QString reportVersion;  // of the program making the report
    BusyThreshold threshold;

    qint64 records = 0;
    QStringList recordingWarnings;

    MetaReading meta;
    QString metaRejected;  // why the account is not taken for this recording's, empty when it is
    EventsReading events;

    PassTimeline timeline{PassClock{}};
    Waterfall waterfall{nullptr, {}};
    HourlyOccupancy hourly;
    OccupancyReport occupancy;  // steps and groups, each at its group's threshold
    std::array<GroupEvidence, Band::ChannelGroups.size()> groups;
    std::vector<GroupAdvice> advice;  // cleanest first
    std::vector<CarrierEvidence> carriers;
    Verification verification;

    // The account, when it is taken for this recording's.
    const RecordingMeta *account() const
    {
        return metaRejected.isEmpty() && meta.meta ? &*meta.meta : nullptr;
    }
    GroupThresholds groupThresholds() const;
};

struct EvidenceResult {
    std::unique_ptr<EvidenceReport> report;
    RunResult::Status status = RunResult::Status::Done;
    QString error;
};

EvidenceResult gatherEvidence(const QString &recordingPath, const BusyThreshold &threshold,
                              const QString &reportVersion, const RunControl &control = {});
