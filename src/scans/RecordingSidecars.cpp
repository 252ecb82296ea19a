/*
 * Moves or deletes the two files that accompany a recording, its meta and its events, whose paths
 * sidecarPaths() derives from the recording's own. entryAt() first tells what is there, and
 * directories are left alone. Problems come back as sentences for the user, and an empty text
 * means there were none to report.
 */
#include "RecordingSidecars.h"

#include "platform/SystemError.h"
#include "recordings/SidecarFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

enum class Entry { None, Directory, Other };

Entry entryAt(const QString &path)
{
    struct stat info {};
    // lstat() does not follow a symbolic link, so a link to a directory counts as Other and the
    // link itself is deleted or renamed, not what it points to.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return Entry::None;
    return S_ISDIR(info.st_mode) ? Entry::Directory : Entry::Other;
}

QString leftAsItIs(const QString &path)
{
    return QStringLiteral("%1 is a directory and was left as it is.").arg(shown(path));
}

// Deletes what is at the path unless it is a directory; what failed, or nothing.
QString deleteEntry(const QString &path)
{
    switch (entryAt(path)) {
    case Entry::None: return {};
    case Entry::Directory: return leftAsItIs(path);
    case Entry::Other: break;
    }
    // ENOENT means the file went away after entryAt() saw it, which is the result wanted.
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return {};
    return QStringLiteral("%1 could not be deleted (%2).").arg(shown(path), systemErrorText());
}

QString moveEntry(const QString &from, const QString &to, bool replacing)
{
    switch (entryAt(from)) {
    // A recording without this file may replace one that had it. The old file at the target is
    // then deleted, or it would pass for the new recording's.
    case Entry::None: return replacing ? deleteEntry(to) : QString();
    case Entry::Directory: return leftAsItIs(from);
    case Entry::Other: break;
    }
    const bool moved =
        replacing ? ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0
                  : renameWithoutReplacing(from, to);
    if (moved)
        return {};
    return QStringLiteral("%1 could not be renamed to %2 (%3).")
        .arg(shown(from), QFileInfo(to).fileName(), systemErrorText());
}

}  // namespace

bool renameWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Some file systems cannot promise it; the name was found free a moment ago.
    if (errno != EINVAL || QFileInfo::exists(to) || QFileInfo(to).isSymLink())
        return false;
    return ::rename(source.constData(), target.constData()) == 0;
}

QString moveSidecars(const QString &fromRecording, const QString &toRecording, bool replacing)
{
    const SidecarPaths from = sidecarPaths(fromRecording);
    const SidecarPaths to = sidecarPaths(toRecording);
    QStringList problems;
    // Both moves are made before either result is looked at, so a failure with the meta file does
    // not keep the events from moving.
    for (const QString &problem :
         {moveEntry(from.meta, to.meta, replacing), moveEntry(from.events, to.events, replacing)})
        if (!problem.isEmpty())
            problems.append(problem);
    return problems.join(QLatin1Char(' '));
}

QString deleteSidecars(const QString &recording)
{
    const SidecarPaths sidecars = sidecarPaths(recording);
    QStringList problems;
    for (const QString &problem : {deleteEntry(sidecars.meta), deleteEntry(sidecars.events)})
        if (!problem.isEmpty())
            problems.append(problem);
    return problems.join(QLatin1Char(' '));
}
