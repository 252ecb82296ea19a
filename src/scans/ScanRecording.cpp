#include "ScanRecording.h"

#include "RecordingFiles.h"
#include "RecordingSidecars.h"
#include "platform/LoopLevelProbe.h"
#include "platform/SystemError.h"
#include "recordings/RecordingMeta.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Unbuffered: a write the disk refuses leaves nothing waiting in a buffer,
// which would block taking the broken record off and be written later.
constexpr QIODevice::OpenMode WorkingFileMode = QIODevice::ReadWrite | QIODevice::Unbuffered;

QString failure(const QString &what, const QString &path, const QString &reason)
{
    return QStringLiteral("%1 %2 (%3).").arg(what, QDir::toNativeSeparators(path), reason);
}

// Beside the working file: the identity of the one whose passes the user
// declined to save.
const QString DeclinedNoteName = QStringLiteral(".lastScan.declined");
// Ample for a note: five 64-bit numbers of at most 20 characters and five separators make 105.
constexpr qsizetype IdentityNoteLimit = 128;

// A file as it stands: the same file, neither written to nor replaced since.
QByteArray identityOf(const struct stat &info)
{
    // Device and inode name the file, while size and modification time change when it is written
    // to. An appended pass therefore makes an earlier identity worthless.
    return QByteArray::number(quint64(info.st_dev)) + ' ' + QByteArray::number(quint64(info.st_ino)) + ' '
           + QByteArray::number(qint64(info.st_size)) + ' ' + QByteArray::number(qint64(info.st_mtim.tv_sec))
           + '.' + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + '\n';
}

// A plain file opened never through a link and never waiting on a FIFO;
// -1 otherwise, with errno EINVAL for what is no plain file.
int openPlainFile(const QString &path, int flags, struct stat *info)
{
    // O_NOFOLLOW makes open fail with ELOOP on a link, and O_NONBLOCK keeps it from waiting for
    // the other end of a FIFO. The permission bits count only when the flags include O_CREAT.
    const int descriptor = ::open(QFile::encodeName(path).constData(),
                                  flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, S_IRUSR | S_IWUSR);
    if (descriptor < 0)
        return -1;
    if (::fstat(descriptor, info) == 0 && S_ISREG(info->st_mode))
        return descriptor;
    ::close(descriptor);
    // Set after close(), which could change errno itself.
    errno = EINVAL;
    return -1;
}

}  // namespace

// flush() hands Qt's buffer to the system and fsync() hands the system's to the disk; only both
// together make a record last through a power failure.
bool syncToDisk(QFile &file)
{
    return file.flush() && ::fsync(file.handle()) == 0;
}

// Syncing a file does not secure its name. A creation or rename is sure to survive a power failure
// only once the directory is synced too.
bool syncDirectory(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

ScanRecording::ScanRecording(QString dataDirectory)
    : m_dataDirectory(std::move(dataDirectory)), m_lock(m_dataDirectory)
{}

QString ScanRecording::workingPath() const
{
    // No data directory is no directory at all, not the current one.
    return m_dataDirectory.isEmpty() ? QString()
                                     : QDir(m_dataDirectory).filePath(RecordingFiles::WorkingFileName);
}

// Leaves the working file on disk under its working name. With m_working cleared, append and
// saveWorkingAs refuse until the next start.
void ScanRecording::close()
{
    if (m_file->isOpen())
        m_file->close();
    m_working = false;
}

// Compares device and inode instead of the text of the paths, so the same file is recognised
// through a link or another spelling.
bool ScanRecording::isOpenAs(const QString &path) const
{
    struct stat open {};
    struct stat named {};
    return m_file->isOpen() && ::fstat(m_file->handle(), &open) == 0
           && ::stat(QFile::encodeName(path).constData(), &named) == 0 && open.st_dev == named.st_dev
           && open.st_ino == named.st_ino;
}

qint64 ScanRecording::recordCount() const
{
    // Integer division: a last record cut short is not counted.
    return m_file->isOpen() ? m_file->size() / ScanRecord::Size : 0;
}

std::optional<ScanRecord> ScanRecording::readRecord(qint64 number) const
{
    return m_file->isOpen() ? readRecordAt(*m_file, number) : std::nullopt;
}

QString ScanRecording::declinedNotePath() const
{
    return QDir(m_dataDirectory).filePath(DeclinedNoteName);
}

// The identity in memory answers for this run, the note on disk for an earlier one. A missing,
// short or outdated note does not match, and the passes then count as wanted.
bool ScanRecording::isDeclined(const QByteArray &identity) const
{
    if (identity == m_declinedIdentity)
        return true;
    struct stat info {};
    const int descriptor = openPlainFile(declinedNotePath(), O_RDONLY, &info);
    if (descriptor < 0)
        return false;
    QByteArray note(IdentityNoteLimit, '\0');
    const ssize_t read = ::read(descriptor, note.data(), note.size());
    ::close(descriptor);
    return read > 0 && note.first(read) == identity;
}

// Forgets both copies, in memory and on disk; a note that does not exist is no error.
void ScanRecording::forgetDeclined()
{
    m_declinedIdentity.clear();
    ::unlink(QFile::encodeName(declinedNotePath()).constData());
}

// The file stays open and stays the working file, so it can still be shown. It is treated as
// unwanted only when the next scan needs the name.
void ScanRecording::declineWorking()
{
    struct stat info {};
    if (!m_working || !m_file->isOpen() || ::fstat(m_file->handle(), &info) != 0)
        return;
    m_declinedIdentity = identityOf(info);
    // A note that cannot be written leaves the passes to be kept after a
    // restart: more kept than the user wanted, nothing lost.
    struct stat note {};
    const int descriptor = openPlainFile(declinedNotePath(), O_WRONLY | O_CREAT | O_TRUNC, &note);
    if (descriptor < 0)
        return;
    if (::write(descriptor, m_declinedIdentity.constData(), m_declinedIdentity.size())
        == m_declinedIdentity.size())
        ::fsync(descriptor);
    ::close(descriptor);
}

bool ScanRecording::keepLeftoverWorkingFile(NotKept notKept, QString *problem, Leftover *leftover)
{
    const QString path = workingPath();
    const QByteArray name = QFile::encodeName(path);
    struct stat entry {};
    if (::lstat(name.constData(), &entry) != 0) {
        if (errno == ENOENT)
            return true;
        *problem = failure(QStringLiteral("Cannot open the last scan's recording"), path, systemErrorText());
        return false;
    }
    const QString notARecording =
        failure(QStringLiteral("The working file is no recording:"), path, QStringLiteral("left as it is"));
    if (!S_ISREG(entry.st_mode)) {
        *problem = notARecording;
        return false;
    }
    struct stat info {};
    const int descriptor = openPlainFile(path, O_RDWR, &info);
    if (descriptor < 0) {
        *problem =
            errno == ELOOP || errno == EINVAL
                ? notARecording
                : failure(QStringLiteral("Cannot open the last scan's recording"), path, systemErrorText());
        return false;
    }
    // The lock a scan holds on its working file: taken by another program,
    // the file is that program's, open and growing, whatever its name says.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(descriptor);
        const std::optional<qint64> holder = DataDirectoryLock::lockHolderOf(path);
        *problem = failure(QStringLiteral("The working file"), path,
                           holder ? QStringLiteral("process %1 writes it").arg(*holder)
                                  : QStringLiteral("another program writes it"))
                   + QStringLiteral(" It is left as it is.");
        return false;
    }
    QFile file;
    file.open(descriptor, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle);
    const qint64 whole = info.st_size / ScanRecord::Size;
    if (whole == 0 || isDeclined(identityOf(info))) {
        file.close();
        if (notKept == NotKept::Leave)
            return true;
        if (::unlink(name.constData()) != 0) {
            *problem =
                failure(QStringLiteral("Cannot delete the last scan's recording"), path, systemErrorText());
            return false;
        }
        forgetDeclined();
        noteSidecarProblem(deleteSidecars(path));
        leftover->deleted = true;
        return true;
    }
    // A record cut short by a crash is no pass.
    if (file.size() != whole * ScanRecord::Size && !file.resize(whole * ScanRecord::Size)) {
        *problem = failure(QStringLiteral("Cannot cut the broken last pass off"), path, file.errorString());
        return false;
    }
    std::optional<ScanRecord> first;
    if (file.seek(0))
        first = decodeScanRecord(file.read(ScanRecord::Size));
    syncToDisk(file);
    file.close();

    QString dated = first ? RecordingFiles::datedNameOf(*first) : QString();
    if (dated.isEmpty())
        dated = RecordingFiles::proposedSaveName(QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec), 0);
    const QDir data(m_dataDirectory);
    const QString free = RecordingFiles::firstFreeName(data, dated);
    const QString target = data.filePath(free);
    if (!renameWithoutReplacing(path, target)) {
        *problem = failure(QStringLiteral("The passes of the last scan could not be kept as"), target,
                           systemErrorText())
                   + QStringLiteral(" The new scan does not start, so that none of them is lost.");
        return false;
    }
    noteSidecarProblem(moveSidecars(path, target, false));
    noteSidecarProblem(completeKeptRecordingMeta(target));
    syncDirectory(m_dataDirectory);
    leftover->keptAs = target;
    return true;
}

bool ScanRecording::writesWorkingFile() const
{
    return m_working && isOpenAs(workingPath());
}

DataDirectoryLock::Status ScanRecording::holdDataDirectory(QString *reason)
{
    // A working file another program holds is that program's scan, also
    // when somebody deleted the lock file: no new one is made beside it.
    if (!writesWorkingFile()) {
        if (const std::optional<qint64> holder = DataDirectoryLock::lockHolderOf(workingPath())) {
            m_lock.release();
            *reason = DataDirectoryLock::recordingElsewhere(m_dataDirectory, holder);
            return DataDirectoryLock::Status::HeldElsewhere;
        }
    }
    const DataDirectoryLock::Status status = m_lock.acquire();
    *reason = m_lock.reason();
    return status;
}

DataDirectoryLock::LockFile ScanRecording::keepDataDirectoryLockFile(QString *reason)
{
    const DataDirectoryLock::LockFile kept = m_lock.keepLockFile();
    *reason = m_lock.reason();
    return kept;
}

bool ScanRecording::workingFileHeldElsewhere() const
{
    struct stat entry {};
    return !m_dataDirectory.isEmpty() && ::lstat(QFile::encodeName(workingPath()).constData(), &entry) == 0
           && S_ISREG(entry.st_mode)
           && (m_lock.heldByAnother()
               || (!writesWorkingFile() && DataDirectoryLock::lockHolderOf(workingPath()).has_value()));
}

QString ScanRecording::keepLeftoverAtStartUp()
{
    struct stat entry {};
    if (m_dataDirectory.isEmpty() || m_working
        || ::lstat(QFile::encodeName(workingPath()).constData(), &entry) != 0)
        return {};
    // Held only for this look unless a scan of this program holds it.
    const bool heldBefore = m_lock.isHeld();
    QString problem;
    if (holdDataDirectory(&problem) != DataDirectoryLock::Status::Held)
        return {};
    // What cannot be kept now is reported when a scan starts.
    Leftover leftover;
    keepLeftoverWorkingFile(NotKept::Leave, &problem, &leftover);
    if (!heldBefore)
        m_lock.release();
    return leftover.keptAs.isEmpty() ? QString() : QFileInfo(leftover.keptAs).fileName();
}

ScanRecording::StartResult ScanRecording::startWorking(QString *problem, Leftover *leftover)
{
    Leftover unused;
    if (!leftover)
        leftover = &unused;
    if (m_dataDirectory.isEmpty()) {
        close();
        *problem = QStringLiteral("Cannot create the recording: there is no data directory to keep it in.");
        return StartResult::NotRecording;
    }
    // A working file in the directory may be another program's, open and
    // growing: without the lock nothing there is touched.
    QString reason;
    switch (holdDataDirectory(&reason)) {
    case DataDirectoryLock::Status::Held: break;
    case DataDirectoryLock::Status::HeldElsewhere:
        *problem = reason
                   + QStringLiteral(". The scan does not start, so that neither program's passes are lost; "
                                    "it can start once the other program has ended.");
        return StartResult::Refused;
    case DataDirectoryLock::Status::Unsupported:
    case DataDirectoryLock::Status::Unavailable:
        close();
        *problem = failure(QStringLiteral("Cannot create the recording"), workingPath(), reason);
        return StartResult::NotRecording;
    }
    close();
    if (!keepLeftoverWorkingFile(NotKept::Delete, problem, leftover))
        return StartResult::Refused;
    // Whatever is still beside the working file's name belongs to no recording now: a new scan's
    // account and events must not be mixed with it.
    noteSidecarProblem(deleteSidecars(workingPath()));
    m_file->setFileName(workingPath());
    if (!m_file->open(WorkingFileMode | QIODevice::NewOnly)) {
        *problem =
            failure(QStringLiteral("Cannot create the recording"), workingPath(), m_file->errorString());
        return StartResult::NotRecording;
    }
    // Locked as long as it is written, so another program keeps out of it
    // even if the directory's lock file goes; one that cannot lock it
    // records all the same.
    ::flock(m_file->handle(), LOCK_EX | LOCK_NB);
    m_working = true;
    forgetDeclined();
    syncDirectory(m_dataDirectory);
    return StartResult::Recording;
}

// The new file is opened and checked apart from m_file, which is closed and replaced only on
// success. A failure therefore leaves the current recording as it was.
bool ScanRecording::openForReplay(const QString &path, QString *problem)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        *problem = failure(QStringLiteral("There is no recording"), path, QStringLiteral("it is missing"));
        return false;
    }
    auto opened = std::make_unique<QFile>(path);
    if (!opened->open(QIODevice::ReadOnly)) {
        *problem = failure(QStringLiteral("Cannot open the recording"), path, opened->errorString());
        return false;
    }
    if (opened->size() < ScanRecord::Size) {
        *problem =
            failure(QStringLiteral("There is no pass in"), path, QStringLiteral("it holds no whole record"));
        return false;
    }
    close();
    m_file = std::move(opened);
    return true;
}

bool ScanRecording::append(ScanRecord record, QString *problem)
{
    LoopLevelProbe::record();
    if (!m_file->isOpen() || !m_working) {
        *problem = QStringLiteral("No recording is open for writing");
        return false;
    }
    const qint64 whole = recordCount();
    record.PassNumber = static_cast<int32_t>(whole + 1);
    const QByteArray bytes = encodeScanRecord(record);
    const qint64 offset = whole * ScanRecord::Size;
    const bool written = m_file->seek(offset) && m_file->write(bytes) == bytes.size() && syncToDisk(*m_file);
    if (!written) {
        *problem = failure(QStringLiteral("Cannot write a pass to"), m_file->fileName(), systemErrorText());
        // Only whole records stay, so the file still opens for replay.
        if (!m_file->resize(offset))
            *problem += QStringLiteral(" The pass cut short could not be taken off.");
        return false;
    }
    // A working file deleted, or moved away with its directory, takes the
    // passes with it: the data directory no longer has them.
    if (!isOpenAs(workingPath())) {
        *problem = workingFileGone();
        return false;
    }
    return true;
}

QString ScanRecording::workingFileGone() const
{
    const QString shown = QDir::toNativeSeparators(workingPath());
    QByteArray whereNow(PATH_MAX, '\0');
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(m_file->handle());
    const ssize_t length = ::readlink(link.constData(), whereNow.data(), size_t(whereNow.size()));
    whereNow.truncate(std::max<ssize_t>(length, 0));
    if (length <= 0 || whereNow.endsWith(" (deleted)"))
        return QStringLiteral("The recording %1 was deleted while the scan wrote it: its passes are lost.")
            .arg(shown);
    return QStringLiteral("The recording %1 was moved to %2 while the scan wrote it: its passes are there, "
                          "not in the data directory.")
        .arg(shown, QDir::toNativeSeparators(QFile::decodeName(whereNow)));
}

bool ScanRecording::saveWorkingAs(const QString &name, bool replaceExisting, QString *savedName,
                                  QString *problem)
{
    if (!m_working || !m_file->isOpen()) {
        *problem = QStringLiteral("No scan to save");
        return false;
    }
    const QDir data(m_dataDirectory);
    const QString free = replaceExisting ? name : RecordingFiles::firstFreeName(data, name);
    const QString target = data.filePath(free);
    syncToDisk(*m_file);
    // Renamed while open: a save that fails leaves the very file open, not
    // whatever took its name meanwhile, nor a new empty one.
    const QByteArray source = QFile::encodeName(workingPath());
    const bool renamed = replaceExisting
                             ? ::rename(source.constData(), QFile::encodeName(target).constData()) == 0
                             : renameWithoutReplacing(workingPath(), target);
    if (!renamed) {
        *problem = failure(QStringLiteral("Cannot save the scan as"), target, systemErrorText());
        return false;
    }
    m_file->close();
    noteSidecarProblem(moveSidecars(workingPath(), target, replaceExisting));
    syncDirectory(m_dataDirectory);
    m_working = false;
    *savedName = free;
    return openForReplay(target, problem);
}

void ScanRecording::noteSidecarProblem(const QString &problem)
{
    if (problem.isEmpty())
        return;
    if (!m_sidecarProblem.isEmpty())
        m_sidecarProblem += QLatin1Char(' ');
    m_sidecarProblem += problem;
}

QString ScanRecording::takeSidecarProblem()
{
    return std::exchange(m_sidecarProblem, QString());
}
