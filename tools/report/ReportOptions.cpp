#include "ReportOptions.h"

#include <QRegularExpression>

#include <cmath>

namespace {

ParsedArguments badArguments(const QString &error)
{
    return {std::nullopt, error};
}

constexpr int MaskMarginLimitDb = 100;

struct KnownOption {
    const char *name;
    bool takesValue;
    QList<ReportOptions::Command> commands;  // empty: every command
};

const QList<KnownOption> &knownOptions()
{
    using C = ReportOptions::Command;
    static const QList<KnownOption> options = {
        {"--output", true, {}},
        {"--from", true, {C::Waterfall}},
        {"--to", true, {C::Waterfall}},
        {"--level", true, {C::Waterfall}},
        {"--threshold", true, {C::Occupancy}},
        {"--csv", false, {C::Occupancy}},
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

}  // namespace

std::optional<WallClock> parseTimeArgument(const QString &text, bool endOfRange)
{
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
    if (clock.year < 1 || !clock.date().isValid() || !clock.time().isValid())
        return std::nullopt;
    return clock;
}

ParsedArguments parseReportArguments(const QStringList &arguments)
{
    using C = ReportOptions::Command;
    ReportOptions options;
    if (arguments.isEmpty())
        return badArguments(QStringLiteral("no command given"));

    const QString &command = arguments.front();
    if (command == QLatin1String("--help") || command == QLatin1String("-h")
        || command == QLatin1String("help"))
        return {options, {}};
    static const QList<std::pair<QString, C>> commands = {{QStringLiteral("csv"), C::Csv},
                                                          {QStringLiteral("rtl-power"), C::RtlPower},
                                                          {QStringLiteral("waterfall"), C::Waterfall},
                                                          {QStringLiteral("occupancy"), C::Occupancy},
                                                          {QStringLiteral("events"), C::Events},
                                                          {QStringLiteral("mask"), C::Mask}};
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [&](const auto &entry) { return entry.first == command; });
    if (found == commands.end())
        return badArguments(QStringLiteral("unknown command \"%1\"").arg(command));
    options.command = found->second;

    QStringList positional;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString argument = arguments[i];
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            positional << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.command = C::Help;
            return {options, {}};
        }
        std::optional<QString> inlineValue;
        if (const qsizetype equals = argument.indexOf(QLatin1Char('='));
            argument.startsWith(QLatin1String("--")) && equals > 0) {
            inlineValue = argument.mid(equals + 1);
            argument.truncate(equals);
        }
        if (argument == QLatin1String("-o"))
            argument = QStringLiteral("--output");
        const auto known =
            std::find_if(knownOptions().begin(), knownOptions().end(),
                         [&](const KnownOption &o) { return argument == QLatin1String(o.name); });
        if (known == knownOptions().end())
            return badArguments(QStringLiteral("unknown option \"%1\"").arg(argument));
        if (!known->commands.isEmpty() && !known->commands.contains(options.command))
            return badArguments(QStringLiteral("option %1 is not for %2").arg(argument, command));
        QString value;
        if (known->takesValue) {
            if (inlineValue)
                value = *inlineValue;
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                return badArguments(QStringLiteral("option %1 needs a value").arg(argument));
        } else if (inlineValue) {
            return badArguments(QStringLiteral("option %1 takes no value").arg(argument));
        }

        if (argument == QLatin1String("--output")) {
            if (value.isEmpty())
                return badArguments(QStringLiteral("option --output needs a file name"));
            options.output = value == QLatin1String("-") ? QString() : value;
        } else if (argument == QLatin1String("--from") || argument == QLatin1String("--to")) {
            const bool isTo = argument == QLatin1String("--to");
            const auto clock = parseTimeArgument(value, isTo);
            if (!clock)
                return badArguments(QStringLiteral("%1 \"%2\" is no time of the form YYYY-MM-DD[THH:MM[:SS]]")
                                        .arg(argument, value));
            (isTo ? options.to : options.from) = clock;
        } else if (argument == QLatin1String("--level")) {
            if (value == QLatin1String("last"))
                options.level = LevelField::Last;
            else if (value == QLatin1String("peak"))
                options.level = LevelField::Peak;
            else if (value == QLatin1String("average"))
                options.level = LevelField::Average;
            else
                return badArguments(
                    QStringLiteral("--level \"%1\" is none of last, peak, average").arg(value));
        } else if (argument == QLatin1String("--threshold")) {
            bool ok = false;
            const double dbm = value.toDouble(&ok);
            if (!ok || !std::isfinite(dbm) || dbm < -200 || dbm > 0)
                return badArguments(
                    QStringLiteral("--threshold \"%1\" is no level from -200 to 0 dBm").arg(value));
            options.thresholdDbm = dbm;
        } else if (argument == QLatin1String("--csv")) {
            options.occupancyCsv = true;
        } else if (argument == QLatin1String("--mask")) {
            if (value.isEmpty())
                return badArguments(QStringLiteral("option --mask needs a file name"));
            options.maskPath = value;
        } else if (argument.startsWith(QLatin1String("--mask-"))) {
            const QChar letter = argument.back().toUpper();
            AlarmRule::Key key = AlarmRule::Key::K;
            for (const AlarmRule::Key candidate :
                 {AlarmRule::Key::K, AlarmRule::Key::M, AlarmRule::Key::C, AlarmRule::Key::H})
                if (QLatin1Char(ruleKeyLetter(candidate)) == letter)
                    key = candidate;
            bool ok = false;
            const double number = value.toDouble(&ok);
            const QString problem = ok ? ruleValueProblem(key, number) : ruleValueProblem(key, std::nan(""));
            if (!problem.isEmpty())
                return badArguments(QStringLiteral("%1 \"%2\": %3").arg(argument, value, problem));
            options.ruleValues.emplace_back(key, number);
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
            if (!ok || !std::isfinite(margin) || margin < -MaskMarginLimitDb || margin > MaskMarginLimitDb)
                return badArguments(QStringLiteral("--margin \"%1\" is no level difference from -%2 to %2 dB")
                                        .arg(value)
                                        .arg(MaskMarginLimitDb));
            options.maskMarginDb = margin;
        }
    }
    if (!options.ruleValues.empty() && options.maskPath.isEmpty())
        return badArguments(
            QStringLiteral("the options --mask-k, --mask-m, --mask-c and --mask-h need --mask FILE"));

    if (positional.isEmpty())
        return badArguments(QStringLiteral("%1 needs a recording FILE").arg(command));
    if (positional.size() > 1)
        return badArguments(QStringLiteral("unexpected argument \"%1\"").arg(positional[1]));
    options.input = positional.front();
    if (options.input.isEmpty())
        return badArguments(QStringLiteral("the recording FILE is empty"));
    if (options.command == C::Waterfall && options.output.isEmpty())
        return badArguments(QStringLiteral("waterfall needs -o OUT.png"));
    if (options.from && options.to && *options.to < *options.from)
        return badArguments(QStringLiteral("--to lies before --from"));
    return {options, {}};
}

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
        "  -h, --help         this text\n"
        "\n"
        "Exit codes: 0 done (warnings on standard error), 1 input missing, unreadable or\n"
        "not a regular file, 2 bad arguments or a bad mask, 3 output not written.\n");
}

QString progressBarText(qint64 done, qint64 total, int width)
{
    const qint64 clampedDone = std::clamp<qint64>(done, 0, std::max<qint64>(total, 0));
    const int percent = total > 0 ? int(clampedDone * 100 / total) : 100;
    const int marks = total > 0 ? int(clampedDone * width / total) : width;
    return QLatin1Char('[') + QString(marks, QLatin1Char('#')) + QString(width - marks, QLatin1Char(' '))
           + QStringLiteral("] %1%").arg(percent, 3);
}
