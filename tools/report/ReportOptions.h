#pragma once

#include "alarms/LimitMask.h"
#include "alarms/MaskFile.h"
#include "alarms/MaskMaking.h"
#include "analyzer/Measurements.h"
#include "analyzer/PeakTable.h"
#include "recordings/Occupancy.h"
#include "recordings/ScanRecord.h"
#include "recordings/Waterfall.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// What the command line of spectrumscope-report asks for.
struct ReportOptions {
    enum class Command {
        Help,
        Csv,
        RtlPower,
        Waterfall,
        Occupancy,
        Peaks,
        Power,
        Html,
        Verify,
        Events,
        Mask
    };
    Command command = Command::Help;
    QString input;
    QString output;                       // empty: standard output
    LevelField level = LevelField::Last;  // the waterfall's --level, the --trace of peaks and power
    std::optional<WallClock> from, to;
    double thresholdDbm = DefaultOccupancyThresholdDbm;
    std::optional<double> aboveFloorDb;  // html: busy from the group's floor plus this
    bool occupancyCsv = false;
    // peaks and power: the pass measured, the last one when none is given.
    std::optional<qint64> pass;
    PeakCriteria peaks;
    // power: the steps summed, and the group's name when they are a group.
    StepRange powerSteps;
    QString powerGroup;
    // events: the mask that works the events out afterwards (empty: the events file's), and the
    // keys of its rule the command line sets.
    QString maskPath;
    RuleValues ruleValues;
    // mask
    MaskStatistic maskStatistic = MaskStatistic::Percentile90;
    double maskMarginDb = DefaultMaskMarginDb;
};

struct ParsedArguments {
    std::optional<ReportOptions> options;  // nullopt: bad arguments, see error
    QString error;
};

namespace ReportExit {
constexpr int Done = 0, InputFailed = 1, BadArguments = 2, OutputFailed = 3;
}

// verify says with its exit code whether the recording is as it was saved; bad arguments are
// nothing to compare either.
namespace VerifyExit {
constexpr int AsSaved = 0, Differs = 1, NothingToCompare = 2;
}

// The arguments after the program's name.
ParsedArguments parseReportArguments(const QStringList &arguments);

// "YYYY-MM-DD", "YYYY-MM-DDTHH:MM" or "YYYY-MM-DDTHH:MM:SS" (a space may stand for the T).
// A date alone stands for its whole day: its first second, or its last one at the end of a range.
std::optional<WallClock> parseTimeArgument(const QString &text, bool endOfRange);

QString reportUsage();

// "[#####     ]  50%" with `width` marks between the brackets.
QString progressBarText(qint64 done, qint64 total, int width);
