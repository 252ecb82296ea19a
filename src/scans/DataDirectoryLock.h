#pragma once

#include <QString>

// One program at a time records into a data directory. The lock is the file
// ".lock" there, never renamed or deleted, locked with flock() on a
// descriptor this object keeps open. The lock belongs to that open file, not
// to the process: a second lock of the same directory in this very process
// is refused too, and the system drops it when the program ends, however it
// ends, so a crash leaves no stale lock behind.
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

    // Takes the lock unless this object holds it already; never waits.
    Status acquire();
    void release();
    bool isHeld() const { return m_descriptor >= 0; }
    // Whether a lock other than this object's holds the directory now:
    // found in the system's list of locks without taking one, so looking
    // never keeps the holder out, not even for a moment.
    bool heldByAnother() const;

    // Why the last acquire() did not take the lock, in words for the user.
    QString reason() const { return m_reason; }
    QString path() const;

private:
    QString m_directory;
    int m_descriptor = -1;
    QString m_reason;
};
