#pragma once

#include <QString>

#include <optional>

// One program at a time records into a data directory. The lock is the file
// ".lock" there, never renamed or deleted, locked with flock() on a
// descriptor this object keeps open. The lock belongs to that open file, not
// to the process: a second lock of the same directory in this very process
// is refused too, and the system drops it when the program ends, however it
// ends, so a crash leaves no stale lock behind. A lock file deleted by hand
// is made again by the holder as soon as it looks (keepLockFile()).
class DataDirectoryLock {
public:
    static inline const QString FileName = QStringLiteral(".lock");

    enum class Status {
        Held,
        // Another program records into the directory now.
        HeldElsewhere,
        // The file system cannot lock files.
        Unsupported,
        // There is no directory, or its lock file cannot be opened.
        Unavailable,
    };

    explicit DataDirectoryLock(QString directory);
    ~DataDirectoryLock();
    DataDirectoryLock(const DataDirectoryLock &) = delete;
    DataDirectoryLock &operator=(const DataDirectoryLock &) = delete;

    // Takes the lock unless this object holds it already; never waits. A
    // lock file deleted or replaced since is taken anew.
    Status acquire();

    // What became of the lock file while this object held the lock.
    enum class LockFile {
        Intact,
        // It had gone, and the lock is held on a new one.
        Remade,
        // It had gone or been replaced, and another program holds the file
        // there now (reason() names it); the old lock is kept.
        TakenByAnother,
        // It had gone, and none can be made (reason() says why).
        Unavailable,
    };
    LockFile keepLockFile();
    void release();
    bool isHeld() const { return m_descriptor >= 0; }
    // Whether a lock other than this object's holds the directory now:
    // found in the system's list of locks without taking one, so looking
    // never keeps the holder out, not even for a moment.
    bool heldByAnother() const;

    // Why the last acquire() did not take the lock, in words for the user.
    QString reason() const { return m_reason; }
    QString path() const;

    // The process that holds a flock() on the plain file at the path, as
    // the system lists it; nothing when none does.
    static std::optional<qint64> lockHolderOf(const QString &path);
    // "Another program (process 4711) is recording into the data directory
    // D", for the process given, if known.
    static QString recordingElsewhere(const QString &directory, std::optional<qint64> holder);

private:
    // The lock file opened, made when it is missing; -1 with the reason.
    int openLockFile();
    // The lock taken on the descriptor, which is closed when it is not.
    Status lockOn(int descriptor);

    QString m_directory;
    int m_descriptor = -1;
    QString m_reason;
};
