#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// What a path names on disk, as far as choosing where to keep things needs
// to know. A path that cannot be looked at counts as missing, so that
// creating it reports the real reason.
enum class PathKind { Missing, Directory, Other };

// What start-up knows when it chooses where the settings and the recordings
// are kept.
struct StorageFacts {
    QString programDir;
    QString home;         // HOME
    QString accountHome;  // the home directory of the user's account
    QString xdgConfigHome;
    QString xdgDataHome;
    std::function<PathKind(const QString &)> kindOf;

    // The facts of the running process, read from its environment and disk.
    static StorageFacts ofThisProcess(const QString &programDir);
};

// A directory of the user's own that the program keeps something in.
struct StorageDirectory {
    QString path;
    // Directories to create, outermost first.
    QStringList missing;
    // Why the directory cannot be had; empty when it can.
    QString problem;
};

struct StorageLocation {
    bool besideProgram = true;
    QString profilePath;
    QString dataDir;
    // Only for an installed program; beside the program the start-up
    // sequence creates the data directory itself.
    StorageDirectory settings;
    StorageDirectory recordings;
};

inline const QString ProfileFileName = QStringLiteral("ArdenoRevoRe.ini");
inline const QString DataDirectoryName = QStringLiteral("Data");
inline const QString DesktopEntryName = QStringLiteral("spectrumscope.desktop");
inline const QString PortableMarkerName = QStringLiteral("portable");
inline const QString StorageFolderName = QStringLiteral("SpectrumScope");

// Beside the program, unless the program sits in an installed tree (its
// desktop entry in ../share/applications) without a "portable" file beside
// it: then in the user's XDG configuration and data directories.
StorageLocation chooseStorageLocation(const StorageFacts &facts);

// Where an installed program keeps its recordings, and a recorder without
// a window by default: SpectrumScope/Data below XDG_DATA_HOME, else below
// ~/.local/share. Its problem says why it cannot be had.
StorageDirectory userDataDirectory(const StorageFacts &facts);

// Creates the missing directories, readable by their owner only. A
// directory that cannot be created gets its problem.
void createStorageDirectories(StorageLocation &location);
void createStorageDirectory(StorageDirectory &directory);

// One line for standard error for each place that cannot be had.
QStringList storageProblems(const StorageLocation &location);
