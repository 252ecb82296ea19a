#include "ScanRecording.h"

#include "RecordingFiles.h"
#include "platform/LoopLevelProbe.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Unbuffered: a write the disk refuses leaves nothing waiting in a buffer,
// which would block taking the broken record off and be written later.
constexpr QIODevice::OpenMode WorkingFileMode = QIODevice::ReadWrite | QIODevice::Unbuffered;

QString failure(const QString &what, const QString &path, const QString &reason)
{
    return QStringLiteral("%1 %2 (%3).").arg(what, QDir::toNativeSeparators(path), reason);
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A rename that never replaces a file that is already there, not even one
// that appeared a moment ago.
bool renameWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Some file systems cannot promise it; the name was found free a moment ago.
    if (errno != EINVAL || QFileInfo::exists(to))
        return false;
    return ::rename(source.constData(), target.constData()) == 0;
}

}  // namespace

bool syncToDisk(QFile &file)
{
    return file.flush() && ::fsync(file.handle()) == 0;
}

bool syncDirectory(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

ScanRecording::ScanRecording(QString dataDirectory) : m_dataDirectory(std::move(dataDirectory)) {}

QString ScanRecording::workingPath() const
{
    // No data directory is no directory at all, not the current one.
    return m_dataDirectory.isEmpty() ? QString()
                                     : QDir(m_dataDirectory).filePath(RecordingFiles::WorkingFileName);
}

void ScanRecording::close()
{
    if (m_file->isOpen())
        m_file->close();
    m_working = false;
}

qint64 ScanRecording::recordCount() const
{
    return m_file->isOpen() ? m_file->size() / ScanRecord::Size : 0;
}

std::optional<ScanRecord> ScanRecording::readRecord(qint64 number)
{
    return m_file->isOpen() ? readRecordAt(*m_file, number) : std::nullopt;
}

bool ScanRecording::keepLeftoverWorkingFile(QString *problem)
{
    const QString path = workingPath();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (!info.isFile() || info.isSymLink()) {
        *problem = failure(QStringLiteral("The working file is no recording:"), path,
                           QStringLiteral("left as it is"));
        return false;
    }

    QFile leftover(path);
    if (!leftover.open(QIODevice::ReadWrite)) {
        *problem =
            failure(QStringLiteral("Cannot open the last scan's recording"), path, leftover.errorString());
        return false;
    }
    const qint64 whole = leftover.size() / ScanRecord::Size;
    if (whole == 0 || m_workingDeclined) {
        leftover.close();
        if (!QFile::remove(path)) {
            *problem = failure(QStringLiteral("Cannot delete the last scan's recording"), path,
                               leftover.errorString());
            return false;
        }
        m_workingDeclined = false;
        return true;
    }
    // A record cut short by a crash is no pass.
    if (leftover.size() != whole * ScanRecord::Size && !leftover.resize(whole * ScanRecord::Size)) {
        *problem =
            failure(QStringLiteral("Cannot cut the broken last pass off"), path, leftover.errorString());
        return false;
    }
    std::optional<ScanRecord> first;
    if (leftover.seek(0))
        first = decodeScanRecord(leftover.read(ScanRecord::Size));
    syncToDisk(leftover);
    leftover.close();

    QString dated = first ? RecordingFiles::datedNameOf(*first) : QString();
    if (dated.isEmpty())
        dated = RecordingFiles::proposedSaveName(QFileInfo(path).lastModified(), 0);
    const QDir data(m_dataDirectory);
    const QString target = data.filePath(RecordingFiles::firstFreeName(data, dated));
    if (!renameWithoutReplacing(path, target)) {
        *problem =
            failure(QStringLiteral("The passes of the last scan could not be kept as"), target, systemError())
            + QStringLiteral(" The new scan does not start, so that none of them is lost.");
        return false;
    }
    syncDirectory(m_dataDirectory);
    return true;
}

ScanRecording::StartResult ScanRecording::startWorking(QString *problem)
{
    close();
    if (m_dataDirectory.isEmpty()) {
        *problem = QStringLiteral("Cannot create the recording: there is no data directory to keep it in.");
        return StartResult::NotRecording;
    }
    if (!keepLeftoverWorkingFile(problem))
        return StartResult::Refused;
    m_file->setFileName(workingPath());
    if (!m_file->open(WorkingFileMode | QIODevice::NewOnly)) {
        *problem =
            failure(QStringLiteral("Cannot create the recording"), workingPath(), m_file->errorString());
        return StartResult::NotRecording;
    }
    m_working = true;
    m_workingDeclined = false;
    syncDirectory(m_dataDirectory);
    return StartResult::Recording;
}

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
        *problem = failure(QStringLiteral("Cannot write a pass to"), m_file->fileName(), systemError());
        // Only whole records stay, so the file still opens for replay.
        if (!m_file->resize(offset))
            *problem += QStringLiteral(" The pass cut short could not be taken off.");
        return false;
    }
    return true;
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
    m_file->close();
    const QByteArray source = QFile::encodeName(workingPath());
    const bool renamed = replaceExisting
                             ? ::rename(source.constData(), QFile::encodeName(target).constData()) == 0
                             : renameWithoutReplacing(workingPath(), target);
    if (!renamed) {
        *problem = failure(QStringLiteral("Cannot save the scan as"), target, systemError());
        m_file->setFileName(workingPath());
        m_file->open(WorkingFileMode);
        return false;
    }
    syncDirectory(m_dataDirectory);
    m_working = false;
    *savedName = free;
    return openForReplay(target, problem);
}
