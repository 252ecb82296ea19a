/*
 * Turns the simulator's command line into a ParsedArguments. One table pairs the declaration of an
 * option with a function that checks its text and stores it in SimOptions; parseArguments gives
 * the declarations to Qt's parser, then runs the functions of the options that were set. The small
 * parsers above the table answer unacceptable text with nothing or false, and the first such
 * refusal ends the parse with an error naming the option and its value. An absent option runs
 * nothing, so the defaults are those of SimOptions and the structs inside it. Help and errors
 * travel back in the result; nothing here prints or exits.
 */
#include "SimOptions.h"

#include <QCommandLineParser>

#include <cmath>
#include <limits>
#include <optional>

namespace radiosim {

using namespace Qt::StringLiterals;

namespace {

// The upper bound for options with no narrower limit of their own, so that what was typed fits the
// int it is stored in.
constexpr int MaxCount = std::numeric_limits<int>::max();
constexpr int MaxLineRate = 100'000'000;

// Both ends of the range are allowed. toInt fails on empty text, on trailing letters and on
// numbers too large for an int, so those are refused just like a value out of range.
std::optional<int> integerIn(const QString &text, int lowest, int highest)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// "FROM-TO" seconds (also with an "s"), or "FROM-TOp" passes.
std::optional<CarrierTimes> parseCarrierTimes(QString text)
{
    // Without a "p" at the end the unit stays at the default of CarrierTimes.
    CarrierTimes times;
    if (text.endsWith(u'p')) {
        times.unit = CarrierTimes::Unit::Passes;
        text.chop(1);
    } else if (text.endsWith(u's')) {
        text.chop(1);
    }
    // Exactly two parts are wanted, so a minus sign inside a bound is refused as well: "-5-10"
    // splits into an empty part, "5" and "10".
    const QStringList bounds = text.split(u'-');
    if (bounds.size() != 2)
        return std::nullopt;
    bool fromOk = false, toOk = false;
    times.from = bounds[0].toDouble(&fromOk);
    times.to = bounds[1].toDouble(&toOk);
    if (!fromOk || !toOk || !std::isfinite(times.from) || !std::isfinite(times.to) || times.from < 0)
        return std::nullopt;
    if (times.unit == CarrierTimes::Unit::Passes) {
        // Passes are held as doubles like seconds, so being whole is checked against floor.
        const bool whole = times.from == std::floor(times.from) && times.to == std::floor(times.to);
        // Passes count from 1 and both ends belong to the range: "3-3p" is one pass and accepted,
        // while "0-2p" and "1.5-3p" are refused.
        if (!whole || times.from < 1 || times.to < times.from || times.to > MaxCount)
            return std::nullopt;
    } else if (times.to <= times.from) {
        // A span of seconds needs a length: "5-5" is refused although "5-5p" is not.
        return std::nullopt;
    }
    return times;
}

// Takes "900:-60:2@10-20" apart from the right: "10-20" after the @ goes to parseCarrierTimes, and
// the rest splits into centre 900 MHz, level -60 dBm and width 2 MHz. A fault in one part refuses
// the whole text.
std::optional<Carrier> parseCarrier(const QString &text)
{
    const qsizetype at = text.indexOf(u'@');
    std::optional<CarrierTimes> times;
    if (at >= 0) {
        times = parseCarrierTimes(text.mid(at + 1));
        // An @ promises times, so "900:-60@" is refused rather than read as a carrier without
        // times.
        if (!times)
            return std::nullopt;
    }
    // Without an @ the index is -1, for which left() returns the whole text.
    const QStringList fields = text.left(at).split(u':');
    if (fields.size() < 2 || fields.size() > 3)
        return std::nullopt;
    bool centreOk = false;
    Carrier carrier;
    carrier.centreMhz = fields[0].toDouble(&centreOk);
    const std::optional<int> level = integerIn(fields[1], WeakestLevelDbm, StrongestLevelDbm);
    if (!centreOk || carrier.centreMhz <= 0 || !level)
        return std::nullopt;
    carrier.levelDbm = *level;
    // The width may be left out, and the default of Carrier then stands. Zero is a valid width, a
    // negative one is not.
    if (fields.size() == 3) {
        bool widthOk = false;
        carrier.widthMhz = fields[2].toDouble(&widthOk);
        if (!widthOk || carrier.widthMhz < 0)
            return std::nullopt;
    }
    carrier.times = times;
    return carrier;
}

// The match is exact and minds upper and lower case. "cycle" is no kind here, so it is understood
// alone but refused inside a list such as "cycle,noise".
std::optional<GarbleKind> parseGarbleKind(const QString &text)
{
    if (text == u"no-minus")
        return GarbleKind::NoMinus;
    if (text == u"bad-freq")
        return GarbleKind::BadFrequency;
    if (text == u"noise")
        return GarbleKind::Noise;
    if (text == u"truncate")
        return GarbleKind::Truncate;
    return std::nullopt;
}

// "cycle" or a comma-separated list of kinds, used in turn.
bool setGarbleKinds(const QString &text, std::vector<GarbleKind> &target)
{
    // The list is copied from a fresh RadioBehaviour, so "cycle" stays the same as the default and
    // also undoes an earlier --garble-kind on the same command line.
    if (text == u"cycle") {
        target = RadioBehaviour().garbleKinds;
        return true;
    }
    // The kinds are gathered apart, which leaves target as it was when a later name is refused.
    // Order and repeats are kept: "noise,noise,truncate" garbles with noise in two of three turns.
    std::vector<GarbleKind> kinds;
    // split gives one empty name for empty text and another for a stray comma. Neither is a kind,
    // so the list stored below has at least one entry.
    for (const QString &name : text.split(u',')) {
        const std::optional<GarbleKind> kind = parseGarbleKind(name);
        if (!kind)
            return false;
        kinds.push_back(*kind);
    }
    target = std::move(kinds);
    return true;
}

std::optional<StalePlace> parseStalePlace(const QString &text)
{
    if (text == u"before")
        return StalePlace::Before;
    if (text == u"after")
        return StalePlace::After;
    if (text == u"alternate")
        return StalePlace::Alternate;
    return std::nullopt;
}

// Zero is a real count here and differs from an empty target, which means the option was not
// given. Refused text empties the target, whereas setInteger leaves its target alone.
bool setCount(const QString &value, std::optional<int> &target)
{
    target = integerIn(value, 0, MaxCount);
    return target.has_value();
}

// Writes target only when the text is accepted. The callers choose the lowest value: 1 for an
// interval such as --garble-every, 0 for a delay, where zero means none.
bool setInteger(const QString &value, int &target, int lowest, int highest)
{
    const std::optional<int> parsed = integerIn(value, lowest, highest);
    if (parsed)
        target = *parsed;
    return parsed.has_value();
}

bool setSilence(const QString &value, RadioBehaviour &behaviour)
{
    const QStringList fields = value.split(u':');
    if (fields.size() != 2)
        return false;
    const std::optional<int> every = integerIn(fields[0], 0, MaxCount);
    // The two numbers together must not exceed MaxCount, so that their sum still fits an int. With
    // N = 2147483640 the largest M is 7. If N is unusable, 0 stands in for it in the subtraction,
    // and the check below refuses the pair.
    const std::optional<int> count = integerIn(fields[1], 1, MaxCount - (every ? *every : 0));
    if (!every || !count)
        return false;
    // Both fields are set together, after both numbers have passed, so a refused pair leaves the
    // behaviour unchanged.
    behaviour.silentEvery = *every;
    behaviour.silentCount = *count;
    return true;
}

bool setLineRate(const QString &value, std::optional<int> &target)
{
    // "auto" is stored as 0, the value that SimOptions reads as the device's own speed. A typed
    // "0" is refused because the range starts at 1, so 0 cannot come from a number.
    target = value == u"auto" ? std::optional<int>(0) : integerIn(value, 1, MaxLineRate);
    return target.has_value();
}

// Only an empty path is refused here. Whether the file can be opened or the link made is not tried
// at this point.
bool setPath(const QString &value, QString &target)
{
    target = value;
    return !value.isEmpty();
}

// One row of the table: how Qt shall parse the option, and what to do with its text. apply is a
// plain function pointer, so its lambdas can capture nothing and reach their target through the
// options argument alone.
struct Option {
    QCommandLineOption option;
    // Stores the value; false when it is not acceptable.
    bool (*apply)(const QString &value, SimOptions &options);
};

// The defaults quoted in the help texts are written out by hand. A default changed in SimOptions,
// RadioBehaviour or LevelSettings has to be changed here too. An option without a value name is a
// flag, and parseArguments relies on that to tell the two apart.
std::vector<Option> optionTable()
{
    using Opt = QCommandLineOption;
    const QString ms = u"MS"_s;
    const QString n = u"N"_s;
    const QString file = u"FILE"_s;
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
             u"A carrier at MHZ of DBM, covering WIDTH MHz (default 0: that frequency only); with @FROM-TO "
             u"on "
             "the air from FROM up to TO seconds after the start, with @FROM-TOp in the passes FROM to TO. "
             "Repeatable."_s,
             u"MHZ:DBM[:WIDTH][@FROM-TO[p]]"_s),
         [](const QString &v, SimOptions &o) {
             // Carriers are appended, so repeated --signal options add up in the order given. For
             // options that store a single value, the last one given wins.
             const std::optional<Carrier> carrier = parseCarrier(v);
             if (carrier)
                 o.levels.carriers.push_back(*carrier);
             return carrier.has_value();
         }},
        {Opt(u"jitter"_s,
             u"Uniform variation of every level, +-DB (default 0). With 0 a step's level depends on its "
             "frequency alone."_s,
             u"DB"_s),
         [](const QString &v, SimOptions &o) { return setInteger(v, o.levels.jitterDb, 0, 100); }},
        {Opt(u"seed"_s, u"Seed of the jitter, of garbled noise and of truncation points (default 1)."_s, n),
         [](const QString &v, SimOptions &o) {
             bool ok = false;
             // One number seeds both the level model and the protocol's faults, so the two cannot
             // be seeded apart from the command line.
             o.levels.seed = o.behaviour.seed = v.toUInt(&ok);
             return ok;
         }},
        {Opt(u"print-levels"_s,
             u"Print \"MHZ DBM\" for each of the 192 steps 895.8..934.0 without jitter, then exit."_s),
         [](const QString &, SimOptions &o) {
             o.printLevels = true;
             return true;
         }},
        {Opt(u"latency"_s, u"Delay before each reply (default 0: none at all)."_s, ms),
         [](const QString &v, SimOptions &o) { return setInteger(v, o.latencyMs, 0, MaxCount); }},
        {Opt(u"reading-latency"_s,
             u"Delay before each reply to a reading request, on top of --latency; the login's replies "
             "come without it (default 0)."_s,
             ms),
         [](const QString &v, SimOptions &o) { return setInteger(v, o.readingLatencyMs, 0, MaxCount); }},
        {Opt(u"line-rate"_s,
             u"Hold each reply until a line of BAUD bit/s (10 bits a byte) would have carried the request "
             "and the reply, counted from the request's last byte; auto: the device's own speed."_s,
             u"BAUD|auto"_s),
         [](const QString &v, SimOptions &o) { return setLineRate(v, o.lineRate); }},
        {Opt(u"chunk"_s, u"Send each reply in pieces of N bytes."_s, n),
         [](const QString &v, SimOptions &o) { return setInteger(v, o.chunkBytes, 1, MaxCount); }},
        {Opt(u"chunk-delay"_s, u"Delay between the pieces of a reply (default 0)."_s, ms),
         [](const QString &v, SimOptions &o) { return setInteger(v, o.chunkDelayMs, 0, MaxCount); }},
        {Opt(u"split-every"_s, u"Send every Nth reading one byte at a time (--chunk-delay apart)."_s, n),
         [](const QString &v, SimOptions &o) { return setInteger(v, o.behaviour.splitEvery, 1, MaxCount); }},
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
        {Opt(u"mute-logins"_s,
             u"Answer nothing at all in the first N login attempts (each begins with ESC), then behave."_s,
             n),
         [](const QString &v, SimOptions &o) { return setInteger(v, o.behaviour.muteLogins, 0, MaxCount); }},
        {Opt(u"mute-logins-every"_s,
             u"After every Nth reading request, mute the next --mute-logins attempts."_s, n),
         [](const QString &v, SimOptions &o) {
             return setInteger(v, o.behaviour.muteLoginsEvery, 1, MaxCount);
         }},
        {Opt(u"silent-after"_s, u"Leave every reading request after the first N unanswered."_s, n),
         [](const QString &v, SimOptions &o) { return setCount(v, o.behaviour.silentAfter); }},
        {Opt(u"silent-for"_s, u"After every N reading requests, leave the next M unanswered."_s, u"N:M"_s),
         [](const QString &v, SimOptions &o) { return setSilence(v, o.behaviour); }},
        {Opt(u"closed-after"_s, u"Answer reading request N+1 with CLOSED and leave the setup mode (once)."_s,
             n),
         [](const QString &v, SimOptions &o) { return setCount(v, o.behaviour.closedAfter); }},
        {Opt(u"closed-every"_s,
             u"After every N reading requests, answer the next with CLOSED and leave the setup mode."_s, n),
         [](const QString &v, SimOptions &o) { return setInteger(v, o.behaviour.closedEvery, 1, MaxCount); }},
        {Opt(u"vanish-after"_s,
             u"At reading request N+1 close the device and remove the link (once); exit unless "
             "--reappear-after."_s,
             n),
         [](const QString &v, SimOptions &o) { return setCount(v, o.behaviour.vanishAfter); }},
        {Opt(u"vanish-every"_s,
             u"After every N reading requests, close the device and remove the link at the next; exit "
             "unless --reappear-after."_s,
             n),
         [](const QString &v, SimOptions &o) { return setInteger(v, o.behaviour.vanishEvery, 1, MaxCount); }},
        {Opt(u"reappear-after"_s,
             u"MS after vanishing, open a new device, point the link at it and print its DEVICE line; the "
             "radio starts over there."_s,
             ms),
         [](const QString &v, SimOptions &o) { return setCount(v, o.reappearAfterMs); }},
        {Opt(u"garble-every"_s, u"Garble every Nth reading."_s, n),
         [](const QString &v, SimOptions &o) { return setInteger(v, o.behaviour.garbleEvery, 1, MaxCount); }},
        {Opt(u"garble-kind"_s,
             u"How readings are garbled, a kind or a comma-separated list used in turn: no-minus, bad-freq, "
             "noise, truncate (cut before its end, the rest never sent); cycle (default) is "
             "no-minus,bad-freq,noise."_s,
             u"KIND[,KIND...]"_s),
         [](const QString &v, SimOptions &o) { return setGarbleKinds(v, o.behaviour.garbleKinds); }},
        {Opt(u"stale-every"_s,
             u"With every Nth reading send an extra reply for the step asked before (or a neighbour)."_s, n),
         [](const QString &v, SimOptions &o) { return setInteger(v, o.behaviour.staleEvery, 1, MaxCount); }},
        {Opt(u"stale-place"_s,
             u"Where the extra reply goes: before the real one, after it (left over for the next request), "
             "or alternate (default)."_s,
             u"PLACE"_s),
         [](const QString &v, SimOptions &o) {
             const std::optional<StalePlace> place = parseStalePlace(v);
             if (place)
                 o.behaviour.stalePlace = *place;
             return place.has_value();
         }},
        {Opt(u"log"_s, u"Append every byte received to FILE."_s, file),
         [](const QString &v, SimOptions &o) { return setPath(v, o.logPath); }},
        {Opt(u"trace"_s, u"Write a line per received chunk to FILE: line speed, then the bytes escaped."_s,
             file),
         [](const QString &v, SimOptions &o) { return setPath(v, o.tracePath); }},
        {Opt(u"events"_s,
             u"Append a line per fault injected to FILE: seconds of the monotonic clock, then the kind "
             u"(closed, "
             "silent, garble KIND, stale before, stale after, split, muted-login, vanish, reappear)."_s,
             file),
         [](const QString &v, SimOptions &o) { return setPath(v, o.eventsPath); }},
        {Opt(u"timing"_s,
             u"Append a line per reading reply to FILE once its last byte is written: the request's "
             "number, the seconds of the monotonic clock at which the request's last byte arrived and the "
             "reply's last byte was written, the request's and the reply's length in bytes."_s,
             file),
         [](const QString &v, SimOptions &o) { return setPath(v, o.timingPath); }},
        {Opt(u"link"_s, u"Point the symbolic link PATH at the device while running."_s, u"PATH"_s),
         [](const QString &v, SimOptions &o) { return setPath(v, o.linkPath); }},
    };
}

}  // namespace

// The checks run in a fixed order and the first that applies returns: a syntax error, a request
// for help, a stray argument, then the values. After an error, options may hold what was stored
// before the refusal, so callers should look at error first.
ParsedArguments parseArguments(const QStringList &arguments)
{
    ParsedArguments parsed;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Simulated Carrylink SS radio on a pseudo-terminal. Prints \"DEVICE <path>\" as its first line, "
        "and again each time the device reappears. SIGUSR1 makes the device vanish, SIGUSR2 brings it back.\n"
        "Reading requests are numbered 1, 2, 3 ... from the start, over every login. When faults fall on the "
        "same request, the first of vanish, silence and CLOSED takes it."_s);
    const QCommandLineOption help = parser.addHelpOption();
    const std::vector<Option> table = optionTable();
    for (const Option &entry : table)
        parser.addOption(entry.option);

    // parse() reports back, where process() would print the message or help and end the program
    // itself.
    if (!parser.parse(arguments)) {
        parsed.error = parser.errorText();
        return parsed;
    }
    // addHelpOption registers --help-all along with --help, so both are answered here. Help comes
    // before the values are checked: "--help --seed x" shows the help and not an error about the
    // seed.
    if (parser.isSet(help) || parser.isSet(u"help-all"_s)) {
        parsed.helpRequested = true;
        parsed.helpText = parser.helpText();
        return parsed;
    }
    if (!parser.positionalArguments().isEmpty()) {
        parsed.error = u"Unexpected argument: "_s + parser.positionalArguments().first();
        return parsed;
    }
    // Values are applied in the order of the table, not of the command line. "--seed x --signal y"
    // therefore complains about --signal, whose row comes first.
    for (const Option &entry : table) {
        const QString name = entry.option.names().first();
        if (!parser.isSet(name))
            continue;
        // A flag has no values to list, so it gets a single empty string, which makes apply run
        // once for it.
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
