#include "recordings/EventLineAppender.h"
#include "platform/SystemError.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t NewFileMode = 0666;  // less the umask, as the recordings themselves

// Why the line could not be written, or nothing once it is written and synced.
QString appendLine(const QString &path, QByteArray line)
{
    const auto failure = [&](const char *what) {
        return QStringLiteral("%1: %2: %3").arg(path, QLatin1String(what), systemErrorText());
    };
    // Never waiting on a FIFO nobody reads, never writing through a symbolic link.
    const int descriptor =
        ::open(QFile::encodeName(path).constData(),
               O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, NewFileMode);
    if (descriptor < 0)
        return failure("cannot be opened");
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return QStringLiteral("%1: is not a plain file").arg(path);
    }
    char last = '\n';
    if (info.st_size > 0 && ::pread(descriptor, &last, 1, info.st_size - 1) != 1)
        last = '\n';
    if (last != '\n')
        line.prepend('\n');
    line.append('\n');

    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t written =
            ::write(descriptor, line.constData() + done, static_cast<size_t>(line.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            QString problem = failure("cannot be written");
            // Should taking it back fail too, the next line that is written ends it first.
            if (done > 0) {
                const int truncated = ::ftruncate(descriptor, info.st_size);
                static_cast<void>(truncated);
            }
            ::close(descriptor);
            return problem;
        }
        done += written;
    }
    if (::fdatasync(descriptor) != 0) {
        QString problem = failure("cannot be synced");
        ::close(descriptor);
        return problem;
    }
    if (::close(descriptor) != 0)
        return failure("cannot be closed");
    return {};
}

}  // namespace

EventLineAppender::Outcome EventLineAppender::append(const QByteArray &line)
{
    const QString problem = appendLine(m_path, line);
    Outcome outcome;
    outcome.written = problem.isEmpty();
    if (!outcome.written && !m_failing)
        outcome.problemToReport = problem;
    m_failing = !outcome.written;
    return outcome;
}
