/*
 * Lists the recordings that may be offered for restoring, and deletes one by name. Both work on
 * the directory as it is at the moment of the call, so a listed file may be gone by the time it is
 * deleted; that is reported as Vanished, not as an error.
 */
#include "SavedScans.h"

#include "RecordingSidecars.h"
#include "SaveNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

bool liesDirectlyIn(const QFileInfo &entry, const QString &canonicalDir)
{
    // Resolves links; a dangling one gives an empty path and fails exists().
    const QFileInfo target(entry.canonicalFilePath());
    return target.exists() && target.isFile() && target.absolutePath() == canonicalDir;
}

}  // namespace

QStringList fillScanList(const QString &dataDir)
{
    // QDir of an empty path is the current directory.
    if (dataDir.isEmpty())
        return {};
    const QDir dir(dataDir);
    const QString canonicalDir = dir.canonicalPath();
    if (canonicalDir.isEmpty())
        return {};
    QStringList names;
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files)) {
        const QString name = entry.fileName();
        if (!name.endsWith(SaveNames::Extension, Qt::CaseInsensitive) || SaveNames::isWorkingFileName(name))
            continue;
        if (liesDirectlyIn(entry, canonicalDir))
            names.append(name);
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int byName = a.compare(b, Qt::CaseInsensitive);
        // Names that differ only in case, such as "A.dat" and "a.dat", still get a fixed order.
        return byName != 0 ? byName < 0 : a < b;
    });
    return names;
}

DeleteResult deleteSavedScan(const QString &dataDir, const QString &fileName,
                             const QString &openRecordingPath)
{
    if (dataDir.isEmpty())
        return {DeleteOutcome::Refused, QStringLiteral("there is no data directory"), {}};
    const QString path = QDir(dataDir).filePath(fileName);
    const QFileInfo entry(path);
    // A dangling link does not "exist" but is still an entry to remove.
    if (!entry.exists() && !entry.isSymLink())
        return {DeleteOutcome::Vanished, {}, deleteSidecars(path)};
    if (!openRecordingPath.isEmpty()) {
        const QString open = QFileInfo(openRecordingPath).canonicalFilePath();
        // Canonical paths also match when the entry is a link to the open recording.
        if (!open.isEmpty() && entry.canonicalFilePath() == open)
            return {DeleteOutcome::OpenRecording, {}, {}};
    }
    QFile file(path);
    if (file.remove())
        return {DeleteOutcome::Deleted, {}, deleteSidecars(path)};
    // Another program may have removed it first.
    const QFileInfo after(path);
    if (!after.exists() && !after.isSymLink())
        return {DeleteOutcome::Vanished, {}, deleteSidecars(path)};
    return {DeleteOutcome::Refused, file.errorString(), {}};
}
