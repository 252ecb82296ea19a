#pragma once

#include "recordings/ScanRecord.h"

#include <QFile>
#include <QString>
#include <memory>
#include <optional>

// The one recording file that is open: the working file a scan writes, or
// a saved recording opened for replay. Every pass written is on disk before
// the next begins, and no pass already on disk is ever lost: a working file
// left by a crash or a failed save is kept under a dated name before a new
// scan starts, a save is a rename, and a named recording is opened for
// reading only.
class ScanRecording {
public:
    explicit ScanRecording(QString dataDirectory);

    // Empty when there is none: then nothing is recorded, listed or deleted.
    QString dataDirectory() const { return m_dataDirectory; }
    bool hasDataDirectory() const { return !m_dataDirectory.isEmpty(); }
    // Empty without a data directory.
    QString workingPath() const;

    // A new working file for a scan. A working file already there is
    // deleted only when its passes were offered and the user declined them;
    // otherwise it is first kept under the dated name of its first pass, and
    // when that fails the scan must not start. A new file that cannot be
    // made lets the scan run on unrecorded.
    enum class StartResult { Recording, NotRecording, Refused };
    StartResult startWorking(QString *problem);
    // The user declined to save the working file's passes.
    void declineWorking() { m_workingDeclined = true; }

    // An existing recording of at least one pass, for replay only. What
    // was open stays open when it cannot be opened.
    bool openForReplay(const QString &path, QString *problem);

    // Writes the pass as the next record, numbered by its place in the
    // file, and syncs it. A record cut short is taken back off.
    bool append(ScanRecord record, QString *problem);

    // The working file renamed within the data directory to the first free
    // form of the name, or onto the name itself when the user agreed to
    // replace that recording; synced, and opened for replay. On failure the
    // working file stays open and whole.
    bool saveWorkingAs(const QString &name, bool replaceExisting, QString *savedName, QString *problem);

    void close();
    bool isOpen() const { return m_file->isOpen(); }
    bool isWorking() const { return m_working; }
    QString openPath() const { return m_file->isOpen() ? m_file->fileName() : QString(); }

    // Whole records on disk.
    qint64 recordCount() const;
    std::optional<ScanRecord> readRecord(qint64 number);

private:
    bool keepLeftoverWorkingFile(QString *problem);

    QString m_dataDirectory;
    // Replaced whole: a recording to replay is opened beside the one open,
    // which it replaces only once it is open.
    std::unique_ptr<QFile> m_file = std::make_unique<QFile>();
    bool m_working = false;
    bool m_workingDeclined = false;
};

// Makes a file's or a directory's contents durable; false when the system
// refused.
bool syncToDisk(QFile &file);
bool syncDirectory(const QString &path);
