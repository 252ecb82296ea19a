/*
 * Explains to the user why a serial port did not open or stopped working, by looking at the device
 * afresh. For a failed open the checks run from the path to the permissions, the file type, a
 * trial open and the lock files, and the first that finds something decides the text. Each answer
 * therefore tells the state at the time of asking.
 */
#include "PortProblem.h"

#include "PortHolder.h"
#include "platform/SystemError.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The group serial adapters belong to on Debian.
const QString SerialGroup = QStringLiteral("dialout");

// The strings of entry lie in buffer, so the name is copied into a QString before the buffer goes.
// A lookup that fails or finds no group gives the number as text.
QString groupName(gid_t gid)
{
    std::vector<char> buffer(16384);
    group entry{};
    group *found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

QString missing(const QString &device, int error, DeviceNamedIn namedIn)
{
    const QString namedElsewhere =
        namedIn == DeviceNamedIn::CommandLine
            ? QStringLiteral("--device names another device")
            : QStringLiteral("the profile names another device (section SerialDevices)");
    // All values go in with one arg() call, so a "%2" within a device path is not taken for a
    // place to fill.
    return QStringLiteral("%1: %2. The USB serial adapter is not plugged in, or %3.")
        .arg(device, systemErrorText(error), namedElsewhere);
}

QString noAccess(const QString &device, const struct stat &info)
{
    const QString group = groupName(info.st_gid);
    // Joining the group helps only if it may both read and write: mode 660 passes, 600 and 640 do
    // not.
    const bool groupMayUse = (info.st_mode & S_IRGRP) && (info.st_mode & S_IWGRP);
    const QString join = QStringLiteral("sudo usermod -aG %1 $USER");
    if (groupMayUse)
        return QStringLiteral("%1: %2. The device belongs to the group \"%3\", which your user is not in: "
                              "run \"%4\", then log out and in again (the new group counts from the next "
                              "login).")
            .arg(device, systemErrorText(EACCES), group, join.arg(group));
    // The mask drops the file type bits and base 8 gives the usual notation, so a character device
    // with st_mode 020600 shows mode 600.
    return QStringLiteral(
               "%1: %2. Only its owner may use the device (group \"%3\", mode %4). Serial adapters "
               "belong to the group \"%5\": once the device is in it, run \"%6\", then log out and "
               "in again (the new group counts from the next login).")
        .arg(device, systemErrorText(EACCES), group, QString::number(info.st_mode & 07777, 8), SerialGroup,
             join.arg(SerialGroup));
}

QString busy(const QString &device, const std::optional<PortHolder> &holder)
{
    if (holder)
        return QStringLiteral("%1: %2. Another program holds the device: %3; close it and try again.")
            .arg(device, systemErrorText(EBUSY), holder->text());
    return QStringLiteral("%1: %2. Another program holds the device (ModemManager is a common one); close "
                          "it, or tell it to leave the device alone, and try again.")
        .arg(device, systemErrorText(EBUSY));
}

}  // namespace

QString portOpenProblem(const QString &device, DeviceNamedIn namedIn)
{
    // Checked first, since stat() on an empty path fails with ENOENT and would be told as an
    // unplugged adapter without a name.
    if (device.isEmpty())
        return QStringLiteral("No serial port is chosen: pick one under \"Serial Port\" in the \"Setting's\" "
                              "menu, or name its device in the profile (section SerialDevices).");
    const QByteArray path = QFile::encodeName(device);
    struct stat info {};
    // stat() follows links, so a link whose target is gone counts as missing too.
    if (::stat(path.constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR
                   ? missing(device, errno, namedIn)
                   : QStringLiteral("%1: %2.").arg(device, systemErrorText(errno));
    // Other errors of access() are left to the trial open below, which sorts them by its own
    // errno.
    if (::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES)
        return noAccess(device, info);
    if (!S_ISCHR(info.st_mode))
        return QStringLiteral("%1 is not a serial device.").arg(device);

    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
    // becoming the controlling terminal.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Saved at once, because close() and the search for lock files may change errno.
    const int openError = errno;
    if (fd >= 0)
        ::close(fd);
    // Root passes the system's exclusive open; the serial port's own lock
    // is then what keeps it out.
    if (const std::optional<PortHolder> holder = lockFileHolder(device))
        return busy(device, holder);
    // Path, permissions, locks and open have raised nothing, which leaves the step after the open.
    if (fd >= 0)
        return QStringLiteral("%1 opens, but did not take the line settings.").arg(device);
    // EBUSY gets here only without a live lock file, so the processes' open descriptors are
    // searched; if none is found, busy() names no holder. A refusal is still possible after
    // access(), which goes by the real user while open() goes by the effective one. ENXIO and
    // ENODEV mean a device file with no device behind it.
    switch (openError) {
    case EBUSY: return busy(device, openingProcess(device));
    case EACCES:
    case EPERM: return noAccess(device, info);
    case ENOENT:
    case ENXIO:
    case ENODEV: return missing(device, openError, namedIn);
    default: return QStringLiteral("%1: %2.").arg(device, systemErrorText(openError));
    }
}

QString portLostProblem(const QString &device)
{
    const QByteArray path = QFile::encodeName(device);
    struct stat info {};
    if (!device.isEmpty() && ::stat(path.constData(), &info) != 0)
        return QStringLiteral("%1: %2. The USB serial adapter was unplugged or gave out; plug it in again.")
            .arg(device, systemErrorText(errno));
    // The device file is there, so either the adapter failed in place or it came back under the
    // same name.
    return QStringLiteral(
               "%1 stopped answering: the USB serial adapter gave out or was unplugged and plugged "
               "in again.")
        .arg(device);
}
