/*
 * Creates a pseudo-terminal that stands in for a serial device, with an optional symbolic link as
 * a stable name for it. open() builds the pair, makes it raw and then links it; close() undoes
 * this and also runs from the destructor. Both ends stay open in the object for its whole life.
 */
#include "PseudoTerminal.h"

#include "SystemError.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstdlib>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace radiosim {

namespace {

// The B constants are codes rather than rates, hence the table; a speed not listed gives 0.
int bitsPerSecond(speed_t speed)
{
    switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    case B460800: return 460800;
    case B921600: return 921600;
    default: return 0;
    }
}

}  // namespace

// Returns null on failure with the reason in error, which must not be null. The destructor then
// closes whatever had been opened.
std::unique_ptr<PseudoTerminal> PseudoTerminal::open(const QString &linkPath, QString *error)
{
    std::unique_ptr<PseudoTerminal> terminal(new PseudoTerminal);
    terminal->m_masterFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal->m_masterFd < 0 || ::grantpt(terminal->m_masterFd) != 0
        || ::unlockpt(terminal->m_masterFd) != 0) {
        *error = systemError(QStringLiteral("cannot create a pseudo-terminal"));
        return nullptr;
    }
    std::array<char, 128> name{};
    if (::ptsname_r(terminal->m_masterFd, name.data(), name.size()) != 0) {
        *error = systemError(QStringLiteral("cannot name the pseudo-terminal"));
        return nullptr;
    }
    terminal->m_devicePath = QString::fromLocal8Bit(name.data());

    // Holding the device end open keeps the master from reporting a hang-up when a client closes,
    // and gives lineSpeed() a descriptor to ask.
    terminal->m_slaveFd = ::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (terminal->m_slaveFd < 0 || ::tcgetattr(terminal->m_slaveFd, &raw) != 0) {
        *error = systemError(QStringLiteral("cannot open the pseudo-terminal's device"));
        return nullptr;
    }
    ::cfmakeraw(&raw);
    // Raw mode passes bytes unchanged, without echo or newline translation.
    if (::tcsetattr(terminal->m_slaveFd, TCSANOW, &raw) != 0
        || ::fcntl(terminal->m_masterFd, F_SETFL, ::fcntl(terminal->m_masterFd, F_GETFL) | O_NONBLOCK) != 0) {
        *error = systemError(QStringLiteral("cannot set up the pseudo-terminal"));
        return nullptr;
    }

    if (!linkPath.isEmpty()) {
        const QFileInfo existing(linkPath);
        // Only an earlier link is replaced; anything else at that path is not ours.
        if (existing.isSymLink() && !QFile::remove(linkPath)) {
            *error = QStringLiteral("cannot replace the link %1").arg(linkPath);
            return nullptr;
        }
        // symlink() never overwrites, so a regular file at that path ends in this error.
        if (::symlink(name.data(), QFile::encodeName(linkPath).constData()) != 0) {
            *error = systemError(QStringLiteral("cannot create the link"));
            return nullptr;
        }
        // Set only once the link exists, so a failed open() leaves the path alone on clean-up.
        terminal->m_linkPath = linkPath;
    }
    return terminal;
}

PseudoTerminal::~PseudoTerminal()
{
    close();
}

int PseudoTerminal::lineSpeed() const
{
    termios format{};
    if (m_slaveFd < 0 || ::tcgetattr(m_slaveFd, &format) != 0)
        return 0;
    // Both ends share one set of terminal settings, so this shows the speed a client chose.
    return bitsPerSecond(::cfgetispeed(&format));
}

void PseudoTerminal::close()
{
    // Another instance may have taken the link over meanwhile; leave it alone then.
    if (!m_linkPath.isEmpty() && QFileInfo(m_linkPath).symLinkTarget() == m_devicePath)
        QFile::remove(m_linkPath);
    m_linkPath.clear();
    if (m_slaveFd >= 0)
        ::close(m_slaveFd);
    if (m_masterFd >= 0)
        ::close(m_masterFd);
    // With the path cleared too, a second close() does nothing.
    m_slaveFd = m_masterFd = -1;
}

}  // namespace radiosim
