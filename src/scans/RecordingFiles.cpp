#include "RecordingFiles.h"

#include "recordings/ScanRecord.h"
#include "recordings/SidecarFiles.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QSet>

namespace RecordingFiles {

using SaveNames::Extension;

QString proposedSaveName(const QDateTime &started, int attenuation)
{
    QString name = started.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    // Zero or less adds no suffix.
    if (attenuation > 0)
        name += QStringLiteral("_-%1dB").arg(attenuation);
    return name + Extension;
}

QString datedNameOf(const ScanRecord &firstPass)
{
    const std::optional<QDateTime> started = parsePassTime(firstPass.PassTime);
    if (!started)
        return {};
    return proposedSaveName(*started, firstPass.Attenuation);
}

QString firstFreeName(const QDir &directory, const QString &name)
{
    const bool hasExtension = name.endsWith(Extension, Qt::CaseInsensitive);
    const QString stem = hasExtension ? name.chopped(Extension.size()) : name;
    const QString extension = hasExtension ? name.right(Extension.size()) : QString();
    // Only a name that begins as this one does can be taken by it or its
    // numbered forms. The directory, which grows by a recording with every
    // scan, is read one entry at a time and not kept: a save needs no more
    // memory after a year of recordings than after the first.
    QSet<QString> taken;
    QDirIterator entries(directory.path(), QDir::AllEntries | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        const QString entry = entries.nextFileInfo().fileName();
        if (entry.startsWith(stem, Qt::CaseInsensitive))
            taken.insert(entry.toLower());
    }
    // A name whose account or events are still there is taken too: they are another recording's.
    const auto isFree = [&taken](const QString &candidate) {
        const SidecarPaths sidecars = sidecarPaths(candidate);
        return !taken.contains(candidate.toLower()) && !taken.contains(sidecars.meta.toLower())
               && !taken.contains(sidecars.events.toLower());
    };
    if (isFree(name))
        return name;
    for (int n = 2;; ++n) {
        QString candidate = QStringLiteral("%1_%2%3").arg(stem).arg(n).arg(extension);
        if (isFree(candidate))
            return candidate;
    }
}

}  // namespace RecordingFiles
