/*
 * Opens and reads a path only when a regular file stands there, and turns other outcomes into a
 * status with words for the user. openPlainFile examines the descriptor it has opened and hands
 * that same descriptor to a QFile, so a name swapped in between changes nothing. readPlainFile
 * builds on it and takes the size found at opening, or its cap if smaller, as the bound of its
 * reading.
 */
#include "recordings/PlainFile.h"
#include "platform/SystemError.h"

#include "platform/SystemError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

PlainFileStatus unreadable(const QString &error)
{
    return {PlainFileStatus::Kind::Unreadable, error};
}

}  // namespace

QString PlainFileStatus::text() const
{
    switch (kind) {
    case Kind::Readable: break;
    case Kind::Missing: return QStringLiteral("is missing");
    case Kind::SymbolicLink: return QStringLiteral("is a symbolic link (not followed)");
    case Kind::NotRegularFile: return QStringLiteral("is not a regular file");
    case Kind::Unreadable: return QStringLiteral("cannot be read: %1").arg(error);
    }
    return {};
}

OpenedPlainFile openPlainFile(const QString &path)
{
    OpenedPlainFile opened;
    // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a link; O_NONBLOCK
    // keeps a FIFO without a writer from blocking the call.
    const int descriptor = ::open(QFile::encodeName(path).constData(),
                                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT)
            opened.status.kind = PlainFileStatus::Kind::Missing;
        else if (errno == ELOOP)
            opened.status.kind = PlainFileStatus::Kind::SymbolicLink;
        else
            opened.status = unreadable(systemErrorText());
        return opened;
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        opened.status.kind = PlainFileStatus::Kind::NotRegularFile;
        ::close(descriptor);
        return opened;
    }
    auto file = std::make_unique<QFile>();
    // Once this succeeds the QFile owns the descriptor, and destroying it closes it.
    if (!file->open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        opened.status = unreadable(file->errorString());
        ::close(descriptor);
        return opened;
    }
    opened.status.kind = PlainFileStatus::Kind::Readable;
    opened.size = info.st_size;
    opened.file = std::move(file);
    return opened;
}

PlainFileContents readPlainFile(const QString &path, qint64 cap)
{
    OpenedPlainFile opened = openPlainFile(path);
    PlainFileContents contents;
    contents.status = opened.status;
    if (!opened.status.readable())
        return contents;
    contents.size = opened.size;
    contents.cut = opened.size > cap;
    const qint64 wanted = std::min(opened.size, cap);
    // One read may give less than was asked for: with a cap of 1000, a size of 1500 and a first
    // piece of 600 bytes, the second read asks for 400.
    while (contents.bytes.size() < wanted) {
        const QByteArray piece = opened.file->read(wanted - contents.bytes.size());
        if (piece.isEmpty())
            break;  // shortened meanwhile, or a failure said below
        contents.bytes += piece;
    }
    // Bytes read before the failure stay in `bytes`, so callers have to look at the status first.
    if (opened.file->error() != QFileDevice::NoError)
        contents.status = unreadable(opened.file->errorString());
    return contents;
}
