#include "SimOptions.h"

#include <QCommandLineParser>

#include <limits>
#include <optional>

namespace radiosim {

using namespace Qt::StringLiterals;

namespace {

std::optional<int> integerIn(const QString &text, int lowest, int highest)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

std::optional<Carrier> parseCarrier(const QString &text)
{
    const QStringList fields = text.split(u':');
    if (fields.size() < 2 || fields.size() > 3)
        return std::nullopt;
    bool centreOk = false;
    Carrier carrier;
    carrier.centreMhz = fields[0].toDouble(&centreOk);
    const std::optional<int> level = integerIn(fields[1], WeakestLevelDbm, StrongestLevelDbm);
    if (!centreOk || carrier.centreMhz <= 0 || !level)
        return std::nullopt;
    carrier.levelDbm = *level;
    if (fields.size() == 3) {
        bool widthOk = false;
        carrier.widthMhz = fields[2].toDouble(&widthOk);
        if (!widthOk || carrier.widthMhz < 0)
            return std::nullopt;
    }
    return carrier;
}

std::optional<GarbleKind> parseGarbleKind(const QString &text)
{
    if (text == u"cycle")
        return GarbleKind::Cycle;
    if (text == u"no-minus")
        return GarbleKind::NoMinus;
    if (text == u"bad-freq")
        return GarbleKind::BadFrequency;
    if (text == u"noise")
        return GarbleKind::Noise;
    return std::nullopt;
}

struct Option {
    QCommandLineOption option;
    // Stores the value; false when it is not acceptable.
    bool (*apply)(const QString &value, SimOptions &options);
};

constexpr int MaxCount = std::numeric_limits<int>::max();

bool setCount(const QString &value, std::optional<int> &target)
{
    target = integerIn(value, 0, MaxCount);
    return target.has_value();
}

bool setInteger(const QString &value, int &target, int lowest, int highest)
{
    const std::optional<int> parsed = integerIn(value, lowest, highest);
    if (parsed)
        target = *parsed;
    return parsed.has_value();
}

bool setPath(const QString &value, QString &target)
{
    target = value;
    return !value.isEmpty();
}

std::vector<Option> optionTable()
{
    using Opt = QCommandLineOption;
    const QString ms = u"MS"_s;
    const QString n = u"N"_s;
    return {
        {Opt(u"password"_s, u"Password that opens the setup mode (default RJ36)."_s, u"PW"_s),
         [](const QString &v, SimOptions &o) {
             o.behaviour.password = v.toLatin1();
             return !v.isEmpty();
         }},
        {Opt(u"noise-floor"_s, u"Level where no signal is, -199..-1 dBm (default -110)."_s, u"DBM"_s),
         [](const QString &v, SimOptions &o) {
             return setInteger(v, o.levels.noiseFloorDbm, WeakestLevelDbm, StrongestLevelDbm);
         }},
        {Opt(u"signal"_s,
             u"A carrier at MHZ of DBM, covering WIDTH MHz (default 0: that frequency only). Repeatable."_s,
             u"MHZ:DBM[:WIDTH]"_s),
         [](const QString &v, SimOptions &o) {
             const std::optional<Carrier> carrier = parseCarrier(v);
             if (carrier)
                 o.levels.carriers.push_back(*carrier);
             return carrier.has_value();
         }},
        {Opt(u"jitter"_s, u"Uniform variation of every level, +-DB (default 0)."_s, u"DB"_s),
         [](const QString &v, SimOptions &o) { return setInteger(v, o.levels.jitterDb, 0, 100); }},
        {Opt(u"seed"_s, u"Seed of the jitter and of garbled noise (default 1)."_s, n),
         [](const QString &v, SimOptions &o) {
             bool ok = false;
             o.levels.seed = o.behaviour.seed = v.toUInt(&ok);
             return ok;
         }},
        {Opt(u"latency"_s, u"Delay before each reply."_s, ms),
         [](const QString &v, SimOptions &o) { return setInteger(v, o.latencyMs, 0, MaxCount); }},
        {Opt(u"chunk"_s, u"Send each reply in pieces of N bytes."_s, n),
         [](const QString &v, SimOptions &o) { return setInteger(v, o.chunkBytes, 1, MaxCount); }},
        {Opt(u"chunk-delay"_s, u"Delay between the pieces of a reply."_s, ms),
         [](const QString &v, SimOptions &o) { return setInteger(v, o.chunkDelayMs, 0, MaxCount); }},
        {Opt(u"already-setup"_s, u"Start in the setup mode."_s),
         [](const QString &, SimOptions &o) {
             o.behaviour.alreadySetup = true;
             return true;
         }},
        {Opt(u"mute"_s, u"Never answer anything."_s),
         [](const QString &, SimOptions &o) {
             o.behaviour.mute = true;
             return true;
         }},
        {Opt(u"silent-after"_s, u"Leave every reading request after the first N unanswered."_s, n),
         [](const QString &v, SimOptions &o) { return setCount(v, o.behaviour.silentAfter); }},
        {Opt(u"closed-after"_s, u"Answer reading request N+1 with CLOSED and leave the setup mode (once)."_s,
             n),
         [](const QString &v, SimOptions &o) { return setCount(v, o.behaviour.closedAfter); }},
        {Opt(u"vanish-after"_s, u"At reading request N+1 remove the device and exit."_s, n),
         [](const QString &v, SimOptions &o) { return setCount(v, o.behaviour.vanishAfter); }},
        {Opt(u"garble-every"_s, u"Garble every Nth reading."_s, n),
         [](const QString &v, SimOptions &o) { return setInteger(v, o.behaviour.garbleEvery, 1, MaxCount); }},
        {Opt(u"garble-kind"_s, u"How readings are garbled: cycle (default), no-minus, bad-freq or noise."_s,
             u"KIND"_s),
         [](const QString &v, SimOptions &o) {
             const std::optional<GarbleKind> kind = parseGarbleKind(v);
             if (kind)
                 o.behaviour.garbleKind = *kind;
             return kind.has_value();
         }},
        {Opt(u"log"_s, u"Append every byte received to FILE."_s, u"FILE"_s),
         [](const QString &v, SimOptions &o) { return setPath(v, o.logPath); }},
        {Opt(u"trace"_s, u"Write a line per received chunk to FILE: line speed, then the bytes escaped."_s,
             u"FILE"_s),
         [](const QString &v, SimOptions &o) { return setPath(v, o.tracePath); }},
        {Opt(u"link"_s, u"Point the symbolic link PATH at the device while running."_s, u"PATH"_s),
         [](const QString &v, SimOptions &o) { return setPath(v, o.linkPath); }},
    };
}

}  // namespace

ParsedArguments parseArguments(const QStringList &arguments)
{
    ParsedArguments parsed;
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Simulated Carrylink SS radio on a pseudo-terminal. "
                                     "Prints \"DEVICE <path>\" as its first line."_s);
    const QCommandLineOption help = parser.addHelpOption();
    const std::vector<Option> table = optionTable();
    for (const Option &entry : table)
        parser.addOption(entry.option);

    if (!parser.parse(arguments)) {
        parsed.error = parser.errorText();
        return parsed;
    }
    if (parser.isSet(help) || parser.isSet(u"help-all"_s)) {
        parsed.helpRequested = true;
        parsed.helpText = parser.helpText();
        return parsed;
    }
    if (!parser.positionalArguments().isEmpty()) {
        parsed.error = u"Unexpected argument: "_s + parser.positionalArguments().first();
        return parsed;
    }
    for (const Option &entry : table) {
        const QString name = entry.option.names().first();
        if (!parser.isSet(name))
            continue;
        const QStringList values =
            entry.option.valueName().isEmpty() ? QStringList{QString()} : parser.values(name);
        for (const QString &value : values) {
            if (!entry.apply(value, parsed.options)) {
                parsed.error = u"Invalid value for --%1: %2"_s.arg(name, value);
                return parsed;
            }
        }
    }
    return parsed;
}

}  // namespace radiosim
