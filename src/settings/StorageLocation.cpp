/*
 * Planning and creating are kept apart here. The planning functions only ask StorageFacts::kindOf
 * about paths and fill a StorageDirectory, and the creating functions then make the directories
 * that the plan lists as missing. A StorageDirectory's problem carries a failure from one step to
 * the next: once it is set, nothing is created for that directory, and storageProblems later turns
 * it into a line for the user. So the order is facts, choice, creation, and only then the
 * problems, or errors from the creation would go unsaid.
 */
#include "StorageLocation.h"
#include "platform/SystemError.h"

#include <QDir>
#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An environment value that names a directory: absolute, or else unset.
QString absoluteOrEmpty(const QString &value)
{
    // An unset variable arrives as an empty string, which is not absolute, so unset, empty and
    // relative values all come out empty. A value like "/srv//conf/../data" becomes "/srv/data",
    // which leaves no ".." for the part-by-part walk in planDirectory.
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

// The directory `below` under `anchor`, which must already be a directory,
// and the part of it that is still to be created.
StorageDirectory planDirectory(const StorageFacts &facts, const QString &anchor, const QStringList &below)
{
    StorageDirectory directory;
    // The full path is set before anything is checked, so that describe can name the place even
    // when it cannot be had.
    directory.path = anchor;
    for (const QString &name : below)
        directory.path = QDir(directory.path).filePath(name);

    switch (facts.kindOf(anchor)) {
    case PathKind::Missing:
        directory.problem = QStringLiteral("%1 does not exist").arg(anchor);
        return directory;
    case PathKind::Other:
        directory.problem = QStringLiteral("%1 is not a directory").arg(anchor);
        return directory;
    case PathKind::Directory: break;
    }

    QString path = anchor;
    for (const QString &name : below) {
        path = QDir(path).filePath(name);
        // Below a missing directory everything is missing, so the disk is not asked again. With
        // /home/user present and .config absent, the list becomes /home/user/.config, then
        // /home/user/.config/SpectrumScope, which is the order mkdir needs.
        if (!directory.missing.isEmpty()) {
            directory.missing.append(path);
            continue;
        }
        switch (facts.kindOf(path)) {
        case PathKind::Directory: break;
        case PathKind::Missing: directory.missing.append(path); break;
        case PathKind::Other:
            // The missing list is still empty here, because a non-empty one skips this check.
            directory.problem = QStringLiteral("%1 is not a directory").arg(path);
            return directory;
        }
    }
    return directory;
}

// The program's folder below an XDG base directory: the variable's value
// when it names one, else the given place below the home directory. A
// value of the variable that does not exist yet is created; the home
// directory never is.
StorageDirectory planUserDirectory(const StorageFacts &facts, const QString &variable,
                                   const QString &variableName, const QString &belowHome,
                                   const QStringList &belowBase)
{
    const QString base = absoluteOrEmpty(variable);
    if (!base.isEmpty()) {
        // Anchoring at "/" lets each part of the variable's value be created. The leading slash
        // would give an empty first part, hence SkipEmptyParts: "/srv/conf" gives "srv" and
        // "conf".
        QStringList below = base.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        below.append(belowBase);
        return planDirectory(facts, QStringLiteral("/"), below);
    }
    // The account's home is used only when HOME is unset or relative. A HOME that names a missing
    // directory is kept, and planDirectory reports it.
    QString home = absoluteOrEmpty(facts.home);
    if (home.isEmpty())
        home = absoluteOrEmpty(facts.accountHome);
    if (home.isEmpty()) {
        StorageDirectory nowhere;
        nowhere.problem = QStringLiteral("neither %1 nor HOME names an absolute directory").arg(variableName);
        return nowhere;
    }
    // ".local/share" becomes two entries, so each level is checked and created by itself.
    QStringList below = belowHome.split(QLatin1Char('/'));
    below.append(belowBase);
    return planDirectory(facts, home, below);
}

PathKind kindOnDisk(const QString &path)
{
    // stat follows symbolic links, so a link to a directory counts as a directory and a dangling
    // link as missing.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return PathKind::Missing;
    return S_ISDIR(info.st_mode) ? PathKind::Directory : PathKind::Other;
}

QString describe(const QString &what, const StorageDirectory &directory, const QString &consequence)
{
    const QString where = directory.path.isEmpty() ? QString() : QStringLiteral(" in %1").arg(directory.path);
    // All four texts go into one arg call, so a "%1" inside a path is not taken for a placeholder.
    return QStringLiteral("spectrumscope: %1 cannot be kept%2: %3%4")
        .arg(what, where, directory.problem, consequence);
}

}  // namespace

StorageFacts StorageFacts::ofThisProcess(const QString &programDir)
{
    StorageFacts facts;
    facts.programDir = programDir;
    facts.home = qEnvironmentVariable("HOME");
    // getpwuid returns null for a user without an entry, and accountHome then stays empty. Its
    // record may be overwritten by a later call, so the name is converted at once.
    if (const passwd *account = ::getpwuid(::getuid()); account && account->pw_dir)
        facts.accountHome = QFile::decodeName(account->pw_dir);
    facts.xdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    facts.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    facts.kindOf = kindOnDisk;
    return facts;
}

StorageLocation chooseStorageLocation(const StorageFacts &facts)
{
    const QDir programDir(facts.programDir);
    // For a program in /usr/bin this is /usr/share/applications/spectrumscope.desktop.
    const QString desktopEntry =
        QDir::cleanPath(programDir.filePath(QStringLiteral("../share/applications/") + DesktopEntryName));
    StorageLocation location;
    // The marker matters only when the desktop entry exists, and anything of that name counts, a
    // directory too.
    location.besideProgram = facts.kindOf(desktopEntry) == PathKind::Missing
                             || facts.kindOf(programDir.filePath(PortableMarkerName)) != PathKind::Missing;
    if (location.besideProgram) {
        location.profilePath = programDir.filePath(ProfileFileName);
        location.dataDir = programDir.filePath(DataDirectoryName);
        return location;
    }

    location.settings = planUserDirectory(facts, facts.xdgConfigHome, QStringLiteral("XDG_CONFIG_HOME"),
                                          QStringLiteral(".config"), {StorageFolderName});
    location.recordings = userDataDirectory(facts);
    // With no path for the settings the profile path stays empty, rather than becoming a bare file
    // name in the working directory.
    if (!location.settings.path.isEmpty())
        location.profilePath = QDir(location.settings.path).filePath(ProfileFileName);
    location.dataDir = location.recordings.path;
    return location;
}

StorageDirectory userDataDirectory(const StorageFacts &facts)
{
    return planUserDirectory(facts, facts.xdgDataHome, QStringLiteral("XDG_DATA_HOME"),
                             QStringLiteral(".local/share"), {StorageFolderName, DataDirectoryName});
}

void createStorageDirectories(StorageLocation &location)
{
    if (location.besideProgram)
        return;
    createStorageDirectory(location.settings);
    createStorageDirectory(location.recordings);
}

void createStorageDirectory(StorageDirectory &directory)
{
    if (!directory.problem.isEmpty())
        return;
    for (const QString &path : std::as_const(directory.missing)) {
        const QByteArray name = QFile::encodeName(path);
        // Owner-only whatever the umask; one that takes the owner's bits
        // would leave the directory unusable.
        if (::mkdir(name.constData(), S_IRWXU) == 0) {
            ::chmod(name.constData(), S_IRWXU);
            continue;
        }
        // errno is saved first, because the stat in kindOnDisk may change it.
        const int error = errno;
        // The directory may have appeared since the plan was made, for instance when settings and
        // recordings share a missing parent that the first of them has just created. Its
        // permissions are left as they are.
        if (error == EEXIST && kindOnDisk(path) == PathKind::Directory)
            continue;
        directory.problem = QStringLiteral("cannot create %1: %2").arg(path, systemErrorText(error));
        return;
    }
}

QStringList storageProblems(const StorageLocation &location)
{
    QStringList lines;
    if (!location.settings.problem.isEmpty())
        lines.append(describe(QStringLiteral("settings"), location.settings,
                              QStringLiteral("; running with the defaults")));
    if (!location.recordings.problem.isEmpty())
        lines.append(describe(QStringLiteral("recordings"), location.recordings, QString()));
    return lines;
}
