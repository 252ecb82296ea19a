/*
 * Checks the file, takes its mode and reads it through one descriptor, so all three concern the
 * same file even if the path is replaced meanwhile.
 */
#include "FirstLine.h"

#include "SystemError.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<QByteArray> readFirstLine(const QString &path, qint64 limit, const QString &what,
                                        QString *error, mode_t *mode)
{
    const QString shown = QDir::toNativeSeparators(path);
    const auto cannotRead = [&](int failure) {
        *error = QStringLiteral("the %1 %2 cannot be read: %3").arg(what, shown, systemErrorText(failure));
        return std::nullopt;
    };
    // O_NONBLOCK lets a FIFO without a writer open at once, and O_NOCTTY keeps a terminal from
    // becoming the controlling one; the fstat() check then turns both away.
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return cannotRead(errno);
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        *error = QStringLiteral("the %1 %2 is not a plain file").arg(what, shown);
        return std::nullopt;
    }
    if (mode)
        *mode = info.st_mode;
    QByteArray contents(limit, '\0');
    const ssize_t got = ::read(descriptor, contents.data(), size_t(contents.size()));
    // Saved first, since close() may overwrite errno.
    const int failure = errno;
    ::close(descriptor);
    if (got < 0)
        return cannotRead(failure);
    contents.truncate(got);
    if (const qsizetype lineEnd = contents.indexOf('\n'); lineEnd >= 0)
        contents.truncate(lineEnd);
    // Done with or without a line feed: "abc\r\n" and "abc\r" both give "abc".
    if (contents.endsWith('\r'))
        contents.chop(1);
    return contents;
}
