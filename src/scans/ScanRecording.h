#pragma once

#include "DataDirectoryLock.h"
#include "recordings/ScanRecord.h"

#include <QFile>
#include <QString>
#include <memory>
#include <optional>

// The one recording file that is open: the working file a scan writes, or
// a saved recording opened for replay. Every pass written is on disk before
// the next begins, and no pass already on disk is ever lost: a working file
// left by a crash, a quit or a failed save is kept under a dated name at the
// next start-up or before a new scan starts, a save is a rename, and a
// named recording is opened for reading only. The files beside a recording
// (its account and its events) are renamed and deleted with it.
class ScanRecording {
public:
    explicit ScanRecording(QString dataDirectory);

    // Empty when there is none: then nothing is recorded, listed or deleted.
    QString dataDirectory() const { return m_dataDirectory; }
    bool hasDataDirectory() const { return !m_dataDirectory.isEmpty(); }
    // Empty without a data directory.
    QString workingPath() const;

    // A new working file for a scan. Only the program that holds the data
    // directory's lock touches a working file there, from its first scan on
    // until it exits: without the lock nothing in the directory is made,
    // renamed or deleted, and when another program holds it the scan must
    // not start. A working file already there is deleted only when its
    // passes were offered and the user declined them; otherwise it is first
    // kept under the dated name of its first pass, and when that fails the
    // scan must not start. A new file that cannot be made lets the scan run
    // on unrecorded.
    enum class StartResult { Recording, NotRecording, Refused };
    // What became of a working file from before: its passes kept under the
    // dated name at keptAs, or the file deleted (its passes were declined,
    // or it held none).
    struct Leftover {
        QString keptAs;
        bool deleted = false;
    };
    StartResult startWorking(QString *problem, Leftover *leftover = nullptr);
    // The user declined to save the working file's passes. The decision is
    // noted beside that very file, so its passes are not kept under a dated
    // name later, also after a restart.
    void declineWorking();

    // Takes the data directory's lock now and keeps it until the program
    // ends, as a program that only records must hold it: a second program
    // is turned away before it touches anything. Why it failed goes to
    // reason. The working file is locked too while a scan writes it, so a
    // lock file deleted by hand keeps nobody in who should be out.
    DataDirectoryLock::Status holdDataDirectory(QString *reason);
    // Makes the lock file again if it was deleted while this program held
    // the directory; reason says why that failed.
    DataDirectoryLock::LockFile keepDataDirectoryLockFile(QString *reason);
    // A working file is there and another program holds the directory:
    // that program's scan, growing as its passes come.
    bool workingFileHeldElsewhere() const;

    // At start-up: passes left in the working file that nobody declined are
    // kept under the dated name of their first pass at once, so they are
    // listed among the saved recordings. Anything else there, and a working
    // file another program holds, stays as it is. Returns the name they
    // were kept under, empty when none.
    QString keepLeftoverAtStartUp();

    // An existing recording of at least one pass, for replay only. What
    // was open stays open when it cannot be opened.
    bool openForReplay(const QString &path, QString *problem);

    // Writes the pass as the next record, numbered by its place in the
    // file, and syncs it. A record cut short is taken back off. False too
    // when the working file is no longer in the data directory.
    bool append(ScanRecord record, QString *problem);

    // The working file renamed within the data directory to the first free
    // form of the name, or onto the name itself when the user agreed to
    // replace that recording; synced, and opened for replay. On failure the
    // working file stays open and whole.
    bool saveWorkingAs(const QString &name, bool replaceExisting, QString *savedName, QString *problem);

    // What the files beside a recording (its account, its events) met as it was started, kept,
    // saved or deleted: one that could not follow it, said once and then forgotten. The
    // recording itself is whole either way.
    QString takeSidecarProblem();

    void close();
    bool isOpen() const { return m_file->isOpen(); }
    // The open recording is the very file the path names now, not one that
    // took its name since.
    bool isOpenAs(const QString &path) const;
    bool isWorking() const { return m_working; }
    QString openPath() const { return m_file->isOpen() ? m_file->fileName() : QString(); }

    // Whole records on disk.
    qint64 recordCount() const;
    std::optional<ScanRecord> readRecord(qint64 number) const;

private:
    enum class NotKept { Delete, Leave };
    // The open file is the working file at its name, written by this program.
    bool writesWorkingFile() const;
    bool keepLeftoverWorkingFile(NotKept notKept, QString *problem, Leftover *leftover);
    bool isDeclined(const QByteArray &identity) const;
    void forgetDeclined();
    QString declinedNotePath() const;
    // Where the working file went, in words for the user.
    QString workingFileGone() const;
    void noteSidecarProblem(const QString &problem);

    QString m_dataDirectory;
    DataDirectoryLock m_lock;
    // Replaced whole: a recording to replay is opened beside the one open,
    // which it replaces only once it is open.
    std::unique_ptr<QFile> m_file = std::make_unique<QFile>();
    bool m_working = false;
    // The working file the user declined, as its note beside it names it.
    QByteArray m_declinedIdentity;
    QString m_sidecarProblem;
};

// Makes a file's or a directory's contents durable; false when the system
// refused.
bool syncToDisk(QFile &file);
bool syncDirectory(const QString &path);
