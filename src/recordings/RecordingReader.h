#pragma once

#include "recordings/ScanRecord.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <limits>
#include <memory>

// Reads a recording with positioned reads through a small buffer, so memory stays bounded
// whatever the file's size, and a file that another process shortens meanwhile only ends
// the reading early.
class RecordingReader {
public:
    enum class OpenError { None, Missing, NotRegularFile, Unreadable };

    RecordingReader();
    ~RecordingReader();
    RecordingReader(const RecordingReader &) = delete;
    RecordingReader &operator=(const RecordingReader &) = delete;

    OpenError open(const QString &path);
    // Reads from a device the caller keeps open; it must allow seeking.
    bool open(QIODevice *device);
    void close();
    bool isOpen() const { return m_device != nullptr; }
    QString errorString() const { return m_errorString; }

    // Whole records and the bytes past the last of them, as the file is now.
    qint64 recordCount() const;
    qint64 tailBytes() const;

    // Record `number` (1-based); nullopt past the end or on a read error.
    std::optional<ScanRecord> readRecord(qint64 number);

    // Reading in file order. rewind() takes the record count of the moment; next() hands out
    // those records one by one and returns false at their end, or earlier when the file
    // shrank or a read failed.
    void rewind();
    // The same for records first-last (1-based) alone, so reading a few records far into a
    // long file reads only those.
    void rewindTo(qint64 first, qint64 last = std::numeric_limits<qint64>::max());
    bool next(ScanRecord &record);
    qint64 position() const { return m_position; }  // number of the record next() gave last
    qint64 expectedRecords() const { return m_end; }
    bool shrank() const { return m_shrank; }
    bool readFailed() const { return m_readFailed; }

private:
    bool fillBuffer();

    std::unique_ptr<QFile> m_file;
    QIODevice *m_device = nullptr;
    QString m_errorString;
    QByteArray m_buffer;
    qsizetype m_bufferOffset = 0;
    qint64 m_position = 0;
    qint64 m_end = 0;
    bool m_shrank = false;
    bool m_readFailed = false;
};
