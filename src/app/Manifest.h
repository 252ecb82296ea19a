#pragma once

#include <QString>
#include <functional>

// What the system reports about itself, in the numbering the version query
// uses: platform 1 is the Windows 95 family, 2 the NT family; anything else
// is not Windows at all.
struct WindowsVersion {
    static constexpr int PlatformWindows = 1;
    static constexpr int PlatformNT = 2;

    int platformId = 0;
    int majorVersion = 0;
    int minorVersion = 0;
};

// The running system; on anything but Windows the platform is 0.
WindowsVersion currentWindowsVersion();

// Where the program sits and how to ask the system for its version; tests
// put in a temporary directory and any version they like.
struct ManifestEnvironment {
    QString programDirectory;
    QString programFileName;
    std::function<WindowsVersion()> queryVersion = currentWindowsVersion;
};

// The running program's own directory and file name.
ManifestEnvironment programManifestEnvironment();

// "Windows 95", "Windows 98", "Windows NT 3.51", "Windows NT 4.0",
// "Windows XP" for every later NT, empty for a version of neither family
// it knows, "Failed" when the platform is not Windows.
QString getWindowsVersionName(const WindowsVersion &version);

// The 22 lines of the manifest joined by CR LF, without a line break after
// the last.
QString buildManifestText();

// The manifest beside the program: the program's file name followed by
// ".exe.manifest", or only ".manifest" when the name already ends in ".exe".
QString manifestPath(const QString &programDirectory, const QString &programFileName);

// Writes the manifest when it is missing and the system is XP-class.
// True only when a complete manifest has just been written; a manifest
// already in place is never rewritten, so a restarted program finds it and
// does not restart again.
bool ensureManifest(const ManifestEnvironment &environment);

using ProgramStarter = std::function<bool(const QString &program, const QString &workingDirectory)>;

// Starts the program as a separate process; false when it did not start.
bool startProgramDetached(const QString &program, const QString &workingDirectory);

// The start-up's restart check. True when the manifest has just been
// written and the program has been started anew from its own path: this
// instance must then end without loading its window. When the new instance
// cannot be started this one carries on, and the manifest applies from the
// next start.
bool restartForManifest(const ManifestEnvironment &environment,
                        const ProgramStarter &start = startProgramDetached);
