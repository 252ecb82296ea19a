/*
 * Turns the report tool's command line into ReportOptions, and supplies its help text and its
 * progress bar. parseReportArguments() settles the command first, then reads the other arguments
 * from left to right, checking each option against the table in knownOptions() before a branch
 * converts its value. Rules that involve several options are checked after the loop, so the order
 * in which options are typed does not matter to them. The first error ends the parse and is
 * returned as text in place of options.
 */
#include "ReportOptions.h"

#include "analyzer/FrequencyView.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// The upper limit of --above-floor for html only; for peaks the same option goes through
// decibelsOf(), which allows up to 199.
constexpr double MaxAboveFloorDb = 100;

// The missing options tell the caller that the parse failed; a successful parse returns options
// and an empty error.
ParsedArguments badArguments(const QString &error)
{
    return {std::nullopt, error};
}

// Holds on both sides of zero: a margin may run from -100 to 100 dB, so a mask can also lie below
// the measured levels.
constexpr int MaskMarginLimitDb = 100;

// One option by its long name, whether a value belongs to it, and the commands that accept it.
struct KnownOption {
    const char *name;
    bool takesValue;
    QList<ReportOptions::Command> commands;
};

// An option needs both an entry here and a branch in parseReportArguments(): without the entry it
// is unknown, and without the branch it is accepted and has no effect. Verify is in no entry, so
// it takes no option but the help ones, which are handled before the table is searched.
const QList<KnownOption> &knownOptions()
{
    using C = ReportOptions::Command;
    // Built once and shared by each call, which the search below relies on: it takes begin() and
    // end() from separate calls, and both must belong to the same list.
    static const QList<KnownOption> options = {
        {"--output",
         true,
         {C::Csv, C::RtlPower, C::Waterfall, C::Occupancy, C::Html, C::Peaks, C::Power, C::Events, C::Mask}},
        {"--from", true, {C::Waterfall, C::Power}},
        {"--to", true, {C::Waterfall, C::Power}},
        {"--level", true, {C::Waterfall}},
        {"--threshold", true, {C::Occupancy, C::Html}},
        {"--csv", false, {C::Occupancy}},
        {"--pass", true, {C::Peaks, C::Power}},
        {"--trace", true, {C::Peaks, C::Power}},
        {"--above-floor", true, {C::Peaks, C::Html}},
        {"--prominence", true, {C::Peaks}},
        {"--group", true, {C::Power}},
        {"--mask", true, {C::Events}},
        {"--mask-k", true, {C::Events}},
        {"--mask-m", true, {C::Events}},
        {"--mask-c", true, {C::Events}},
        {"--mask-h", true, {C::Events}},
        {"--statistic", true, {C::Mask}},
        {"--margin", true, {C::Mask}},
    };
    return options;
}

// The names must match exactly, so "Peak" is refused.
std::optional<LevelField> levelFieldNamed(const QString &name)
{
    if (name == QLatin1String("last"))
        return LevelField::Last;
    if (name == QLatin1String("peak"))
        return LevelField::Peak;
    if (name == QLatin1String("average"))
        return LevelField::Average;
    return std::nullopt;
}

// A number of dB from 0 to 199, the span of the recorded levels.
std::optional<double> decibelsOf(const QString &text)
{
    bool ok = false;
    const double db = text.toDouble(&ok);
    return ok && std::isfinite(db) && db >= 0 && db <= 199 ? std::optional<double>(db) : std::nullopt;
}

}  // namespace

// Reads a date with an optional time of day. With endOfRange a date alone becomes 23:59:59 of that
// day, so the whole day is included. A time without seconds gets second 0 in both cases: --to with
// 10:15 ends at 10:15:00 and leaves out a pass at 10:15:30.
std::optional<WallClock> parseTimeArgument(const QString &text, bool endOfRange)
{
    // Hour and minute come together or not at all, and the seconds may follow only after them. A
    // "T" or a blank separates date and time.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    WallClock clock;
    clock.year = match.captured(1).toInt();
    clock.month = match.captured(2).toInt();
    clock.day = match.captured(3).toInt();
    if (match.hasCaptured(4)) {
        clock.hour = match.captured(4).toInt();
        clock.minute = match.captured(5).toInt();
        clock.second = match.hasCaptured(6) ? match.captured(6).toInt() : 0;
    } else if (endOfRange) {
        clock.hour = 23;
        clock.minute = clock.second = 59;
    }
    // The pattern checks only the number of digits; a month 13, a 30th of February or an hour 25
    // is caught here.
    if (clock.year < 1 || !clock.date().isValid() || !clock.time().isValid())
        return std::nullopt;
    return clock;
}

// Returns options with an empty error, or no options and the reason. A repeated option replaces
// its earlier value, except for the mask's rule values, which are collected in the order given.
ParsedArguments parseReportArguments(const QStringList &arguments)
{
    using C = ReportOptions::Command;
    ReportOptions options;
    if (arguments.isEmpty())
        return badArguments(QStringLiteral("no command given"));

    const QString &command = arguments.front();
    // Returns the options as they were constructed, with no command set and no FILE asked for.
    if (command == QLatin1String("--help") || command == QLatin1String("-h")
        || command == QLatin1String("help"))
        return {options, {}};
    static const QList<std::pair<QString, C>> commands = {{QStringLiteral("csv"), C::Csv},
                                                          {QStringLiteral("rtl-power"), C::RtlPower},
                                                          {QStringLiteral("waterfall"), C::Waterfall},
                                                          {QStringLiteral("occupancy"), C::Occupancy},
                                                          {QStringLiteral("peaks"), C::Peaks},
                                                          {QStringLiteral("power"), C::Power},
                                                          {QStringLiteral("html"), C::Html},
                                                          {QStringLiteral("verify"), C::Verify},
                                                          {QStringLiteral("events"), C::Events},
                                                          {QStringLiteral("mask"), C::Mask}};
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [&](const auto &entry) { return entry.first == command; });
    if (found == commands.end())
        return badArguments(QStringLiteral("unknown command \"%1\"").arg(command));
    // Has to be set before the loop, because the command decides which options are allowed and how
    // --from, --to and --above-floor are read.
    options.command = found->second;

    QStringList positional;
    bool optionsEnded = false;
    // Notes that the option was typed, so that --threshold is seen to clash with --above-floor
    // even when its value equals the default.
    bool thresholdGiven = false;
    // The frequencies of power are kept apart from options.from and options.to, which hold times,
    // and become steps after the loop.
    std::optional<double> fromMHz, toMHz;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString argument = arguments[i];
        // A lone "-" counts as a positional argument, and after "--" everything does, so a
        // recording whose name begins with a dash can still be given.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            positional << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Help drops whatever was read so far and skips the checks after the loop, but an error
        // further left has already ended the parse.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.command = C::Help;
            return {options, {}};
        }
        std::optional<QString> inlineValue;
        // Only long options are split, and at the first equals sign: "--output=a=b.csv" gives the
        // value "a=b.csv", while "-o=x" stays whole and is refused as unknown.
        if (const qsizetype equals = argument.indexOf(QLatin1Char('='));
            argument.startsWith(QLatin1String("--")) && equals > 0) {
            inlineValue = argument.mid(equals + 1);
            argument.truncate(equals);
        }
        // From here on only the long name occurs, in the table, in the branches and in the
        // messages.
        if (argument == QLatin1String("-o"))
            argument = QStringLiteral("--output");
        const auto known =
            std::find_if(knownOptions().begin(), knownOptions().end(),
                         [&](const KnownOption &o) { return argument == QLatin1String(o.name); });
        if (known == knownOptions().end())
            return badArguments(QStringLiteral("unknown option \"%1\"").arg(argument));
        if (!known->commands.contains(options.command))
            return badArguments(QStringLiteral("option %1 is not for %2").arg(argument, command));
        QString value;
        // The next argument is taken as the value even when it begins with a dash. That is what
        // lets "--margin -6" work, but "--output --csv" names a file "--csv".
        if (known->takesValue) {
            if (inlineValue)
                value = *inlineValue;
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                return badArguments(QStringLiteral("option %1 needs a value").arg(argument));
        } else if (inlineValue) {
            // Also reached by "--csv=", since an empty value after the equals sign still counts as
            // given.
            return badArguments(QStringLiteral("option %1 takes no value").arg(argument));
        }

        if (argument == QLatin1String("--output")) {
            if (value.isEmpty())
                return badArguments(QStringLiteral("option --output needs a file name"));
            // An empty name stands for standard output, the same as leaving the option out.
            options.output = value == QLatin1String("-") ? QString() : value;
        } else if ((argument == QLatin1String("--from") || argument == QLatin1String("--to"))
                   && options.command == C::Power) {
            bool ok = false;
            const double mhz = value.toDouble(&ok);
            // The small allowance keeps the band's own ends valid when rounding puts a typed
            // number just outside them.
            if (!ok || !std::isfinite(mhz) || mhz < FrequencyView::BandStartMHz - 1e-9
                || mhz > FrequencyView::BandStopMHz + 1e-9)
                return badArguments(
                    QStringLiteral("%1 \"%2\" is no frequency from 895.8 to 934.0 MHz").arg(argument, value));
            (argument == QLatin1String("--to") ? toMHz : fromMHz) = mhz;
        } else if (argument == QLatin1String("--from") || argument == QLatin1String("--to")) {
            // Passed on as endOfRange, so a date alone starts at the beginning of its day for
            // --from and reaches to its end for --to.
            const bool isTo = argument == QLatin1String("--to");
            const auto clock = parseTimeArgument(value, isTo);
            if (!clock)
                return badArguments(QStringLiteral("%1 \"%2\" is no time of the form YYYY-MM-DD[THH:MM[:SS]]")
                                        .arg(argument, value));
            (isTo ? options.to : options.from) = clock;
        } else if (argument == QLatin1String("--level") || argument == QLatin1String("--trace")) {
            const std::optional<LevelField> field = levelFieldNamed(value);
            if (!field)
                return badArguments(
                    QStringLiteral("%1 \"%2\" is none of last, peak, average").arg(argument, value));
            // Both options may share this field because no command accepts the two together:
            // --level belongs to waterfall, --trace to peaks and power.
            options.level = *field;
        } else if (argument == QLatin1String("--threshold")) {
            bool ok = false;
            const double dbm = value.toDouble(&ok);
            if (!ok || !std::isfinite(dbm) || dbm < -200 || dbm > 0)
                return badArguments(
                    QStringLiteral("--threshold \"%1\" is no level from -200 to 0 dBm").arg(value));
            options.thresholdDbm = dbm;
            thresholdGiven = true;
        } else if (argument == QLatin1String("--above-floor") && options.command == C::Html) {
            // The html branch has to stand before the general one for --above-floor further down,
            // which would store the margin among the peak criteria instead.
            bool ok = false;
            const double db = value.toDouble(&ok);
            if (!ok || !std::isfinite(db) || db < 0 || db > MaxAboveFloorDb)
                return badArguments(QStringLiteral("--above-floor \"%1\" is no margin from 0 to %2 dB")
                                        .arg(value)
                                        .arg(MaxAboveFloorDb));
            options.aboveFloorDb = db;
        } else if (argument == QLatin1String("--csv")) {
            options.occupancyCsv = true;
        } else if (argument == QLatin1String("--pass")) {
            static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
            // Up to 18 digits always fit a qint64, so toLongLong() cannot overflow here; the
            // second test is left to refuse 0. Signs and blanks already fail the pattern.
            if (!digits.match(value).hasMatch() || value.toLongLong() < 1)
                return badArguments(QStringLiteral("--pass \"%1\" is no pass number (1 or more)").arg(value));
            options.pass = value.toLongLong();
        } else if (argument == QLatin1String("--above-floor") || argument == QLatin1String("--prominence")) {
            const std::optional<double> db = decibelsOf(value);
            if (!db)
                return badArguments(
                    QStringLiteral("%1 \"%2\" is no number of dB from 0 to 199").arg(argument, value));
            (argument == QLatin1String("--prominence") ? options.peaks.prominenceDb
                                                       : options.peaks.aboveFloorDb) = *db;
        } else if (argument == QLatin1String("--group")) {
            const int group = Band::groupNamed(value);
            // A negative index means no such group and must not reach the table lookup below.
            if (group < 0)
                return badArguments(
                    QStringLiteral("--group \"%1\" is no channel group; the groups are Lo1, Lo2, "
                                   "Grp1 ... Grp8, Hi1 and Hi2")
                        .arg(value));
            options.powerGroup = QString::fromLatin1(Band::ChannelGroups[size_t(group)].name);
            // A group's steps are known at once; those of a frequency range wait until both ends
            // have been read.
            options.powerSteps = groupSteps(group);
        } else if (argument == QLatin1String("--mask")) {
            if (value.isEmpty())
                return badArguments(QStringLiteral("option --mask needs a file name"));
            options.maskPath = value;
        } else if (const std::optional<AlarmRule::Key> key = ruleKeyOfOption(argument)) {
            QString problem;
            const std::optional<double> number = ruleValueOf(*key, value, &problem);
            if (!number)
                return badArguments(QStringLiteral("%1 \"%2\": %3").arg(argument, value, problem));
            // Values are appended and not merged, so giving the same rule option twice leaves two
            // entries for its key.
            options.ruleValues.emplace_back(*key, *number);
        } else if (argument == QLatin1String("--statistic")) {
            if (value == QLatin1String("p90"))
                options.maskStatistic = MaskStatistic::Percentile90;
            else if (value == QLatin1String("max"))
                options.maskStatistic = MaskStatistic::Strongest;
            else
                return badArguments(QStringLiteral("--statistic \"%1\" is neither p90 nor max").arg(value));
        } else if (argument == QLatin1String("--margin")) {
            bool ok = false;
            const double margin = value.toDouble(&ok);
            // Unlike the other decibel options this one may be negative.
            if (!ok || !std::isfinite(margin) || margin < -MaskMarginLimitDb || margin > MaskMarginLimitDb)
                return badArguments(QStringLiteral("--margin \"%1\" is no level difference from -%2 to %2 dB")
                                        .arg(value)
                                        .arg(MaskMarginLimitDb));
            options.maskMarginDb = margin;
        }
    }
    // Checked after the loop so that --mask may also follow the options that depend on it.
    if (!options.ruleValues.empty() && options.maskPath.isEmpty())
        return badArguments(
            QStringLiteral("the options --mask-k, --mask-m, --mask-c and --mask-h need --mask FILE"));

    if (positional.isEmpty())
        return badArguments(QStringLiteral("%1 needs a recording FILE").arg(command));
    // The message names the second positional argument, the first one too many.
    if (positional.size() > 1)
        return badArguments(QStringLiteral("unexpected argument \"%1\"").arg(positional[1]));
    options.input = positional.front();
    // An empty argument does not begin with a dash, so it was counted as the FILE and has to be
    // refused here.
    if (options.input.isEmpty())
        return badArguments(QStringLiteral("the recording FILE is empty"));
    // "-o -" is refused too, since it left the output name empty: the picture is not written to
    // standard output.
    if (options.command == C::Waterfall && options.output.isEmpty())
        return badArguments(QStringLiteral("waterfall needs -o OUT.png"));
    if (thresholdGiven && options.aboveFloorDb)
        return badArguments(QStringLiteral("--threshold and --above-floor exclude each other"));
    // Equal times pass, which selects a single second. Only waterfall fills these two fields.
    if (options.from && options.to && *options.to < *options.from)
        return badArguments(QStringLiteral("--to lies before --from"));
    if (options.command == C::Power) {
        const bool span = fromMHz || toMHz;
        // True in both wrong cases: with a group and a frequency both sides are true, with neither
        // both are false. Exactly one of the two makes the sides differ.
        if (span == !options.powerGroup.isEmpty())
            return badArguments(QStringLiteral("power needs either --group GROUP or --from MHZ --to MHZ"));
        // One end alone is enough to count as a span above, so the missing other end is caught
        // here, before both are dereferenced.
        if (span && !(fromMHz && toMHz))
            return badArguments(QStringLiteral("power needs both --from and --to"));
        if (span && *toMHz < *fromMHz)
            return badArguments(QStringLiteral("--to lies below --from"));
        if (span) {
            // A range in the right order can still hold no step, when it is so narrow that it
            // falls between two neighbouring ones.
            const std::optional<StepRange> steps = stepsBetweenMHz(*fromMHz, *toMHz);
            if (!steps)
                return badArguments(QStringLiteral("no step lies from %1 to %2 MHz")
                                        .arg(QString::number(*fromMHz), QString::number(*toMHz)));
            options.powerSteps = *steps;
        }
    }
    return {options, {}};
}

// The defaults, limits and option lists in this text are written out by hand, so a change to
// knownOptions() or to a range checked above has to be repeated here.
QString reportUsage()
{
    return QStringLiteral(
        "Usage: spectrumscope-report COMMAND FILE [OPTIONS]\n"
        "Reports on a SpectrumScope recording (fixed 604-byte records).\n"
        "\n"
        "Commands:\n"
        "  csv FILE [-o OUT]          one row per pass and step: pass, time, MHz, state,\n"
        "                             last/peak/average dBm, attenuation\n"
        "  rtl-power FILE [-o OUT]    the rtl_power layout heat-map scripts read: one line\n"
        "                             per pass and run of measured steps\n"
        "  waterfall FILE -o OUT.png [--from TIME] [--to TIME] [--level last|peak|average]\n"
        "                             a PNG of passes (down) by frequency (across)\n"
        "  occupancy FILE [--threshold DBM] [--csv] [-o OUT]\n"
        "                             per step and channel group: passes measured, share at\n"
        "                             or above the threshold (default -90 dBm), maximum,\n"
        "                             median, 90th percentile, time of the strongest reading\n"
        "  peaks FILE [--pass N] [--trace last|peak|average] [--above-floor DB]\n"
        "        [--prominence DB] [-o OUT]\n"
        "                             the analyzer's peak table of a pass (default: the last)\n"
        "                             as CSV: MHz, dBm, group, time; the ten strongest peaks\n"
        "                             standing at least --above-floor (default 10 dB) above\n"
        "                             the trace's noise floor, the median of its measured\n"
        "                             steps, and --prominence (default 3 dB) out of the trace\n"
        "  power FILE (--group GROUP | --from MHZ --to MHZ) [--pass N]\n"
        "        [--trace last|peak|average] [-o OUT]\n"
        "                             as CSV, the power of a channel group (Lo1 ... Hi2) or of\n"
        "                             the steps from MHZ to MHZ in a pass (default: the last):\n"
        "                             the levels of the measured steps summed in linear units,\n"
        "                             the steps summed, and their noise floor. Each step is one\n"
        "                             reading in the radio's receive bandwidth: the sum\n"
        "                             compares channels and passes, it is no calibrated\n"
        "                             channel power\n"
        "  html FILE [-o OUT.html] [--threshold DBM | --above-floor DB]\n"
        "                             the evidence report: one self-contained HTML document\n"
        "                             (site, times, waterfall, occupancy per group, carriers,\n"
        "                             outages, alarms, notes, recommendation, checksum), to\n"
        "                             read in a browser or print; a step is busy at or above\n"
        "                             DBM (default -90), or its group's floor plus DB\n"
        "  verify FILE                whether the recording is as it was saved: its SHA-256\n"
        "                             against the one in FILE's NAME.meta.json\n"
        "  events FILE [-o OUT]       the events kept beside the recording (FILE's\n"
        "                             NAME.events.jsonl) as CSV: alarms, and other kinds\n"
        "  events FILE --mask MASK [--mask-k N] [--mask-m N] [--mask-c N] [--mask-h DB]\n"
        "                             the alarm events MASK raises over the recording,\n"
        "                             worked out now by the rule the scan uses\n"
        "  mask FILE [--statistic p90|max] [--margin DB] [-o OUT]\n"
        "                             a limit mask from the recording: per step the 90th\n"
        "                             percentile (or maximum) of its last levels plus the\n"
        "                             margin (default 6 dB)\n"
        "\n"
        "Options:\n"
        "  -o, --output OUT   write to OUT (through a temporary file renamed into place);\n"
        "                     without it, or with -, to standard output\n"
        "  --from, --to TIME  waterfall: passes from/to this wall-clock time, inclusive;\n"
        "                     TIME is YYYY-MM-DD[THH:MM[:SS]], a date alone its whole day\n"
        "  --from, --to MHZ   power: the steps from/to this frequency, inclusive\n"
        "  --pass N           peaks, power: the pass to measure, from 1; one the recording\n"
        "                     does not hold is a bad argument, and a recording without a\n"
        "                     whole pass fails as input\n"
        "  -h, --help         this text\n"
        "\n"
        "Exit codes: 0 done (warnings on standard error), 1 input missing, unreadable or\n"
        "not a regular file, 2 bad arguments or a bad mask, 3 output not written. verify:\n"
        "0 as saved, 1 differs, 2 nothing to compare with (no account, no checksum in it,\n"
        "no file).\n");
}

// Draws a bar of width places followed by the percentage. With 50 of 200 done and a width of 20,
// percent is 25 and marks is 5: five signs, fifteen blanks and " 25%".
QString progressBarText(qint64 done, qint64 total, int width)
{
    // Keeps the marks between 0 and width, so neither part of the bar gets a negative length. The
    // inner max() keeps the upper bound from falling below 0, which std::clamp does not allow.
    const qint64 clampedDone = std::clamp<qint64>(done, 0, std::max<qint64>(total, 0));
    // The division rounds down, so 100 appears only when all is done: 199 of 200 still shows 99. A
    // total of 0 or less counts as finished and avoids a division by zero.
    const int percent = total > 0 ? int(clampedDone * 100 / total) : 100;
    const int marks = total > 0 ? int(clampedDone * width / total) : width;
    // The percentage is padded to three places, so the text keeps its length from 0 to 100 and
    // each drawing covers the one before.
    return QLatin1Char('[') + QString(marks, QLatin1Char('#')) + QString(width - marks, QLatin1Char(' '))
           + QStringLiteral("] %1%").arg(percent, 3);
}
