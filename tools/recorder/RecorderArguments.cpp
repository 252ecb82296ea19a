/*
 * Turns the command line into one RecorderArguments, a request for the help or the version, or a
 * single error text. The parser walks the list once from left to right, takes each value from
 * after the "=" or from the next argument, checks it with the small helpers above it and stops at
 * the first one that fails. An option given twice counts as its last value, except the alarm
 * rule's, which pile up in order. The password, token, mask and profile files are only named by
 * the parser; readPasswordFile() is a separate step that opens its file.
 */
#include "RecorderArguments.h"

#include "radio/SerialDevices.h"

#include "model/Bands.h"
#include "platform/FirstLine.h"
#include "radio/RadioPassword.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

// The error for a bad port follows this constant, but the help text spells out 1-10 by hand and
// has to be changed with it.
constexpr int HighestPort = SerialPortCount;
// In dB and inclusive: 100 is accepted, 101 refused. The help text repeats the figure.
constexpr int HighestAttenuation = 100;
// In bytes and inclusive: a first line of 4096 bytes is accepted, one of 4097 refused.
constexpr qint64 PasswordFileLimit = 4096;
// Ten years: anything longer is a typing error, and the sum stays far
// from overflowing.
constexpr qint64 LongestDurationSeconds = 10LL * 366 * 86400;

// The gate in front of the parser's chain of branches. A name missing here is refused as unknown
// even if a branch for it exists, and a name listed here without a branch would have its value
// swallowed without a word, so the two change together. Options that take no value, and
// --on-alarm, are dealt with before the gate and do not belong here.
const QStringList ValueOptions{
    QStringLiteral("device"),         QStringLiteral("speed"),      QStringLiteral("password-file"),
    QStringLiteral("from"),           QStringLiteral("to"),         QStringLiteral("groups"),
    QStringLiteral("attenuation"),    QStringLiteral("data"),       QStringLiteral("profile"),
    QStringLiteral("duration"),       QStringLiteral("passes"),     QStringLiteral("listen"),
    QStringLiteral("token-file"),     QStringLiteral("site-name"),  QStringLiteral("site-antenna"),
    QStringLiteral("site-radio"),     QStringLiteral("site-notes"), QStringLiteral("site-latitude"),
    QStringLiteral("site-longitude"), QStringLiteral("mask"),       QStringLiteral("mask-k"),
    QStringLiteral("mask-m"),         QStringLiteral("mask-c"),     QStringLiteral("mask-h"),
};

std::optional<int> speedChoiceOf(const QString &text)
{
    // The order matters, because the result is the position counted from 1: "57600" stands at
    // index 2 and gives 3. The text is compared as it is, so "057600" is no speed.
    const QStringList speeds{QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"),
                             QStringLiteral("115200")};
    const qsizetype index = speeds.indexOf(text);
    return index < 0 ? std::nullopt : std::optional<int>(int(index) + 1);
}

// The position (1-3) of a limit among its three frequencies, in MHz with
// one decimal: "899", "899.0" and "899.00" are all 899.0 MHz.
std::optional<int> limitChoiceOf(const QString &text, const std::array<int, 3> &tenths)
{
    bool ok = false;
    const double mhz = text.toDouble(&ok);
    if (!ok || !std::isfinite(mhz) || text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return std::nullopt;
    // The limits are kept as whole tenths, and the tolerance takes up the rounding of a decimal
    // such as 902.2 times ten. "902.2" comes out at 9022 and matches; "902.25" comes out at
    // 9022.5, half a tenth off, and is refused rather than rounded.
    for (int position = 1; position <= 3; ++position)
        if (std::abs(mhz * 10 - tenths[position - 1]) < 1e-6)
            return position;
    return std::nullopt;
}

std::optional<std::array<bool, 12>> groupsOf(const QString &text, QString *unknown)
{
    // Starts with every group off, so only the named ones are measured. The order of the names
    // does not matter, and a name given twice sets the same flag again.
    std::array<bool, 12> selected{};
    const QStringList names = text.split(QLatin1Char(','));
    for (const QString &name : names) {
        const int group = Band::groupNamed(name);
        if (group < 0) {
            *unknown = name.trimmed();
            // The first name not recognised ends the search; `unknown` is written in this case
            // alone.
            return std::nullopt;
        }
        selected[size_t(group)] = true;
    }
    return selected;
}

std::optional<qint64> wholeNumberOf(const QString &text)
{
    // Eighteen digits always fit into a qint64, whose largest value has nineteen, so the
    // conversion below cannot overflow. A minus or plus sign does not match, which spares the
    // callers a check for negative numbers; leading zeros do, and "007" is 7.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

}  // namespace

std::optional<qint64> parseDuration(const QString &text)
{
    // The number of parts is free, and so is their order: "30m1h" equals "1h30m", and a unit may
    // come twice. A number without a unit, such as "90", does not match.
    static const QRegularExpression whole(QStringLiteral("^([0-9]{1,9}[smhd])+$"));
    static const QRegularExpression part(QStringLiteral("([0-9]+)([smhd])"));
    // The whole text has to match first, because the search for parts below skips whatever lies
    // between them: "1h x 30m" would otherwise count as an hour and a half.
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    qint64 seconds = 0;
    for (const QRegularExpressionMatch &match : part.globalMatch(text)) {
        const qint64 count = match.captured(1).toLongLong();
        const QChar unit = match.captured(2).at(0);
        const qint64 scale = unit == u's' ? 1 : unit == u'm' ? 60 : unit == u'h' ? 3600 : 86400;
        // "1h30m" adds 1 * 3600 and then 30 * 60, which makes 5400 seconds.
        seconds += count * scale;
        // Checked after each part and not just at the end. One part is at most 999999999 days,
        // about 8.6e13 seconds, so a sum that was within the limit before it cannot overflow,
        // however many parts follow.
        if (seconds > LongestDurationSeconds)
            return std::nullopt;
    }
    // "0s" is well formed but no duration, and is refused like a malformed one.
    return seconds > 0 ? std::optional(seconds) : std::nullopt;
}

// Any slash makes the text a path, and only a bare name is looked for below /dev. From
// /home/survey, "ttyUSB0" gives /dev/ttyUSB0, while "./ttyUSB0" gives /home/survey/ttyUSB0.
// Whether the device exists is not checked here.
QString devicePathOf(const QString &text, const QString &workingDirectory)
{
    if (QDir::isAbsolutePath(text))
        return QDir::cleanPath(text);
    if (text.contains(QLatin1Char('/')))
        return QDir::cleanPath(QDir(workingDirectory).filePath(text));
    return QStringLiteral("/dev/") + text;
}

// Gives the first line, or nothing with the reason in `error`, which must not be null. The
// messages written here name the file and what is wrong with the line, but never quote the line,
// since it may be a password and the message may be shown.
std::optional<QByteArray> readPasswordFile(const QString &path, QString *error)
{
    const QString shown = QDir::toNativeSeparators(path);
    // One byte more than the longest password tells a first line that is too long, which is
    // refused rather than cut.
    std::optional<QByteArray> line =
        readFirstLine(path, PasswordFileLimit + 1, QStringLiteral("password file"), error);
    // The reason is whatever readFirstLine() put into `error`; it is passed on unchanged.
    if (!line)
        return std::nullopt;
    if (line->isEmpty()) {
        *error = QStringLiteral("the first line of the password file %1 is empty").arg(shown);
        return std::nullopt;
    }
    if (line->size() > PasswordFileLimit) {
        *error = QStringLiteral("the first line of the password file %1 is longer than %2 bytes")
                     .arg(shown)
                     .arg(PasswordFileLimit);
        return std::nullopt;
    }
    if (holdsControlCharacter(*line)) {
        *error =
            QStringLiteral("the first line of the password file %1 holds a control character").arg(shown);
        return std::nullopt;
    }
    return line;
}

ParsedRecorderArguments parseRecorderArguments(const QStringList &arguments)
{
    ParsedRecorderArguments parsed;
    RecorderArguments result;
    // Ends the parse with one error and no arguments. The request is left as it was: "--help
    // --bogus" returns the Help request together with an error, so it is up to the caller which of
    // the two it looks at first.
    const auto fail = [&parsed](const QString &error) {
        parsed.error = error;
        parsed.arguments.reset();
        return parsed;
    };

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Each argument that reaches this point must be a long option. A bare word, a short option
        // such as "-h" and a lone "--" all end here; there is no marker for the end of the
        // options.
        if (!argument.startsWith(QStringLiteral("--")) || argument.size() == 2)
            return fail(QStringLiteral("unexpected argument \"%1\"").arg(argument));
        QString name = argument.mid(2);
        std::optional<QString> value;
        // Cut at the first "=", so a value may hold more of them: "--site-notes=a=b" gives "a=b".
        // "--site-name=" has an empty value, which is not the same as none: the next argument is
        // then left alone.
        if (const qsizetype equals = name.indexOf(QLatin1Char('=')); equals >= 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
        }

        // Neither --help nor --version ends the parse, so a mistake after them is still reported.
        // If both are given, the later one is the request.
        if (name == QStringLiteral("help") || name == QStringLiteral("version")
            || name == QStringLiteral("quiet")) {
            if (value)
                return fail(QStringLiteral("--%1 takes no value").arg(name));
            if (name == QStringLiteral("help"))
                parsed.request = ParsedRecorderArguments::Request::Help;
            else if (name == QStringLiteral("version"))
                parsed.request = ParsedRecorderArguments::Request::Version;
            else
                result.quiet = true;
            continue;
        }
        // Everything after it is the hook's, which may look like options of the recorder's.
        if (name == QStringLiteral("on-alarm")) {
            // Both spellings give the same list: "--on-alarm=prog a" and "--on-alarm prog a"
            // become prog and a. As the rest is taken whole, a "--quiet" after it goes to the
            // program and does not quiet the recorder.
            QStringList hook = arguments.mid(i + 1);
            if (value)
                hook.prepend(*value);
            if (hook.isEmpty() || hook.first().isEmpty())
                return fail(QStringLiteral("--on-alarm needs a program, and then its arguments"));
            result.alarmHook = hook;
            break;
        }
        // Caught before the check for unknown options so that the user learns what to do instead.
        // The message leaves out the value, which would otherwise repeat the password.
        if (name == QStringLiteral("password"))
            return fail(QStringLiteral("the password is never given on the command line, where every user "
                                       "can see it: put it in a file and give --password-file FILE"));
        if (!ValueOptions.contains(name))
            return fail(QStringLiteral("unknown option \"--%1\"").arg(name));
        if (!value) {
            if (i + 1 == arguments.size())
                return fail(QStringLiteral("--%1 needs a value").arg(name));
            // The next argument is taken whatever it looks like, and the step keeps the loop from
            // reading it again as an option. That lets "--site-longitude -71.5" work, but it also
            // means that "--site-name --quiet" names the site "--quiet".
            value = arguments[++i];
        }
        const QString &text = *value;
        const QString given = QStringLiteral("--%1 %2").arg(name, text);

        if (name == QStringLiteral("device")) {
            if (text.isEmpty())
                return fail(QStringLiteral("--device needs a device path or a port number"));
            // Digits alone are a port number, and one out of range is an error, not a device name.
            // A device really called "3" has to be given as /dev/3.
            if (const std::optional<qint64> port = wholeNumberOf(text)) {
                if (*port < 1 || *port > HighestPort)
                    return fail(QStringLiteral("%1: a port number is 1 to %2").arg(given).arg(HighestPort));
                result.port = int(*port);
                // Port and path exclude each other: the later --device clears what an earlier one
                // set, so at most one of them is filled.
                result.devicePath.reset();
            } else {
                result.devicePath = devicePathOf(text, QDir::currentPath());
                result.port.reset();
            }
        } else if (name == QStringLiteral("speed")) {
            result.speedChoice = speedChoiceOf(text);
            if (!result.speedChoice)
                return fail(
                    QStringLiteral("%1 is no speed of the radio: 19200, 38400, 57600 or 115200").arg(given));
        } else if (name == QStringLiteral("password-file")) {
            if (text.isEmpty())
                return fail(QStringLiteral("--password-file needs a file"));
            // Kept as typed, so a relative path depends on the working directory at the time the
            // file is opened. The token and mask files are kept in the same way; the data
            // directory and the profile are made absolute.
            result.passwordFile = text;
        } else if (name == QStringLiteral("from")) {
            // The limits in tenths of a MHz, in rising order; the choice is the position, so
            // "902.2" gives 3. The same figures stand in the error below and in the help text.
            result.lowerFrequencyChoice = limitChoiceOf(text, {8958, 8990, 9022});
            if (!result.lowerFrequencyChoice)
                return fail(QStringLiteral("%1: the lower limit is 895.8, 899.0 or 902.2").arg(given));
        } else if (name == QStringLiteral("to")) {
            result.upperFrequencyChoice = limitChoiceOf(text, {9276, 9308, 9340});
            if (!result.upperFrequencyChoice)
                return fail(QStringLiteral("%1: the upper limit is 927.6, 930.8 or 934.0").arg(given));
        } else if (name == QStringLiteral("groups")) {
            QString unknown;
            result.groups = groupsOf(text, &unknown);
            if (!result.groups)
                return fail(QStringLiteral("--groups: \"%1\" is no channel group; the groups are Lo1, Lo2, "
                                           "Grp1 ... Grp8, Hi1 and Hi2")
                                .arg(unknown));
        } else if (name == QStringLiteral("attenuation")) {
            const std::optional<qint64> db = wholeNumberOf(text);
            // No lower bound is needed, as wholeNumberOf() lets no negative number through; 0 is
            // valid.
            if (!db || *db > HighestAttenuation)
                return fail(QStringLiteral("%1: the attenuation is a whole number of dB, 0 to %2")
                                .arg(given)
                                .arg(HighestAttenuation));
            result.attenuation = int(*db);
        } else if (name == QStringLiteral("data")) {
            // An empty text would resolve to the working directory itself, and the recordings
            // would land there unasked.
            if (text.isEmpty())
                return fail(QStringLiteral("--data needs a directory"));
            result.dataDirectory = QDir::cleanPath(QDir::current().absoluteFilePath(text));
        } else if (name == QStringLiteral("profile")) {
            if (text.isEmpty())
                return fail(QStringLiteral("--profile needs a file"));
            result.profilePath = QDir::cleanPath(QDir::current().absoluteFilePath(text));
        } else if (name == QStringLiteral("duration")) {
            result.durationSeconds = parseDuration(text);
            if (!result.durationSeconds)
                return fail(
                    QStringLiteral("%1: a duration is a number and a unit (s, m, h or d), such as 90m, "
                                   "2d or 1h30m, at most ten years")
                        .arg(given));
        } else if (name == QStringLiteral("passes")) {
            result.passes = wholeNumberOf(text);
            // Zero is refused here, because wholeNumberOf() accepts it.
            if (!result.passes || *result.passes < 1)
                return fail(QStringLiteral("%1: the passes are a whole number, 1 or more").arg(given));
        } else if (name == QStringLiteral("listen")) {
            QString problem;
            result.listen = parseListenAddress(text, &problem);
            if (!result.listen)
                return fail(problem);
        } else if (name == QStringLiteral("token-file")) {
            if (text.isEmpty())
                return fail(QStringLiteral("--token-file needs a file"));
            result.tokenFile = text;
        } else if (name == QStringLiteral("site-latitude") || name == QStringLiteral("site-longitude")) {
            // This branch has to stay ahead of the general one for "site-" names, which would
            // store a coordinate as the notes.
            const bool latitude = name == QStringLiteral("site-latitude");
            const double limit = latitude ? LatitudeLimit : LongitudeLimit;
            const std::optional<double> degrees = parseCoordinate(text, limit);
            if (!degrees)
                return fail(QStringLiteral("%1: a position is decimal degrees from -%2 to %2, north and east "
                                           "positive, such as 52.37612")
                                .arg(given)
                                .arg(limit));
            (latitude ? result.site.latitude : result.site.longitude) = degrees;
        } else if (name.startsWith(QStringLiteral("site-"))) {
            // Drops the five characters of "site-". Whatever is not name, antenna or radio goes to
            // the notes, which is right only because ValueOptions lets no other such name get this
            // far; a new site option needs its own arm here. An empty text is accepted.
            const QString key = name.mid(5);
            (key == QStringLiteral("name")      ? result.site.name
             : key == QStringLiteral("antenna") ? result.site.antenna
             : key == QStringLiteral("radio")   ? result.site.radio
                                                : result.site.notes) = text;
        } else if (name == QStringLiteral("mask")) {
            if (text.isEmpty())
                return fail(QStringLiteral("--mask needs a file"));
            result.maskPath = text;
        } else if (const std::optional<AlarmRule::Key> key = ruleKeyOfOption(QStringLiteral("--") + name)) {
            QString problem;
            const std::optional<double> number = ruleValueOf(*key, text, &problem);
            if (!number)
                return fail(QStringLiteral("--%1 \"%2\": %3").arg(name, text, problem));
            // Appended rather than replaced: an option given twice leaves two entries, in the
            // order given.
            result.ruleValues.emplace_back(*key, *number);
        }
    }
    // Filled for a recording only, so after --help or --version the arguments stay empty even
    // though every option was checked.
    if (parsed.request == ParsedRecorderArguments::Request::Record)
        parsed.arguments = result;
    return parsed;
}

QString recorderHelp()
{
    // Printed as it stands, line breaks and indentation included. Nothing is filled in from the
    // constants above, so limits, defaults and option names have to be kept in step by hand.
    return QStringLiteral(
        R"(Usage: spectrumscope-record [OPTION]...

Records a SpectrumScope survey without a window: connects to the radio, logs
in, scans and records every pass, as the window does with "Run Forever". Every
scan is saved under its dated name in the data directory, where the window's
"Open Saved Scan", spectrumscope-report and the analyzer read it. After
silence, CLOSED or a lost device it connects again, for ever or until told to
stop.

  --device PATH|N       the radio's serial device, such as
                        /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0
                        (a bare name such as ttyUSB0 is taken below /dev); or a
                        port number 1-10, which is SerialDevices Com<N> of the
                        profile, else /dev/ttyUSB<N-1>; default: the profile's Port
  --speed BAUD          the radio's line speed: 19200, 38400, 57600 or 115200
                        (default: the profile's Speed, else 115200)
  --password-file FILE  the radio's setup-mode password: the first line of FILE
                        (default: RadioPassword of the profile, else RJ36)
  --from MHZ            the lower frequency limit: 895.8, 899.0 or 902.2
                        (default: the profile's, else 902.2)
  --to MHZ              the upper frequency limit: 927.6, 930.8 or 934.0
                        (default: the profile's, else 927.6)
  --groups LIST         the channel groups to measure, by their captions:
                        Lo1,Lo2,Grp1,...,Grp8,Hi1,Hi2 (default: all); the other
                        steps are recorded as not measured
  --attenuation DB      the attenuator in front of the radio, 0-100 dB
                        (default 0); recorded with every pass and in the names
  --data DIR            where the recordings go; created when its parent exists
                        (default: $XDG_DATA_HOME/SpectrumScope/Data, else
                        ~/.local/share/SpectrumScope/Data, the window's own)
  --profile FILE        every setting from this profile (ArdenoRevoRe.ini),
                        which is only read; an option given here wins over it
  --site-name TEXT      where the survey is made, for every recording's account
                        (NAME.meta.json) and its report; also --site-antenna,
                        --site-radio and --site-notes TEXT, and --site-latitude
                        and --site-longitude DEGREES (decimal, north and east
                        positive); each wins over the profile's [Site] key
  --duration TIME       stop after TIME (90m, 12h, 2d, 1h30m), at the end of a pass
  --passes N            stop after N passes, counted across reconnections
  --listen [ADDR:]PORT  serve a live web page, a JSON API and Prometheus metrics
                        on PORT; a bare port is this machine alone (127.0.0.1
                        and ::1), any other address (0.0.0.0, [::], one of the
                        box's own) needs --token-file; read-only
  --token-file FILE     the token every request from elsewhere must carry: the
                        first line of FILE, which no user but its owner and
                        group may read
  --mask FILE           watch every pass against the limit mask in FILE: each
                        alarm's begin and end goes into the log (a warning,
                        under systemd an entry of the journal's own with
                        SPECTRUMSCOPE_* fields), beside the recording in
                        NAME.events.jsonl and to the hook
  --mask-k N, --mask-m N, --mask-c N, --mask-h DB
                        the alarm's rule over the mask file's keys: it begins
                        when K of the last M passes are above the mask, and
                        ends after C passes H dB below it (default 2, 3, 3, 3)
  --quiet               log errors only
  --help                show this and exit
  --version             show the version and exit
  --on-alarm PROGRAM [ARGS...]
                        the last option: everything after it is the program,
                        run for each alarm event with the event in its
                        environment (SPECTRUMSCOPE_EVENT, _GROUP, _MHZ, _DBM,
                        _MASK_DBM, _TIME, _RECORDING), never through a shell;
                        one at a time, ended after 30 s

The password: the login never checks whether the radio took it. A radio given
a wrong one stays out of its setup mode and answers no reading, so every scan
ends two seconds after it started with no pass recorded, again and again: the
log says once "the radio answered the login but not the first reading: check
RadioPassword", and the end of each such scan names --password-file. A radio
that answered anyway would give passes with no readings. Keep the password in a file only you can
read; it is never on the command line and never in the log.

Signals: SIGTERM and SIGINT end the running scan at once, keep every completed
pass, save the scan under its dated name and exit. SIGHUP saves at the end of
the running pass and starts a new recording on the same login.

The log: one line per event on standard error (connected, logged in, scan
started with the local time and its UTC offset, scan ended and why,
reconnecting, saved NAME, an error and its reason, an alarm's begin and end),
the number of passes at most once a minute, and a progress line only when
standard error is a terminal. With --quiet only the errors and the alarms.

Two at once: the recorder holds the data directory's lock from its start to
its end; a second recorder or window on the same directory touches nothing of
its recordings. A recorder that finds the directory held tries again for 5 s
(a window holds it for a moment as it starts) before it ends.

Exit status: 0 stopped as asked, every pass saved; 1 a pass was not saved
(the last line says how many, and whether they wait in lastScan.dat, which
the next start keeps, or were lost and why); 2 bad arguments, a bad mask (its
file, line and what is wrong) or no data directory; 3 another program records
into the data directory.
)");
}
