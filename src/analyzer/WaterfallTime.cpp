/*
 * Finds where a time window over the newest passes begins, walking a waterfall's rows back from
 * the last.
 */
#include "analyzer/WaterfallTime.h"

#include "recordings/Waterfall.h"

#include <QDateTime>

namespace {

QDateTime clockTime(const WallClock &clock)
{
    // Read as UTC, so no daylight-saving change bends the difference between two clocks.
    return QDateTime(clock.date(), clock.time(), Qt::UTC);
}

}  // namespace

int firstRowWithin(const Waterfall &waterfall, int minutes)
{
    if (minutes <= 0 || waterfall.rowCount() == 0)
        return 0;
    const auto &newest = waterfall.row(waterfall.rowCount() - 1).lastClock;
    if (!newest)
        return 0;
    const QDateTime from = clockTime(*newest).addSecs(-qint64(minutes) * 60);
    for (int row = waterfall.rowCount() - 2; row >= 0; --row) {
        const auto &clock = waterfall.row(row).lastClock;
        // Rows without a clock are passed over.
        if (clock && clockTime(*clock) < from)
            return row + 1;
    }
    return 0;
}
