/*
 * Ranks channel groups from the figures of an occupancy report and puts the winner into words.
 * channelAdvice joins each group's figures with its usable flag and its distance to the nearest
 * busy step, sorts, then numbers the groups eligible for a rank. adviceSentence relies on that
 * order, since it reads only the front entry, and takes the threshold and pass count from the same
 * report. Levels stay raw throughout the ranking; the display offset is added only to the text.
 */
#include "analyzer/ChannelAdvice.h"

#include "analyzer/LevelText.h"

#include <algorithm>
#include <tuple>

namespace {

// Smaller is cleaner; a figure missing sorts after every level.
int cleanKey(const std::optional<int> &dbm)
{
    return dbm ? *dbm : 1;
}

// A step without measured passes is not busy, whatever its percentage would come out as.
bool busy(const OccupancyFigures &step)
{
    return step.passesMeasured > 0 && step.percentAtOrAbove() >= BusyStepPercent;
}

std::optional<double> nearestBusyMHz(const OccupancyReport &report, int group)
{
    const auto &g = Band::ChannelGroups[size_t(group)];
    // Walks outward one step at a time on both sides, so the first busy step found is the nearest;
    // an index that is no valid step is skipped before the report is read.
    for (int distance = 1; distance <= Band::StepsPerGroup; ++distance) {
        for (const int step : {g.firstStep - distance, g.lastStep() + distance}) {
            if (isStepIndex(step) && busy(report.steps[size_t(step)]))
                return distance * Band::StepTenths / 10.0;
        }
    }
    return std::nullopt;
}

// The declaration order is the sort order, as the standing is the first element of the sort key.
enum class Standing { Ranked, Outside, NotMeasured };

Standing standingOf(const GroupAdvice &advice)
{
    if (advice.figures.passesMeasured == 0)
        return Standing::NotMeasured;
    return advice.usable ? Standing::Ranked : Standing::Outside;
}

QString dbmText(const std::optional<int> &dbm, double offsetDb)
{
    return dbm ? levelText(*dbm, offsetDb) + QStringLiteral(" dBm") : QStringLiteral("none");
}

}  // namespace

std::vector<GroupAdvice> channelAdvice(const OccupancyReport &report, const GroupFlags &usable)
{
    std::vector<GroupAdvice> advice;
    for (size_t g = 0; g < report.groups.size(); ++g)
        advice.push_back({int(g), report.groups[g], usable[g], 0, nearestBusyMHz(report, int(g))});
    std::stable_sort(advice.begin(), advice.end(), [](const GroupAdvice &a, const GroupAdvice &b) {
        auto key = [](const GroupAdvice &group) {
            const OccupancyFigures &f = group.figures;
            // No busy step near counts as the farthest.
            const double clearance = group.nearestBusyMHz ? *group.nearestBusyMHz : 1e9;
            // Tuples compare element by element, so a later figure counts only on a full tie
            // before it. The usable flag matters only among unmeasured groups, whose standing does
            // not show it; the clearance is negated so that the larger one sorts first.
            return std::make_tuple(standingOf(group), !group.usable, f.percentAtOrAbove(),
                                   cleanKey(f.percentile90Dbm), cleanKey(f.medianDbm), cleanKey(f.maxDbm),
                                   -clearance);
        };
        return key(a) < key(b);
    });
    int rank = 0;
    for (GroupAdvice &group : advice)
        if (standingOf(group) == Standing::Ranked)
            group.rank = ++rank;
    return advice;
}

QString adviceSentence(const std::vector<GroupAdvice> &advice, const OccupancyReport &report,
                       double levelOffsetDb)
{
    if (report.passes == 0)
        return QStringLiteral("No passes yet.");
    // A front entry without rank 1 means that no group was ranked, because ranked ones sort first.
    if (advice.empty() || advice.front().rank != 1)
        return QStringLiteral("No group inside the frequency limits was measured in the %1 passes.")
            .arg(report.passes);
    const GroupAdvice &best = advice.front();
    const OccupancyFigures &f = best.figures;
    const QString near =
        best.nearestBusyMHz
            ? QStringLiteral("the nearest busy step %1 MHz beyond its edge")
                  .arg(QString::number(*best.nearestBusyMHz, 'f', 1))
            : QStringLiteral("no busy step within %1 MHz of it")
                  .arg(QString::number(Band::StepsPerGroup * Band::StepTenths / 10.0, 'f', 1));
    return QStringLiteral("Cleanest: %1 (%2 MHz), at or above %3 dBm in %4 of its %5 passes; 90th percentile "
                          "%6, median %7, strongest %8; %9.")
        .arg(QString::fromLatin1(Band::ChannelGroups[size_t(best.group)].name), groupRangeText(best.group),
             levelText(report.thresholdDbm, levelOffsetDb), QString::number(f.passesAtOrAbove),
             QString::number(f.passesMeasured), dbmText(f.percentile90Dbm, levelOffsetDb),
             dbmText(f.medianDbm, levelOffsetDb), dbmText(f.maxDbm, levelOffsetDb), near);
}

// Both limits are inclusive, so a group ending exactly on one still counts.
GroupFlags groupsInsideLimits(int lowTenths, int highTenths)
{
    GroupFlags inside{};
    for (size_t g = 0; g < Band::ChannelGroups.size(); ++g) {
        const auto &group = Band::ChannelGroups[g];
        inside[g] = tenthsOf(group.firstStep) >= lowTenths && tenthsOf(group.lastStep()) <= highTenths;
    }
    return inside;
}

QString groupRangeText(int group)
{
    if (group < 0 || group >= int(Band::ChannelGroups.size()))
        return {};
    const auto &g = Band::ChannelGroups[size_t(group)];
    return QString::fromLatin1(Band::stepMHzText(g.firstStep) + '-' + Band::stepMHzText(g.lastStep()));
}
