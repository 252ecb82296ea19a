/*
 * Points file descriptor 2 at a file with dup2 while an object lives, then puts the saved
 * descriptor back.
 */
#pragma once

#include <QFile>
#include <QString>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// Standard error into a file for as long as it lives.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(const QString &path)
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StandardErrorCapture()
    {
        // Text still buffered in stderr belongs to the file, so it goes out before the descriptor
        // changes.
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    StandardErrorCapture(const StandardErrorCapture &) = delete;
    StandardErrorCapture &operator=(const StandardErrorCapture &) = delete;

private:
    int m_saved = -1;
};
