/*
 * Keeps programs that use this lock from recording into the same data directory at once, through
 * an exclusive flock() on a file there that lasts as long as its descriptor is open. acquire()
 * opens and locks the file; called again while holding it, it checks that the path still names the
 * locked file and otherwise moves the lock to a new one. Failed attempts leave their explanation
 * in m_reason. Who holds a lock is read from /proc/locks, for that explanation and for queries
 * that must not take the lock themselves.
 */
#include "DataDirectoryLock.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The process that holds a flock() on the file, as the system lists it.
std::optional<qint64> lockHolder(const struct stat &lockFile)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // "1: FLOCK  ADVISORY  WRITE 4711 08:01:123456 0 EOF"; a waiter has "->"
    // after the number.
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A waiter's "->" stands in the second field and pushes FLOCK to the third, so this test
        // drops waiters as well as other kinds of lock.
        if (fields.size() < 6 || fields[1] != "FLOCK")
            continue;
        // Device numbers are hexadecimal, the inode decimal: "08:01:123456" is major 8, minor 1,
        // inode 123456.
        const QList<QByteArray> file = fields[5].split(':');
        bool majorOk = false, minorOk = false, inodeOk = false, pidOk = false;
        // A failed conversion yields 0, which can be a real device number, so the flags are needed
        // besides the comparisons.
        if (file.size() != 3 || file[0].toUInt(&majorOk, 16) != major(lockFile.st_dev)
            || file[1].toUInt(&minorOk, 16) != minor(lockFile.st_dev)
            || file[2].toULongLong(&inodeOk) != lockFile.st_ino || !majorOk || !minorOk || !inodeOk)
            continue;
        const qint64 pid = fields[4].toLongLong(&pidOk);
        if (pidOk)
            return pid;
    }
    return std::nullopt;
}

}  // namespace

DataDirectoryLock::DataDirectoryLock(QString directory) : m_directory(std::move(directory)) {}

DataDirectoryLock::~DataDirectoryLock()
{
    release();
}

QString DataDirectoryLock::path() const
{
    return m_directory.isEmpty() ? QString() : QDir(m_directory).filePath(FileName);
}

std::optional<qint64> DataDirectoryLock::lockHolderOf(const QString &path)
{
    // Only looks at the file: trying the lock instead could briefly hold it and make another
    // program's attempt fail. lstat() does not follow a link, in keeping with how the lock file is
    // opened.
    struct stat info {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return lockHolder(info);
}

QString DataDirectoryLock::recordingElsewhere(const QString &directory, std::optional<qint64> holder)
{
    const QString who = holder ? QStringLiteral("Another program (process %1)").arg(*holder)
                               : QStringLiteral("Another program");
    // Both values go into one arg() call, so a "%1" or "%2" within the directory's name is not
    // itself replaced.
    return QStringLiteral("%1 is recording into the data directory %2")
        .arg(who, QDir::toNativeSeparators(directory));
}

bool DataDirectoryLock::heldByAnother() const
{
    // This object's own lock is listed by the system too, so it has to be ruled out first.
    return !isHeld() && lockHolderOf(path()).has_value();
}

void DataDirectoryLock::release()
{
    // Closing the descriptor gives up the lock. The file stays in place: deleting it would let two
    // programs each lock a different file under the same name. The -1 makes a second call, such as
    // the destructor's, do nothing.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

int DataDirectoryLock::openLockFile()
{
    // An empty name would be the current directory.
    if (m_directory.isEmpty()) {
        m_reason = QStringLiteral("there is no data directory");
        return -1;
    }
    const QString shown = QDir::toNativeSeparators(path());
    const QByteArray name = QFile::encodeName(path());
    // Never through a link, and a FIFO put in its place must not hold the
    // program up.
    constexpr int Flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int descriptor = ::open(name.constData(), O_RDWR | O_CREAT | Flags, S_IRUSR | S_IWUSR);
    // A lock on a file open for reading is as good; a directory that is
    // read-only now may still have the file.
    const int createError = errno;
    if (descriptor < 0 && (createError == EACCES || createError == EROFS)) {
        descriptor = ::open(name.constData(), O_RDONLY | Flags);
        // No file to fall back on: why it could not be made is the reason.
        if (descriptor < 0 && errno == ENOENT)
            errno = createError;
    }
    const QString notPlain =
        QStringLiteral("%1 is not a plain file, so it cannot be the directory's lock file");
    if (descriptor < 0) {
        // Saved before the message is built, as calls made on the way may change errno.
        const int error = errno;
        if (error == ELOOP)
            m_reason = QStringLiteral("%1 is a symbolic link, not the directory's lock file").arg(shown);
        else if (error == EISDIR)
            m_reason = notPlain.arg(shown);
        else
            m_reason =
                QStringLiteral("the lock file %1 cannot be opened: %2").arg(shown, systemErrorText(error));
        return -1;
    }
    struct stat info {};
    // The check is made on the open descriptor, so the file examined is the one that will be
    // locked, even if the name is given to another meanwhile. It also catches a directory that
    // opened for reading.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        m_reason = notPlain.arg(shown);
        return -1;
    }
    return descriptor;
}

// Tries the lock without waiting. The descriptor stays open only if the result is Held; on any
// other result it is closed here, and the caller must not use it again.
DataDirectoryLock::Status DataDirectoryLock::lockOn(int descriptor)
{
    int locked = 0;
    do
        locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked == 0)
        return Status::Held;
    // The order matters: errno is kept before further calls can change it, and the file is
    // identified while the descriptor is still open.
    const int error = errno;
    struct stat info {};
    const bool known = ::fstat(descriptor, &info) == 0;
    ::close(descriptor);
    if (error == EWOULDBLOCK) {
        m_reason = recordingElsewhere(m_directory, known ? lockHolder(info) : std::nullopt);
        return Status::HeldElsewhere;
    }
    m_reason = QStringLiteral("the file system of %1 cannot lock files (%2), so nothing keeps another "
                              "program from recording there at the same time")
                   .arg(QDir::toNativeSeparators(m_directory), systemErrorText(error));
    return error == ENOLCK ? Status::Unsupported : Status::Unavailable;
}

DataDirectoryLock::LockFile DataDirectoryLock::keepLockFile()
{
    struct stat held {};
    struct stat named {};
    // Device and inode together identify a file. If the lock file was deleted or replaced, the
    // path no longer leads to the locked one, and another program could lock the new file while
    // this one still holds the old. With nothing held there is nothing to check, which also counts
    // as Intact.
    if (!isHeld()
        || (::fstat(m_descriptor, &held) == 0 && ::lstat(QFile::encodeName(path()).constData(), &named) == 0
            && held.st_dev == named.st_dev && held.st_ino == named.st_ino))
        return LockFile::Intact;
    // The old lock is given up only once the new one is held: nobody finds
    // the directory unheld meanwhile.
    const int descriptor = openLockFile();
    // On either failure m_descriptor still holds the old lock; giving that up is left to
    // acquire().
    if (descriptor < 0)
        return LockFile::Unavailable;
    if (lockOn(descriptor) != Status::Held)
        return LockFile::TakenByAnother;
    release();
    m_descriptor = descriptor;
    m_reason.clear();
    return LockFile::Remade;
}

DataDirectoryLock::Status DataDirectoryLock::acquire()
{
    if (isHeld()) {
        switch (keepLockFile()) {
        case LockFile::Intact:
        case LockFile::Remade: return Status::Held;
        // A lock on the old file keeps nobody out any more.
        case LockFile::TakenByAnother: release(); return Status::HeldElsewhere;
        case LockFile::Unavailable: release(); return Status::Unavailable;
        }
    }
    // Reached only with nothing held. m_descriptor is set once the lock is won, so after any
    // result but Held it is -1.
    const int descriptor = openLockFile();
    if (descriptor < 0)
        return Status::Unavailable;
    const Status status = lockOn(descriptor);
    if (status != Status::Held)
        return status;
    m_descriptor = descriptor;
    m_reason.clear();
    return Status::Held;
}
