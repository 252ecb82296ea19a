#include "ReportOptions.h"

#include <QRegularExpression>

#include <cmath>

namespace {

constexpr double MaxAboveFloorDb = 100;

ParsedArguments badArguments(const QString &error)
{
    return {std::nullopt, error};
}

struct KnownOption {
    const char *name;
    bool takesValue;
    QList<ReportOptions::Command> commands;
};

const QList<KnownOption> &knownOptions()
{
    using C = ReportOptions::Command;
    static const QList<KnownOption> options = {
        {"--output", true, {C::Csv, C::RtlPower, C::Waterfall, C::Occupancy, C::Html}},
        {"--from", true, {C::Waterfall}},
        {"--to", true, {C::Waterfall}},
        {"--level", true, {C::Waterfall}},
        {"--threshold", true, {C::Occupancy, C::Html}},
        {"--above-floor", true, {C::Html}},
        {"--csv", false, {C::Occupancy}},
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
                                                          {QStringLiteral("html"), C::Html},
                                                          {QStringLiteral("verify"), C::Verify}};
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [&](const auto &entry) { return entry.first == command; });
    if (found == commands.end())
        return badArguments(QStringLiteral("unknown command \"%1\"").arg(command));
    options.command = found->second;

    QStringList positional;
    bool optionsEnded = false;
    bool thresholdGiven = false;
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
        if (!known->commands.contains(options.command))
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
            thresholdGiven = true;
        } else if (argument == QLatin1String("--above-floor")) {
            bool ok = false;
            const double db = value.toDouble(&ok);
            if (!ok || !std::isfinite(db) || db < 0 || db > MaxAboveFloorDb)
                return badArguments(QStringLiteral("--above-floor \"%1\" is no margin from 0 to %2 dB")
                                        .arg(value)
                                        .arg(MaxAboveFloorDb));
            options.aboveFloorDb = db;
        } else if (argument == QLatin1String("--csv")) {
            options.occupancyCsv = true;
        }
    }

    if (positional.isEmpty())
        return badArguments(QStringLiteral("%1 needs a recording FILE").arg(command));
    if (positional.size() > 1)
        return badArguments(QStringLiteral("unexpected argument \"%1\"").arg(positional[1]));
    options.input = positional.front();
    if (options.input.isEmpty())
        return badArguments(QStringLiteral("the recording FILE is empty"));
    if (options.command == C::Waterfall && options.output.isEmpty())
        return badArguments(QStringLiteral("waterfall needs -o OUT.png"));
    if (thresholdGiven && options.aboveFloorDb)
        return badArguments(QStringLiteral("--threshold and --above-floor exclude each other"));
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
        "  html FILE [-o OUT.html] [--threshold DBM | --above-floor DB]\n"
        "                             the evidence report: one self-contained HTML document\n"
        "                             (site, times, waterfall, occupancy per group, carriers,\n"
        "                             outages, alarms, notes, recommendation, checksum), to\n"
        "                             read in a browser or print; a step is busy at or above\n"
        "                             DBM (default -90), or its group's floor plus DB\n"
        "  verify FILE                whether the recording is as it was saved: its SHA-256\n"
        "                             against the one in FILE's NAME.meta.json\n"
        "\n"
        "Options:\n"
        "  -o, --output OUT   write to OUT (through a temporary file renamed into place);\n"
        "                     without it, or with -, to standard output\n"
        "  --from, --to TIME  waterfall: passes from/to this wall-clock time, inclusive;\n"
        "                     TIME is YYYY-MM-DD[THH:MM[:SS]], a date alone its whole day\n"
        "  -h, --help         this text\n"
        "\n"
        "Exit codes: 0 done (warnings on standard error), 1 input missing, unreadable or\n"
        "not a regular file, 2 bad arguments, 3 output not written. verify: 0 as saved,\n"
        "1 differs, 2 nothing to compare with (no account, no checksum in it, no file).\n");
}

QString progressBarText(qint64 done, qint64 total, int width)
{
    const qint64 clampedDone = std::clamp<qint64>(done, 0, std::max<qint64>(total, 0));
    const int percent = total > 0 ? int(clampedDone * 100 / total) : 100;
    const int marks = total > 0 ? int(clampedDone * width / total) : width;
    return QLatin1Char('[') + QString(marks, QLatin1Char('#')) + QString(width - marks, QLatin1Char(' '))
           + QStringLiteral("] %1%").arg(percent, 3);
}
