#include "PortHolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where Qt's serial port may put its lock files, in its own order.
QStringList lockDirectories()
{
    return {
        QStringLiteral("/var/lock"),         QStringLiteral("/etc/locks"), QStringLiteral("/var/spool/locks"),
        QStringLiteral("/var/spool/uucp"),   QStringLiteral("/tmp"),       QStringLiteral("/var/tmp"),
        QStringLiteral("/var/lock/lockdev"), QStringLiteral("/run/lock"),  QDir::tempPath()};
}

// A lock file is a few short lines; anything longer is no lock of a port.
constexpr qint64 LockFileLimit = 1024;

const QString DevicePrefix = QStringLiteral("/dev/");

// The device file a port name opens, as Qt's serial port maps it.
QString deviceFileOf(const QString &portName)
{
    if (portName.startsWith(QLatin1Char('/')) || portName.startsWith(QLatin1String("./"))
        || portName.startsWith(QLatin1String("../")))
        return portName;
    return DevicePrefix + portName;
}

// Anyone may put a file in the lock directories: a FIFO or a device there
// must not hold the program up, nor a huge file fill its memory.
QByteArray lockFileContents(const QString &path)
{
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return {};
    QByteArray contents;
    struct stat info {};
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
        contents.resize(LockFileLimit);
        const ssize_t got = ::read(descriptor, contents.data(), size_t(contents.size()));
        contents.resize(std::max<ssize_t>(got, 0));
    }
    ::close(descriptor);
    return contents;
}

bool isRunning(qint64 processId)
{
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

// The program a process runs: the file it was started from, else its
// command name (which the system cuts to 15 characters).
QString programOf(qint64 processId)
{
    const QString process = QStringLiteral("/proc/%1/").arg(processId);
    const QString executable = QFileInfo(process + QStringLiteral("exe")).symLinkTarget();
    if (!executable.isEmpty())
        return QFileInfo(executable).fileName();
    QFile command(process + QStringLiteral("comm"));
    return command.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(command.readLine().trimmed())
                                             : QString();
}

}  // namespace

QString PortHolder::text() const
{
    const QString process = QStringLiteral("process %1").arg(processId);
    return program.isEmpty() ? process : program + QStringLiteral(", ") + process;
}

QString resolvedSerialDevice(const QString &portName)
{
    const QString file = deviceFileOf(portName);
    const QString resolved = QFileInfo(file).canonicalFilePath();
    return resolved.isEmpty() ? file : resolved;
}

QString serialLockFileName(const QString &portName)
{
    const QString file = deviceFileOf(portName);
    QString name = file.startsWith(DevicePrefix) ? file.mid(DevicePrefix.size()) : file;
    return QStringLiteral("LCK..") + name.replace(QLatin1Char('/'), QLatin1Char('_'));
}

std::optional<PortHolder> parseSerialLock(QByteArrayView contents)
{
    const QList<QByteArray> lines = contents.toByteArray().split('\n');
    bool isNumber = false;
    const qint64 processId = lines.first().trimmed().toLongLong(&isNumber);
    if (!isNumber || processId <= 0 || processId > std::numeric_limits<pid_t>::max())
        return std::nullopt;
    return PortHolder{processId, lines.size() > 1 ? QString::fromUtf8(lines[1].trimmed()) : QString()};
}

std::optional<PortHolder> lockFileHolder(const QString &portName)
{
    QStringList names{serialLockFileName(portName)};
    const QString device = resolvedSerialDevice(portName);
    if (serialLockFileName(device) != names.first())
        names.append(serialLockFileName(device));
    for (const QString &directory : lockDirectories()) {
        for (const QString &name : std::as_const(names)) {
            std::optional<PortHolder> holder =
                parseSerialLock(lockFileContents(QDir(directory).filePath(name)));
            if (holder && isRunning(holder->processId))
                return holder;
        }
    }
    return std::nullopt;
}

std::optional<PortHolder> openingProcess(const QString &portName)
{
    struct stat device {};
    if (::stat(QFile::encodeName(deviceFileOf(portName)).constData(), &device) != 0
        || !S_ISCHR(device.st_mode))
        return std::nullopt;
    const qint64 self = ::getpid();
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : processes) {
        bool isNumber = false;
        const qint64 processId = entry.toLongLong(&isNumber);
        if (!isNumber || processId == self)
            continue;
        // Another user's descriptors cannot be listed: that process is passed by.
        QDirIterator descriptors(QStringLiteral("/proc/%1/fd").arg(processId),
                                 QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        while (descriptors.hasNext()) {
            struct stat open {};
            if (::stat(QFile::encodeName(descriptors.next()).constData(), &open) == 0 && S_ISCHR(open.st_mode)
                && open.st_rdev == device.st_rdev)
                return PortHolder{processId, programOf(processId)};
        }
    }
    return std::nullopt;
}
