#include "recordings/SidecarFiles.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MaxOffsetSeconds = 18 * 3600;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

SidecarRead unreadable(SidecarRead read, int error)
{
    read.status = SidecarRead::Status::Unreadable;
    read.error = QString::fromLocal8Bit(std::strerror(error));
    return read;
}

}  // namespace

SidecarPaths sidecarPaths(const QString &recordingPath)
{
    QString stem = recordingPath;
    if (stem.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive))
        stem.chop(4);
    return {stem + QStringLiteral(".meta.json"), stem + QStringLiteral(".events.jsonl")};
}

SidecarRead readSidecarFile(const QString &path, qint64 cap)
{
    SidecarRead read;
    // Non-blocking, so a FIFO put at the name cannot hold the reader.
    const FileDescriptor fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return read;
        if (errno == ELOOP) {
            read.status = SidecarRead::Status::SymbolicLink;
            return read;
        }
        return unreadable(read, errno);
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return unreadable(read, errno);
    if (!S_ISREG(status.st_mode)) {
        read.status = SidecarRead::Status::NotRegularFile;
        return read;
    }
    read.size = status.st_size;
    read.cut = read.size > cap;
    read.bytes.resize(qsizetype(std::min(read.size, cap)));
    qsizetype done = 0;
    while (done < read.bytes.size()) {
        const ssize_t got = ::read(fd.get(), read.bytes.data() + done, size_t(read.bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return unreadable(read, errno);
        if (got == 0)
            break;  // shortened meanwhile
        done += got;
    }
    read.bytes.truncate(done);
    read.status = SidecarRead::Status::Read;
    return read;
}

QString sidecarStatusText(const SidecarRead &read)
{
    switch (read.status) {
    case SidecarRead::Status::Read: break;
    case SidecarRead::Status::Missing: return QStringLiteral("is missing");
    case SidecarRead::Status::SymbolicLink: return QStringLiteral("is a symbolic link (not followed)");
    case SidecarRead::Status::NotRegularFile: return QStringLiteral("is not a regular file");
    case SidecarRead::Status::Unreadable: return QStringLiteral("cannot be read: %1").arg(read.error);
    }
    return {};
}

QString writeSidecarFile(const QString &path, const QByteArray &bytes)
{
    const QFileInfo existing(path);
    if (existing.isSymLink() || (existing.exists() && !existing.isFile()))
        return QStringLiteral("%1: not a regular file; left as it is").arg(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("%1: %2").arg(path, file.errorString());
    return {};
}

QString sidecarUtcText(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

std::optional<QDateTime> parseSidecarUtc(const QString &text)
{
    static const QRegularExpression zoned(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d{1,9})?(Z|[+-]\\d{2}:\\d{2})$"));
    if (!zoned.match(text).hasMatch())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC();
}

QString utcOffsetText(int offsetSeconds)
{
    const int minutes = std::abs(offsetSeconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

std::optional<int> parseUtcOffset(const QString &text)
{
    static const QRegularExpression offset(QStringLiteral("^([+-])(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch match = offset.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int minutes = match.captured(3).toInt();
    const int seconds = match.captured(2).toInt() * 3600 + minutes * 60;
    if (minutes >= 60 || seconds > MaxOffsetSeconds)
        return std::nullopt;
    return match.captured(1) == QLatin1String("-") ? -seconds : seconds;
}
