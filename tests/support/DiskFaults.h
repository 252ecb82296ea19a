#pragma once

// Disks that fail a program on cue: file systems of a test's own (a small
// tmpfs that fills up, a directory turned read-only under a running program,
// another path to a directory), which only root may mount and which the
// programs a test starts afterwards see; and a file size limit of the test's
// process, which anyone may set.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

// Mounts need a namespace of this process's own, so nothing outlives it;
// only root may make one.
inline bool mountsPossible()
{
    static const bool possible =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return possible;
}

// What the test mounted, undone when it goes.
class ScratchMount {
public:
    ScratchMount() = default;
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;
    ~ScratchMount()
    {
        for (auto it = m_mounted.rbegin(); it != m_mounted.rend(); ++it)
            ::umount2(it->constData(), MNT_DETACH);
    }

    bool mountTmpfs(const QString &path, int sizeKb)
    {
        const QByteArray target = QFile::encodeName(path);
        const QByteArray options = "size=" + QByteArray::number(sizeKb) + "k,mode=0700";
        if (::mount("tmpfs", target.constData(), "tmpfs", 0, options.constData()) != 0)
            return false;
        m_mounted.append(target);
        return true;
    }

    // The directory at source seen at target too: the same files by other names.
    bool bind(const QString &source, const QString &target)
    {
        const QByteArray at = QFile::encodeName(target);
        if (::mount(QFile::encodeName(source).constData(), at.constData(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        m_mounted.append(at);
        return true;
    }

    // Read-only for every new access; what is open stays as it was opened.
    bool makeReadOnly(const QString &path)
    {
        const QByteArray target = QFile::encodeName(path);
        if (::mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0)
            return true;
        // A file open for writing keeps the file system writable; a
        // read-only view of it over the directory takes its place.
        if (::mount(target.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        m_mounted.append(target);
        m_readOnlyView = true;
        return ::mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }

    bool makeWritable(const QString &path)
    {
        const QByteArray target = QFile::encodeName(path);
        if (!m_readOnlyView)
            return ::mount(nullptr, target.constData(), nullptr, MS_REMOUNT, nullptr) == 0;
        m_readOnlyView = false;
        m_mounted.removeLast();
        return ::umount2(target.constData(), MNT_DETACH) == 0;
    }

private:
    QList<QByteArray> m_mounted;
    bool m_readOnlyView = false;
};

// Files this process writes end at the limit; a write past it fails
// instead of ending the process.
class FileSizeLimitScope {
public:
    explicit FileSizeLimitScope(qint64 bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimitScope()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool isSet() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
};
