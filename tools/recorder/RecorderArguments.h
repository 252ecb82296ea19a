#pragma once

#include "alarms/MaskFile.h"
#include "server/ListenAddress.h"
#include "settings/SiteSettings.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// What the command line of spectrumscope-record asks for. Whatever is left
// out comes from the profile given, or else from the program's defaults.
struct RecorderArguments {
    // --device: a device path, or a port number mapped as the window maps it.
    std::optional<QString> devicePath;
    std::optional<int> port;
    // 1 = 19200 ... 4 = 115200 bit/s.
    std::optional<int> speedChoice;
    std::optional<QString> passwordFile;
    // Positions 1-3 of the window's frequency limits.
    std::optional<int> lowerFrequencyChoice;
    std::optional<int> upperFrequencyChoice;
    // "Lo 1", "Lo 2", "Grp 1" ... "Grp 8", "Hi 1", "Hi 2", in that order.
    std::optional<std::array<bool, 12>> groups;
    std::optional<int> attenuation;
    std::optional<QString> dataDirectory;
    std::optional<QString> profilePath;
    std::optional<qint64> durationSeconds;
    std::optional<qint64> passes;
    // --listen [ADDRESS:]PORT and --token-file: the web view, its API and its metrics.
    std::optional<ListenAddress> listen;
    std::optional<QString> tokenFile;
    // --site-name, --site-antenna, --site-radio, --site-notes, --site-latitude, --site-longitude:
    // over the profile's section "Site", for the recordings' accounts.
    SiteOverrides site;
    // --mask FILE, and --mask-k, --mask-m, --mask-c and --mask-h over its keys.
    std::optional<QString> maskPath;
    RuleValues ruleValues;
    // --on-alarm PROGRAM [ARGS...]: the rest of the command line.
    std::optional<QStringList> alarmHook;
    bool quiet = false;
};

struct ParsedRecorderArguments {
    enum class Request { Record, Help, Version };
    Request request = Request::Record;
    // Set for Record when the arguments are sound; else error says why.
    std::optional<RecorderArguments> arguments;
    QString error;
};

namespace RecorderExit {
// Told to stop (a signal, --duration, --passes) and every pass saved.
constexpr int Done = 0;
// A failure while recording: the last scan could not be saved.
constexpr int Failed = 1;
// Bad arguments, or no data directory to record into.
constexpr int BadArguments = 2;
// Another program records into the data directory.
constexpr int DataDirectoryHeld = 3;
}  // namespace RecorderExit

// The arguments after the program's name.
ParsedRecorderArguments parseRecorderArguments(const QStringList &arguments);

// "90m", "2d", "1h30m": whole seconds, or nothing for a text that is none.
std::optional<qint64> parseDuration(const QString &text);

// A device given by name: absolute as it is, with a directory against the
// working directory, a bare name such as "ttyUSB0" below /dev.
QString devicePathOf(const QString &text, const QString &workingDirectory);

// The password file's first line, without its line ending; error says why
// there is none. The password itself never appears in error.
std::optional<QByteArray> readPasswordFile(const QString &path, QString *error);

QString recorderHelp();
