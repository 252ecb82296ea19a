#pragma once

#include <QString>
#include <QStringList>

// The saved recordings of the data directory as the restore dialog lists
// them: the names of its "*.dat" files in any letter case, sorted by name,
// never the working file, and only files that lie in the directory itself;
// a symbolic link is listed only when it leads to such a file.
QStringList fillScanList(const QString &dataDir);

// How deleting one saved recording went.
enum class DeleteOutcome { Deleted, OpenRecording, Vanished, Refused };
struct DeleteResult {
    DeleteOutcome outcome = DeleteOutcome::Deleted;
    // What the system said when it refused.
    QString reason;
    // The recording is gone, but a file beside it could not be deleted.
    QString sidecarProblem;
};

// Deletes the named recording from the data directory, and the files beside
// it with it, unless it is the recording open now (openRecordingPath, empty
// when none is open).
DeleteResult deleteSavedScan(const QString &dataDir, const QString &fileName,
                             const QString &openRecordingPath);
