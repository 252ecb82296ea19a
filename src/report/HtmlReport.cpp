/*
 * Renders a gathered EvidenceReport as one HTML page in UTF-8, with its style sheet inside. Small
 * helpers turn values into fragments of markup, section functions join those into tables and
 * figures, and htmlReport() strings the sections together in reading order. The sections only read
 * the report, so their order matters to the reader alone. Fragments are passed on as QByteArray
 * and are not escaped again, so free text has to be escaped before it enters one. Alarms, outages
 * and notes are numbered by their place in their lists, which ties the marks on the waterfall to
 * the table rows.
 */
#include "report/HtmlReport.h"

#include "analyzer/PeakTable.h"
#include "recordings/ReportText.h"
#include "recordings/SidecarFiles.h"
#include "report/HtmlText.h"
#include "report/ReportCharts.h"

#include <QFileInfo>

#include <cmath>

namespace {

// The tables and waterfallMarks() share this limit, so a numbered mark on the picture has its row
// in a table.
constexpr int ListedRows = 200;  // of outages, gaps, alarms and notes each; the rest are counted

// The table head is displayed as a header group so that it can repeat on each printed page of a
// long table. The screen rule has to stay last: it overrides the body margins above it, and
// between rules of equal weight the later one wins.
constexpr const char *Style = R"(
@page { margin: 14mm 12mm; }
html { font: 9.5pt/1.35 "DejaVu Sans", "Liberation Sans", sans-serif; color: #111; background: #fff; }
body { max-width: 186mm; margin: 0 auto; }
h1 { font-size: 17pt; margin: 0 0 1mm; }
h2 { font-size: 12.5pt; border-bottom: 0.4mm solid #888; margin: 6mm 0 2mm; break-after: avoid; }
h3 { font-size: 10.5pt; margin: 4mm 0 1.5mm; break-after: avoid; }
p { margin: 1mm 0 2mm; }
.sub { color: #444; margin-bottom: 3mm; }
table { border-collapse: collapse; width: 100%; font-size: 8.5pt; margin-bottom: 2mm; }
th, td { border-bottom: 0.2mm solid #ccc; padding: 0.6mm 1.2mm; text-align: left; vertical-align: top; }
th { background: #f0f0f0; }
table.facts th { width: 32mm; background: none; font-weight: bold; }
td.n, th.n { text-align: right; white-space: nowrap; }
.nowrap { white-space: nowrap; }
thead { display: table-header-group; }
tr, figure, .warnings { break-inside: avoid; }
figure { margin: 0 0 2mm; }
figcaption { font-size: 8.5pt; color: #333; margin-top: 1mm; }
svg { width: 100%; height: auto; display: block; }
.warnings { border: 0.5mm solid #c00; padding: 1mm 3mm; background: #fff4f4; margin: 3mm 0; }
.warnings h2 { border: none; margin-top: 1mm; }
.checksum { font-family: "DejaVu Sans Mono", monospace; font-size: 8pt; word-break: break-all; }
.quiet { color: #555; }
footer { margin-top: 6mm; font-size: 8pt; color: #555; }
@media screen { body { margin: 1em auto; padding: 0 1em; } }
)";

QByteArray text(const QString &value)
{
    return htmlText(value);
}

// A pass time as the reports print it ("2026-03-29T04:00:00", or the record's own text when it
// is no date), with a space for the T.
QByteArray passTime(const QByteArray &value)
{
    QByteArray shown = value;
    // Length 19 with a T at index 10 is taken for a date and time; any other text is shown
    // unchanged. The length is tested first, so that index 10 exists when it is read.
    if (shown.size() == 19 && shown[10] == 'T')
        shown[10] = ' ';
    return "<span class=\"nowrap\">" + htmlText(QString::fromUtf8(shown)) + "</span>";
}

// The content goes in as markup, which lets callers nest spans and line breaks; plain text has to
// be escaped before it gets here.
QByteArray cell(const QByteArray &content, bool numeric = false)
{
    return (numeric ? "<td class=\"n\">" : "<td>") + content + "</td>";
}

// As with cell(), neither the name nor the content is escaped here.
QByteArray fact(const char *name, const QByteArray &content)
{
    return QByteArray("<tr><th>") + name + "</th><td>" + content + "</td></tr>\n";
}

// The numeric list holds column indexes counted from 0 and has to agree with the cells the table
// passes as numeric. In the outage table, with six columns, {5} right-aligns the heading "Gap".
QByteArray header(std::initializer_list<const char *> names, std::initializer_list<int> numeric = {})
{
    QByteArray html = "<thead><tr>";
    int column = 0;
    for (const char *name : names) {
        // column++ has to run for every name, numeric or not, or the later indexes would slip.
        const bool n = std::find(numeric.begin(), numeric.end(), column++) != numeric.end();
        html += (n ? "<th class=\"n\">" : "<th>") + QByteArray(name) + "</th>";
    }
    return html + "</tr></thead>\n";
}

// A missing value becomes a dash, so that it can't be taken for a reading of 0 dBm.
QByteArray dbm(const std::optional<int> &value)
{
    return value ? QByteArray::number(*value) + " dBm" : QByteArray("–");
}

// Seconds from 1970 as a clock reading, "2026-03-28 17:00:00".
QByteArray clockText(qint64 seconds)
{
    // Formatting as UTC keeps the computer's own time zone out of it. Seconds that count a local
    // clock reading therefore come out as that same reading, and the caller decides whether the
    // word UTC may follow.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toLatin1();
}

// Only for seconds that really count UTC; a reading of an unknown zone has to go through
// clockText() alone.
QByteArray utcText(qint64 seconds)
{
    return clockText(seconds) + " UTC";
}

QByteArray utcText(const QDateTime &time)
{
    return utcText(time.toSecsSinceEpoch());
}

// An offset of 0 is a known zone and is printed as one; only an empty optional reads as unknown.
QByteArray offsetNote(std::optional<int> offset)
{
    return offset ? " (UTC" + utcOffsetText(*offset).toLatin1() + ')' : QByteArray(" (zone unknown)");
}

// A moment as the report gives it: the local time with its offset, and UTC.
QByteArray localAndUtc(const QDateTime &utc, int offset)
{
    // toUTC() comes first because the time passed in may carry an offset of its own, as alarm
    // times can. Adding the offset then yields the local digits: 15:00 UTC with 7200 seconds
    // prints as 17:00. The sum is still labelled UTC inside Qt, so it is good for printing only,
    // and the second line uses the untouched moment.
    const QDateTime local = utc.toUTC().addSecs(offset);
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() + offsetNote(offset)
           + "<br><span class=\"quiet\">" + utcText(utc) + "</span>";
}

// A pass's own time, and UTC where the account says the zone.
QByteArray passMoment(const PassClock &clock, const WallClock &wall, std::optional<qint64> seconds)
{
    QByteArray html = isoWallClock(wall, ' ');
    // Without a zone, or without seconds for this pass, the clock reading stands alone and is
    // marked as such, with no UTC line.
    if (!clock.knowsZone() || !seconds)
        return html + offsetNote(std::nullopt);
    // The offset is the clock reading counted as seconds minus the true UTC seconds: a clock at
    // 17:00 for a pass at 15:00 UTC gives 7200. Taking it from the pass itself gives the right
    // offset on either side of a clock change.
    const int offset = int(civilSeconds(wall) - *seconds);
    return html + offsetNote(offset) + "<br><span class=\"quiet\">" + utcText(*seconds) + "</span>";
}

QByteArray groupName(int group)
{
    return Band::ChannelGroups[size_t(group)].name;
}

QByteArray groupRange(int group)
{
    return groupRangeText(group).toLatin1() + " MHz";
}

// Written to follow "when its level is" in methodParagraph(). The same value field is a level in
// dBm for a fixed threshold and a margin in dB above the floor.
QByteArray thresholdWords(const EvidenceReport &report)
{
    if (report.threshold.kind == BusyThreshold::Kind::Fixed)
        return "at or above " + dbmValueText(report.threshold.value) + " dBm";
    return "at or above its channel group's noise floor plus " + dbmValueText(report.threshold.value) + " dB";
}

// An alarm from its begin to its end, as the events file pairs them by group. A watch begun
// afresh while an alarm was on (its mask or rule changed) leaves that alarm without an end: the
// group's next begin closes it, so the end that follows is paired with its own begin.
struct AlarmSpan {
    // At least one of the two is set; an end alone is an alarm whose begin is not among the
    // events. The pointers lead into the vector given to alarmSpans(), which has to outlive the
    // spans.
    const AlarmEvent *begin = nullptr, *end = nullptr;
    // The later begin that closed this span. It is never set together with end, since a span
    // closed either way is no longer found as open.
    const AlarmEvent *watchBegunAgain = nullptr;
};

// Keeps at most one open span per group. Begin, begin, end of one group gives two spans: the first
// closed by the second begin, the second with its own end. Spans are added in the order of the
// events and never removed, so their indexes can serve as the alarm numbers.
std::vector<AlarmSpan> alarmSpans(const std::vector<AlarmEvent> &events)
{
    std::vector<AlarmSpan> spans;
    // Finds the group's span that has a begin but has been closed neither by an end nor by a later
    // begin.
    const auto openOf = [&](int group) {
        return std::find_if(spans.begin(), spans.end(), [&](const AlarmSpan &span) {
            return span.begin && !span.end && !span.watchBegunAgain && span.begin->group == group;
        });
    };
    for (const AlarmEvent &event : events) {
        const auto open = openOf(event.group);
        if (event.kind == AlarmEvent::Kind::Begin) {
            // The older span has to be closed before push_back(), which may move the vector's
            // elements and leave the iterator invalid.
            if (open != spans.end())
                open->watchBegunAgain = &event;
            spans.push_back({&event, nullptr});
        } else if (open != spans.end()) {
            open->end = &event;
        } else {
            // An end with nothing open is kept as a span of its own, so the alarm still gets a
            // number and a table row.
            spans.push_back({nullptr, &event});
        }
    }
    return spans;
}

// The column count has to match the table's header, so that the row spans its full width. With 250
// entries it reads "and 50 more"; with 200 or fewer there is no row.
QByteArray moreRows(size_t total, int columns)
{
    if (total <= size_t(ListedRows))
        return {};
    return "<tr><td colspan=\"" + QByteArray::number(columns) + "\" class=\"quiet\">and "
           + groupedNumber(qint64(total) - ListedRows) + " more</td></tr>\n";
}

// Returns plain text, not markup; warningsSection() does the escaping. A recording may add several
// entries, and an empty list means there is nothing to warn of.
QStringList readFirst(const EvidenceReport &report)
{
    QStringList problems;
    const QString recording = QFileInfo(report.recordingPath).fileName();
    if (const QString meta = report.meta.summary(report.metaPath); !meta.isEmpty())
        problems << meta;
    if (!report.metaRejected.isEmpty())
        problems << QStringLiteral("%1 is not used: %2, so it belongs to another recording")
                        .arg(QFileInfo(report.metaPath).fileName(), report.metaRejected);
    // Holds for an account that is absent as well as for one that was rejected, so a rejected
    // account leads to two entries: why it is not used, and what that costs.
    if (!report.account())
        problems << QStringLiteral(
            "The pass times are local times of an unknown zone: without the recording's "
            "account, no time here can be given in UTC.");
    problems << report.events.problems(report.eventsPath);
    for (const QString &warning : report.recordingWarnings)
        problems << QStringLiteral("%1: %2").arg(recording, warning);
    // Only a checksum that differs is raised here. One with nothing to compare against is told in
    // the integrity section alone.
    if (report.verification.outcome == Verification::Outcome::Differs)
        problems << report.verification.sentence;
    return problems;
}

QByteArray warningsSection(const EvidenceReport &report)
{
    const QStringList problems = readFirst(report);
    // With no problems the whole section is left out, heading and frame included.
    if (problems.isEmpty())
        return {};
    QByteArray html = "<section class=\"warnings\"><h2>Read this first</h2><ul>\n";
    for (const QString &problem : problems)
        html += "<li>" + text(problem) + "</li>\n";
    return html + "</ul></section>\n";
}

// The sign turns into a letter: -33.5 with 'N' and 'S' gives "33.50000° S". Exactly 0 takes the
// positive letter.
QByteArray coordinateText(double degrees, char positive, char negative)
{
    return QByteArray::number(std::abs(degrees), 'f', 5) + "° " + (degrees < 0 ? negative : positive);
}

QByteArray siteFacts(const RecordingMeta *account)
{
    // Without an account an empty description stands in, so the same rows appear and each reads
    // "not given".
    const SiteDescription site = account ? account->site : SiteDescription{};
    const QByteArray unknown = "<span class=\"quiet\">not given</span>";
    const auto given = [&](const QString &value) { return value.isEmpty() ? unknown : htmlLines(value); };
    QByteArray html = fact("Site", given(site.name)) + fact("Antenna", given(site.antenna))
                      + fact("Radio", given(site.radio));
    // A position needs both coordinates; one alone is treated as none.
    if (site.latitude && site.longitude)
        html += fact("Position", coordinateText(*site.latitude, 'N', 'S') + ", "
                                     + coordinateText(*site.longitude, 'E', 'W'));
    else
        html += fact("Position", unknown);
    // Notes are the one site fact whose row is dropped when empty, instead of being marked as not
    // given.
    if (!site.notes.isEmpty())
        html += fact("Site notes", htmlLines(site.notes));
    return html;
}

// Gives one line per span of the account, so a clock change during the recording shows as a second
// line with the pass and the UTC moment it starts from. An account without spans reads "not
// recorded".
QByteArray zoneFacts(const RecordingMeta &account)
{
    QByteArray html;
    for (const ZoneSpan &span : account.zones) {
        if (!html.isEmpty())
            html += "<br>";
        html += "UTC" + utcOffsetText(span.offsetSeconds).toLatin1();
        if (!span.abbreviation.isEmpty())
            html += " (" + text(span.abbreviation) + ')';
        if (!span.zone.isEmpty())
            html += ", " + text(span.zone);
        html += span.fromPass == 1
                    ? QByteArray(" from the first pass")
                    : " from pass " + groupedNumber(span.fromPass) + ", " + utcText(span.fromUtc);
    }
    return html.isEmpty() ? QByteArray("<span class=\"quiet\">not recorded</span>") : html;
}

// Lists the groups the account says were selected. measuredGroups() answers another question,
// namely which groups have passes counted in the recording.
QByteArray measuredGroupsText(const GroupSelection &groups)
{
    QByteArray names;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (groups[g])
            names += (names.isEmpty() ? "" : ", ") + QByteArray(Band::ChannelGroups[g].name);
    }
    return names.isEmpty() ? QByteArray("none") : names;
}

QByteArray whereAndWhen(const EvidenceReport &report)
{
    // Null when there is no account or it was rejected. The device, limits, groups and attenuation
    // rows are then left out, and the time zone row says why the times are local.
    const RecordingMeta *account = report.account();
    const PassTimeline &timeline = report.timeline;
    QByteArray html = "<section><h2>Where and when</h2><table class=\"facts\">\n" + siteFacts(account);
    html += fact("Recording", text(QFileInfo(report.recordingPath).fileName()) + ", "
                                  + groupedNumber(report.records) + " passes");
    if (account) {
        html += fact("Device",
                     text(account->device.isEmpty() ? QStringLiteral("not recorded") : account->device)
                         + (account->lineSpeed > 0 ? " at " + groupedNumber(account->lineSpeed) + " bit/s"
                                                   : QByteArray()));
        html +=
            fact("Frequency limits", Band::stepMHzText(channelIndexOf(account->lowTenths)) + "–"
                                         + Band::stepMHzText(channelIndexOf(account->highTenths)) + " MHz");
        html += fact("Groups measured", measuredGroupsText(account->groups));
        html += fact("Attenuation", QByteArray::number(account->attenuationDb) + " dB");
        html += fact("Time zone", zoneFacts(*account));
    } else {
        html += fact("Time zone",
                     "unknown: the pass times are the recording's local times, as its clock showed them");
    }
    // Both ends are needed, because the span and the share of time covered are told between them.
    // A recording without any dated pass gets a single row saying so.
    if (timeline.firstClock() && timeline.lastClock()) {
        html +=
            fact("First pass", passMoment(timeline.clock(), *timeline.firstClock(), timeline.firstSeconds()));
        html +=
            fact("Last pass", passMoment(timeline.clock(), *timeline.lastClock(), timeline.lastSeconds()));
        const qint64 span = timeline.spanSeconds();
        // 5400 seconds covered of a span of 7200 is 75 %. The cap holds the share at 100 % should
        // the covered time exceed the span, and a span of 0 gives 0 instead of a division by zero.
        const double covered =
            span > 0 ? std::min(100.0, 100.0 * double(timeline.coveredSeconds()) / double(span)) : 0;
        html += fact("Time covered", durationText(timeline.coveredSeconds()) + " of " + durationText(span)
                                         + ": " + "<span class=\"nowrap\">" + percentText(covered)
                                         + "</span>, in " + groupedNumber(timeline.datedPasses())
                                         + " passes of about " + durationText(timeline.passSeconds()) + "; "
                                         + groupedNumber(qint64(timeline.gaps().size()))
                                         + (timeline.gaps().size() == 1 ? " gap" : " gaps") + " of at least "
                                         + durationText(timeline.gapLimitSeconds()) + " between passes");
    } else {
        html += fact("Time", "no pass has a time that is a date");
    }
    // An outage whose gap is unknown adds nothing, so the sum speaks only for those that have one.
    // When it stays at 0 the text gives just the count.
    qint64 outageSeconds = 0;
    for (const OutageEvent &outage : report.events.outages)
        outageSeconds += outage.gapSeconds().value_or(0);
    html += fact("Outages",
                 groupedNumber(qint64(report.events.outages.size())) + " recorded"
                     + (outageSeconds > 0 ? ", " + durationText(outageSeconds) + " from pass to pass in all"
                                          : QByteArray()));
    return html + "</table></section>\n";
}

// Translates events, which name passes, into rows of the picture. The labels use the index in the
// full list, so an event that gets no mark leaves its number out and the others still match their
// tables.
std::vector<WaterfallMark> waterfallMarks(const EvidenceReport &report)
{
    std::vector<WaterfallMark> marks;
    const Waterfall &waterfall = report.waterfall;
    // Gives -1 both for an event without a pass number and for a pass that no row holds; the
    // callers below have to deal with it before using the row.
    const auto rowOf = [&](const std::optional<qint64> &pass) {
        return pass ? waterfall.rowOfPosition(*pass) : -1;
    };
    const std::vector<AlarmSpan> spans = alarmSpans(report.events.alarms);
    for (size_t i = 0; i < spans.size() && i < size_t(ListedRows); ++i) {
        // An alarm whose begin is not known has no first row to start a frame from, so it appears
        // in the table only.
        const AlarmEvent *begin = spans[i].begin;
        if (!begin)
            continue;
        const int first = rowOf(begin->firstPass);
        if (first < 0)
            continue;
        const AlarmEvent *end = spans[i].end;
        const AlarmEvent *again = spans[i].watchBegunAgain;
        // The frame ends at the row of the alarm's last pass, or where the group's next begin
        // closed it, or at the bottom row when it was never closed. A pass no row holds gives -1,
        // and the maximum then keeps the frame on its first row: first 40 and end -1 give 40.
        const int last = end     ? std::max(first, rowOf(end->lastPass))
                         : again ? std::max(first, rowOf(again->firstPass))
                                 : waterfall.rowCount() - 1;
        marks.push_back({WaterfallMark::Kind::Alarm, QStringLiteral("A%1").arg(i + 1), first,
                         std::max(first, last), begin->group});
    }
    // The mark sits where passes resume, so an outage with no pass after it gets none.
    for (size_t i = 0; i < report.events.outages.size() && i < size_t(ListedRows); ++i) {
        if (const int row = rowOf(report.events.outages[i].nextPass); row >= 0)
            marks.push_back({WaterfallMark::Kind::Outage, QStringLiteral("O%1").arg(i + 1), row, row, {}});
    }
    for (size_t i = 0; i < report.events.notes.size() && i < size_t(ListedRows); ++i) {
        if (const int row = rowOf(report.events.notes[i].pass); row >= 0)
            marks.push_back({WaterfallMark::Kind::Note, QStringLiteral("N%1").arg(i + 1), row, row, {}});
    }
    return marks;
}

QByteArray waterfallSection(const EvidenceReport &report)
{
    const Waterfall &waterfall = report.waterfall;
    QByteArray caption =
        "The last level of every step (across, 895.8–934.0 MHz) in every pass (down, the time "
        "axis on the left in the recording's local time)";
    // Only said once rows were merged. As the waterfall has at most 1024 rows, 1500 passes don't
    // fit one by one, and each row takes 2.
    if (waterfall.passesPerRow() > 1)
        caption += "; each row shows the strongest reading of its " + groupedNumber(waterfall.passesPerRow())
                   + " passes";
    caption += ". Grey: no reading. Marked: alarms (A, framed in red over their group), outages (O, magenta) "
               "and notes (N, white dashes), numbered as in their tables below.";
    return "<section><h2>The band over time</h2><figure>" + waterfallFigure(waterfall, waterfallMarks(report))
           + "<figcaption>" + caption + "</figcaption></figure></section>\n";
}

// These sentences describe how gatherEvidence() arrives at its figures, so a change to the floor,
// the thresholds or the samples counted there has to be followed here.
QByteArray methodParagraph(const EvidenceReport &report)
{
    QByteArray html =
        "<p>A step is busy in a pass when its level is " + thresholdWords(report)
        + ". A channel group is busy in a pass when at least one of its measured steps is; its "
          "occupancy is the share of the passes that measured it in which it was busy. The "
          "figures count the last level of every pass, one sample per pass (a record's peak and "
          "average levels are running figures and are not counted), and each says how many "
          "samples it rests on.";
    if (report.threshold.kind == BusyThreshold::Kind::AboveFloor)
        html +=
            " A group's noise floor is the median of every last level of its steps over the recording, so "
            "each group has a threshold of its own, given in the table.";
    return html + "</p>\n";
}

QByteArray occupancyTable(const EvidenceReport &report)
{
    // Decides both the heading and the content of the third column, which have to change together.
    const bool aboveFloor = report.threshold.kind == BusyThreshold::Kind::AboveFloor;
    QByteArray html = "<table>"
                      + header({"Group", "MHz", aboveFloor ? "Floor / threshold" : "Threshold",
                                "Passes measured", "Busy passes", "Occupancy", "90th pct.", "Strongest"},
                               {2, 3, 4, 5, 6, 7});
    for (const GroupEvidence &group : report.groups) {
        const OccupancyFigures &f = group.figures;
        html += "<tr>" + cell(groupName(group.group)) + cell(groupRangeText(group.group).toLatin1());
        // Tells a group never measured from one measured and never busy, which would show 0 % in
        // its row. The colspan covers the six columns after Group and MHz.
        if (f.passesMeasured == 0) {
            html += "<td colspan=\"6\" class=\"quiet\">not measured</td></tr>\n";
            continue;
        }
        QByteArray threshold =
            group.thresholdDbm ? dbmValueText(*group.thresholdDbm) + " dBm" : QByteArray("–");
        // Both numbers are shown, so a reader can check the margin: a floor of -95 dBm with a
        // margin of 10 stands beside a threshold of -85 dBm.
        if (aboveFloor)
            threshold = dbm(group.floorDbm) + " / " + threshold;
        html +=
            cell(threshold, true) + cell(groupedNumber(f.passesMeasured), true)
            + cell(groupedNumber(f.passesAtOrAbove), true) + cell(percentText(f.percentAtOrAbove()), true)
            + cell(dbm(f.percentile90Dbm), true)
            + cell(dbm(f.maxDbm) + "<br><span class=\"quiet\">" + passTime(f.strongestTime) + "</span>", true)
            + "</tr>\n";
    }
    return html + "</table>\n";
}

// Describes a run by its passes, its length when both ends are dated, and its first and last pass
// time.
QByteArray runText(const EvidenceReport &report, const BusyRuns::Run &run)
{
    if (run.passes == 0)
        return "none";
    QByteArray html = groupedNumber(run.passes) + (run.passes == 1 ? " pass" : " passes");
    // The difference of the two pass times leaves out the last pass itself, so one pass length is
    // added. With passes of 10 seconds, a run from second 0 to second 50 lasts 60, and a run of a
    // single pass lasts 10 instead of 0.
    if (run.first.seconds && run.last.seconds)
        html += ", " + durationText(*run.last.seconds - *run.first.seconds + report.timeline.passSeconds());
    return html + "<br><span class=\"quiet\">" + passTime(run.first.text()) + " to "
           + passTime(run.last.text()) + "</span>";
}

QByteArray busyTable(const EvidenceReport &report)
{
    QByteArray html = "<table>" + header({"Group", "Busiest hour of the day", "Longest busy run"});
    for (const GroupEvidence &group : report.groups) {
        // Groups without a measured pass are skipped here; occupancyTable() already lists them as
        // not measured.
        if (group.figures.passesMeasured == 0)
            continue;
        // The dash stays when the group has no busiest hour at all.
        QByteArray hour = "–";
        // Has to be tested before the next case: when every hour has the same share, naming one of
        // them as the busiest would mislead.
        if (group.busiestHour && group.busiestHourCell.passesAtOrAbove > 0 && group.sameEveryHour) {
            hour = "none: " + percentText(group.busiestHourCell.percent()) + " in every hour";
        } else if (group.busiestHour && group.busiestHourCell.passesAtOrAbove > 0) {
            // Hour 9 gives "09:00–10:00" and hour 23 gives "23:00–24:00", so the end of the day is
            // not written as 00:00.
            const QByteArray from = QByteArray::number(*group.busiestHour).rightJustified(2, '0');
            const QByteArray to = QByteArray::number(*group.busiestHour + 1).rightJustified(2, '0');
            hour = from + ":00–" + to + ":00: " + percentText(group.busiestHourCell.percent()) + " of "
                   + groupedNumber(group.busiestHourCell.passesMeasured) + " passes";
        } else if (group.busiestHour) {
            // There are passes to compare, but none of them reached the threshold, so naming an
            // hour with 0 % would say nothing.
            hour = "never busy";
        }
        html += "<tr>" + cell(groupName(group.group)) + cell(hour) + cell(runText(report, group.longestRun))
                + "</tr>\n";
    }
    return html + "</table>\n";
}

// Goes by the passes counted and not by the account, so it works without one. The hourly chart
// gets it to tell the groups with data from those without.
GroupFlags measuredGroups(const EvidenceReport &report)
{
    GroupFlags measured{};
    for (size_t g = 0; g < measured.size(); ++g)
        measured[g] = report.groups[g].figures.passesMeasured > 0;
    return measured;
}

// The method comes before the tables because their columns rest on its definitions of a busy step
// and a busy group.
QByteArray occupancySection(const EvidenceReport &report)
{
    return "<section><h2>Occupancy per channel group</h2>\n" + methodParagraph(report)
           + occupancyTable(report) + "<h3>When the groups were busy</h3>\n" + busyTable(report)
           + "<p class=\"quiet\">The busiest hour is the hour of the day, over all the days of the "
             "recording, "
             "with the largest share of busy passes. A busy run ends at a pass in which the group was not "
             "busy and at a gap between passes.</p></section>\n";
}

QByteArray hourlySection(const EvidenceReport &report)
{
    // The chart is given the same group thresholds as the occupancy table, so the two agree on
    // what counts as busy.
    const qint64 days = report.hourly.days();
    return "<section><h2>When in the day</h2><figure>"
           + hourlyChart(report.hourly, report.groupThresholds(), measuredGroups(report))
           + "<figcaption>The occupancy of each channel group by hour of the day (the pass times' own "
             "clock), "
             "in per cent, over the "
           + groupedNumber(days) + (days == 1 ? " day" : " days")
           + " the recording covers; the last row counts the passes behind each hour. Grey: no passes in "
             "that "
             "hour.</figcaption></figure></section>\n";
}

QByteArray carriersSection(const EvidenceReport &report)
{
    // The two limits named are the peak table's defaults. They hold because gatherEvidence() calls
    // findPeaks() without limits of its own; passing others there would make this sentence wrong.
    QByteArray html =
        "<section><h2>Carriers</h2><p>The peaks of the strongest level each step reached over the "
        "recording that stand at least "
        + dbmValueText(DefaultPeakAboveFloorDb) + " dB above that trace's noise floor and "
        + dbmValueText(DefaultPeakProminenceDb)
        + " dB out of it, as the analyzer's peak table finds them, strongest first.</p>\n";
    if (report.carriers.empty())
        return html + "<p>None.</p></section>\n";
    html += "<table>"
            + header({"MHz", "Group", "Strongest", "At", "90th pct.", "Busy", "Passes measured"},
                     {0, 2, 4, 5, 6});
    // Rows keep the order in which the peaks were found. The strongest level comes from the peak,
    // while the time and the busy share come from the step's figures at its group's threshold.
    for (const CarrierEvidence &carrier : report.carriers) {
        const OccupancyFigures &f = carrier.figures;
        html += "<tr>" + cell(Band::stepMHzText(carrier.step), true)
                + cell(groupName(Band::groupOfStep(carrier.step)))
                + cell(QByteArray::number(carrier.strongestDbm) + " dBm", true)
                + cell(passTime(f.strongestTime)) + cell(dbm(f.percentile90Dbm), true)
                + cell(percentText(f.percentAtOrAbove()), true) + cell(groupedNumber(f.passesMeasured), true)
                + "</tr>\n";
    }
    return html + "</table></section>\n";
}

QByteArray passRef(const std::optional<qint64> &pass)
{
    return pass ? "pass " + groupedNumber(*pass) : QByteArray("the recording before");
}

QByteArray outagesSection(const EvidenceReport &report)
{
    const std::vector<OutageEvent> &outages = report.events.outages;
    QByteArray html = "<section><h2>Outages</h2>\n";
    if (outages.empty()) {
        html += "<p>No outage recorded.</p>\n";
    } else {
        html += "<table>"
                + header({"", "Link back", "Cause", "Last pass before", "First pass after", "Gap"}, {5});
        // The loop index is also the outage's number, as in waterfallMarks(); sorting or filtering
        // the rows here would break the match with the picture.
        for (size_t i = 0; i < outages.size() && i < size_t(ListedRows); ++i) {
            const OutageEvent &o = outages[i];
            const auto passText = [&](const std::optional<qint64> &pass,
                                      const std::optional<QDateTime> &time) {
                return passRef(pass)
                       + (time ? "<br><span class=\"quiet\">" + utcText(*time) + "</span>" : QByteArray());
            };
            // An outage without a known gap gets a dash, not a length of 0.
            const auto gap = o.gapSeconds();
            html += "<tr>" + cell("O" + QByteArray::number(qsizetype(i) + 1))
                    + cell(localAndUtc(o.time, o.utcOffsetSeconds)) + cell(text(outageCauseText(o.cause)))
                    + cell(passText(o.lastPass, o.lastPassUtc)) + cell(passText(o.nextPass, o.nextPassUtc))
                    + cell(gap ? durationText(*gap) : QByteArray("–"), true) + "</tr>\n";
        }
        html += moreRows(outages.size(), 6) + "</table>\n";
    }
    // Gaps are found from the pass times and not from the events file, so they can appear although
    // no outage was recorded.
    const std::vector<PassTimeline::Gap> &gaps = report.timeline.gaps();
    if (!gaps.empty()) {
        html += "<h3>Gaps between passes</h3><table>"
                + header({"After pass", "Next pass", "From", "To", "Gap"}, {0, 1, 4});
        for (size_t i = 0; i < gaps.size() && i < size_t(ListedRows); ++i) {
            const PassTimeline::Gap &gap = gaps[i];
            // The seconds of a gap count UTC only when the clock knows the zone; otherwise they
            // count the recording's local readings, and the label UTC has to be left off.
            const bool utc = report.timeline.clock().knowsZone();
            const auto when = [&](qint64 seconds) { return utc ? utcText(seconds) : clockText(seconds); };
            html += "<tr>" + cell(groupedNumber(gap.lastPass), true) + cell(groupedNumber(gap.nextPass), true)
                    + cell(when(gap.fromSeconds)) + cell(when(gap.toSeconds))
                    + cell(durationText(gap.seconds()), true) + "</tr>\n";
        }
        html += moreRows(gaps.size(), 5) + "</table>\n";
    }
    return html + "</section>\n";
}

// The reading is given with the mask level beside it, so the amount by which it stands above can
// be read off.
QByteArray alarmReading(const AlarmEvent &event)
{
    return Band::stepMHzText(event.strongest.step) + " MHz, " + QByteArray::number(event.strongest.dbm)
           + " dBm (mask " + dbmValueText(event.strongest.maskDbm) + " dBm)";
}

QByteArray alarmTime(const AlarmEvent &event)
{
    // The event's time brings its own offset, so the local time can be shown even when the account
    // is missing or rejected.
    return event.time ? localAndUtc(*event.time, event.time->offsetFromUtc()) : QByteArray("no time kept");
}

QByteArray alarmsSection(const EvidenceReport &report)
{
    // Built again from the same events as in waterfallMarks(). The same input gives the same
    // order, and so the same A numbers.
    const std::vector<AlarmSpan> spans = alarmSpans(report.events.alarms);
    QByteArray html = "<section><h2>Alarms</h2>\n";
    if (spans.empty())
        return html + "<p>No alarm recorded.</p></section>\n";
    html += "<table>" + header({"", "Group", "Began", "Ended", "Lasted", "Strongest reading"}, {4});
    for (size_t i = 0; i < spans.size() && i < size_t(ListedRows); ++i) {
        const AlarmSpan &span = spans[i];
        // A span has a begin or an end, so one of the two can always be read; the group is the
        // same in both.
        const AlarmEvent &any = span.begin ? *span.begin : *span.end;
        const QByteArray began =
            span.begin ? alarmTime(*span.begin) : QByteArray("before the recording's events");
        // A known end is shown first. Without one, a later begin of the group means the end was
        // never written, and only an alarm with neither counts as still on.
        const QByteArray ended = span.end               ? alarmTime(*span.end)
                                 : span.watchBegunAgain ? QByteArray("not known: the watch began again")
                                                        : QByteArray("still on at the last event");
        QByteArray lasted = "–";
        // The length is taken from the end event and not computed from the two times, so it can be
        // shown even for an alarm whose begin is missing.
        if (span.end && span.end->durationSeconds)
            lasted = durationText(*span.end->durationSeconds);
        // The strongest reading comes from the end event when there is one, and from the begin
        // otherwise.
        html += "<tr>" + cell("A" + QByteArray::number(qsizetype(i) + 1)) + cell(groupName(any.group))
                + cell(began) + cell(ended) + cell(lasted, true)
                + cell(alarmReading(span.end ? *span.end : any)) + "</tr>\n";
    }
    return html + moreRows(spans.size(), 6) + "</table></section>\n";
}

QByteArray notesSection(const EvidenceReport &report)
{
    const std::vector<Note> &notes = report.events.notes;
    QByteArray html = "<section><h2>Notes</h2>\n";
    if (notes.empty())
        return html + "<p>No notes.</p></section>\n";
    html += "<table>" + header({"", "Pass", "Note", "Written"});
    for (size_t i = 0; i < notes.size() && i < size_t(ListedRows); ++i) {
        const Note &note = notes[i];
        QByteArray written = localAndUtc(note.lastWritten, note.utcOffsetSeconds);
        // The first writing counts as a version, so the changes are one fewer: 2 versions read
        // "changed 1 time", 3 read "changed 2 times". A note written once shows a single time.
        if (note.versions > 1)
            written += "<br><span class=\"quiet\">changed " + QByteArray::number(note.versions - 1)
                       + (note.versions == 2 ? " time" : " times") + "; first written "
                       + utcText(note.firstWritten) + "</span>";
        html += "<tr>" + cell("N" + QByteArray::number(qsizetype(i) + 1))
                + cell(groupedNumber(note.pass) + "<br><span class=\"quiet\">"
                       + passTime(note.passTime.toUtf8()) + "</span>")
                + cell(htmlLines(note.text)) + cell(written) + "</tr>\n";
    }
    return html + moreRows(notes.size(), 4) + "</table></section>\n";
}

// Builds one list item: the group's name and range, then the figures its rank rests on.
QByteArray adviceSentence(const EvidenceReport &report, const GroupAdvice &advice)
{
    const OccupancyFigures &f = advice.figures;
    const GroupEvidence &group = report.groups[size_t(advice.group)];
    QByteArray html = "<b>" + groupName(advice.group) + "</b> (" + groupRange(advice.group) + "): ";
    // Comes before the limits are looked at, because a group without passes has no figures to put
    // in the rest of the sentence.
    if (f.passesMeasured == 0)
        return html + "not measured in this recording.";
    // A group outside the limits still gets its figures after this remark; it is kept out of the
    // subtitle, not out of the list.
    if (!advice.usable)
        html += "outside the frequency limits, so not offered; ";
    html += "busy in " + percentText(f.percentAtOrAbove()) + " of " + groupedNumber(f.passesMeasured)
            + " passes at " + (group.thresholdDbm ? dbmValueText(*group.thresholdDbm) : QByteArray("–"))
            + " dBm or above, 90 % of its levels at or below " + dbm(f.percentile90Dbm) + ", strongest "
            + dbm(f.maxDbm);
    // The run is mentioned only when there is one, which spares a group that was never busy a run
    // of 0 passes.
    if (group.longestRun.passes > 0)
        html += ", longest busy run " + groupedNumber(group.longestRun.passes)
                + (group.longestRun.passes == 1 ? " pass" : " passes");
    return html + '.';
}

QByteArray recommendationSection(const EvidenceReport &report)
{
    QByteArray html = "<section><h2>Recommendation</h2><p>The channel groups, cleanest first, ranked as the "
                      "analyzer's channel-group advice ranks them: the share of busy passes, then the 90th "
                      "percentile, the median and the strongest level, the weaker first.</p><ol>\n";
    // The list is numbered in the order of report.advice and nothing is sorted here, so a change
    // to the ranking in the advice has to be followed in the sentence above.
    for (const GroupAdvice &advice : report.advice)
        html += "<li>" + adviceSentence(report, advice) + "</li>\n";
    return html + "</ol></section>\n";
}

QByteArray integritySection(const EvidenceReport &report)
{
    const Verification &v = report.verification;
    QByteArray verdict;
    // Each outcome sets its own lead-in. A new outcome needs a case of its own, or its sentence
    // would stand without one.
    switch (v.outcome) {
    case Verification::Outcome::AsSaved: verdict = "<b>Verified</b>: "; break;
    case Verification::Outcome::Differs: verdict = "<b>Does not verify</b>: "; break;
    case Verification::Outcome::NothingToCompare: verdict = "<b>Cannot be verified</b>: "; break;
    }
    // Only an accepted account may name the recording program; one that belongs to another
    // recording must not speak for this one.
    const RecordingMeta *account = report.account();
    QByteArray html = "<section><h2>Integrity</h2><table class=\"facts\">\n";
    // The checksum may be empty, and the cell then says that none was made instead of staying
    // blank.
    html += fact("SHA-256", "<span class=\"checksum\">"
                                + (v.sha256.isEmpty() ? QByteArray("not made") : v.sha256) + "</span>");
    html += fact("Verification", verdict + text(v.sentence));
    html += fact("Recorded by", account && !account->programVersion.isEmpty()
                                    ? "SpectrumScope " + text(account->programVersion)
                                    : QByteArray("<span class=\"quiet\">not recorded</span>"));
    html += fact("Report by", "spectrumscope-report " + text(report.reportVersion));
    return html
           + "</table><p class=\"quiet\">The checksum covers the recording's own file; its events file is a "
             "log that notes may lengthen, and each of its lines carries its own time. "
             "<code>spectrumscope-report verify</code> checks it again.</p></section>\n";
}

QByteArray title(const EvidenceReport &report)
{
    const RecordingMeta *account = report.account();
    const QString recording = QFileInfo(report.recordingPath).fileName();
    // The site name from an accepted account comes first, then the file name. The result is
    // escaped already and has to be used as it is.
    return account && !account->site.name.isEmpty() ? text(account->site.name) : text(recording);
}

QByteArray subtitle(const EvidenceReport &report)
{
    QByteArray html = "Spectrum survey report of " + text(QFileInfo(report.recordingPath).fileName());
    // The advice is ordered cleanest first, so the first group that is both inside the limits and
    // measured is the one to name. When none qualifies, the sentence is left out.
    const auto cleanest =
        std::find_if(report.advice.begin(), report.advice.end(), [](const GroupAdvice &advice) {
            return advice.usable && advice.figures.passesMeasured > 0;
        });
    if (cleanest != report.advice.end())
        html += ". Cleanest channel group: " + groupName(cleanest->group) + ", busy in "
                + percentText(cleanest->figures.percentAtOrAbove()) + " of its passes";
    return html + '.';
}

}  // namespace

// No clock is read here: the time of making comes from the caller and is printed in UTC in the
// footer.
QByteArray htmlReport(const EvidenceReport &report, const QDateTime &madeAt)
{
    // Used in the page's title and again in its heading, so it must hold escaped text without
    // tags.
    const QByteArray heading = title(report);
    // The charset has to be stated, since the fragments carry dashes and degree signs as UTF-8
    // bytes.
    QByteArray html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>" + heading
                      + " – spectrum survey report</title>\n<style>" + Style + "</style></head><body>\n";
    html += "<header><h1>" + heading + "</h1><p class=\"sub\">" + subtitle(report) + "</p></header>\n";
    // Warnings come first because they limit how far the figures below can be relied on, and the
    // recommendation stands ahead of the tables that support it. warningsSection() may add
    // nothing.
    html += warningsSection(report) + whereAndWhen(report) + recommendationSection(report)
            + waterfallSection(report) + occupancySection(report) + hourlySection(report)
            + carriersSection(report) + outagesSection(report) + alarmsSection(report) + notesSection(report)
            + integritySection(report);
    html += "<footer>Made " + utcText(madeAt) + " by spectrumscope-report " + text(report.reportVersion)
            + ".</footer>\n</body></html>\n";
    return html;
}
