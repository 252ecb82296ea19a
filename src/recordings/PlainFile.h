#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

// Reading a file that the program may not have left as it is now: the account and the events
// beside a recording, a limit mask. A symbolic link at the path is not followed, only a regular
// file is opened, and opening never waits, so a FIFO or a device put at the name costs nothing.
struct PlainFileStatus {
    enum class Kind { Readable, Missing, SymbolicLink, NotRegularFile, Unreadable };
    Kind kind = Kind::Missing;
    QString error;  // the system's words, for Unreadable

    bool readable() const { return kind == Kind::Readable; }
    // For the user, after the file's name: "is missing", "is a symbolic link (not followed)",
    // "is not a regular file", "cannot be read: …"; empty when readable.
    QString text() const;
};

struct OpenedPlainFile {
    PlainFileStatus status;
    qint64 size = 0;
    std::unique_ptr<QFile> file;  // open for reading when the status is readable
};
OpenedPlainFile openPlainFile(const QString &path);

// The first `cap` bytes at most of such a file.
struct PlainFileContents {
    PlainFileStatus status;
    qint64 size = 0;   // of the whole file
    bool cut = false;  // the file is longer than the cap
    QByteArray bytes;
};
PlainFileContents readPlainFile(const QString &path, qint64 cap);
