/*
 * Hands out fixed-size records from a file it owns or a device it is lent, either singly by number
 * or in order through a buffer. Both open() functions close the previous source first and end in
 * rewind(), which fixes how many records the sequential reading will cover. next() serves the
 * buffer and has fillBuffer() load more when it is used up. The position counts records passed, so
 * it is the number of the last record and the zero-based index of the next.
 */
#include "recordings/RecordingReader.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Enough records per read for throughput, few enough to keep the buffer well under a megabyte.
constexpr qint64 BufferRecords = 1024;

}  // namespace

RecordingReader::RecordingReader() = default;
RecordingReader::~RecordingReader() = default;

RecordingReader::OpenError RecordingReader::open(const QString &path)
{
    // Clears the old error text as well, so it must come before the checks that set a new one. A
    // failed open leaves the reader closed.
    close();
    const QFileInfo info(path);
    if (!info.exists()) {
        m_errorString = QStringLiteral("no such file");
        return OpenError::Missing;
    }
    // A directory, a FIFO or a device is no recording; opening a FIFO would also block.
    if (!info.isFile()) {
        m_errorString = info.isDir() ? QStringLiteral("is a directory, not a recording")
                                     : QStringLiteral("is not a regular file");
        return OpenError::NotRegularFile;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        m_errorString = file->errorString();
        return OpenError::Unreadable;
    }
    if (file->isSequential()) {
        m_errorString = QStringLiteral("is not a regular file");
        return OpenError::NotRegularFile;
    }
    m_file = std::move(file);
    m_device = m_file.get();
    rewind();
    return OpenError::None;
}

bool RecordingReader::open(QIODevice *device)
{
    close();
    if (!device || !device->isReadable() || device->isSequential()) {
        m_errorString = QStringLiteral("not a readable random-access device");
        return false;
    }
    m_device = device;
    rewind();
    return true;
}

void RecordingReader::close()
{
    // The pointer may refer to the owned file, so it is dropped before that file is destroyed. A
    // lent device is merely forgotten, not closed.
    m_device = nullptr;
    m_file.reset();
    m_errorString.clear();
    m_buffer.clear();
    m_bufferOffset = 0;
    m_position = m_end = 0;
    m_shrank = m_readFailed = false;
}

qint64 RecordingReader::recordCount() const
{
    return m_device ? m_device->size() / ScanRecord::Size : 0;
}

qint64 RecordingReader::tailBytes() const
{
    return m_device ? m_device->size() % ScanRecord::Size : 0;
}

std::optional<ScanRecord> RecordingReader::readRecord(qint64 number)
{
    return m_device ? readRecordAt(*m_device, number) : std::nullopt;
}

void RecordingReader::rewind()
{
    m_buffer.clear();
    m_bufferOffset = 0;
    m_position = 0;
    m_end = recordCount();
    m_shrank = m_readFailed = false;
}

void RecordingReader::rewindTo(qint64 first, qint64 last)
{
    rewind();
    m_end = std::clamp<qint64>(last, 0, m_end);
    // The position is the count of records skipped: first = 5 gives 4, and next() then delivers
    // record 5. A start past the end lands on m_end, so next() returns false at once.
    m_position = std::clamp<qint64>(first - 1, 0, m_end);
}

bool RecordingReader::fillBuffer()
{
    const qint64 wanted = std::min(BufferRecords, m_end - m_position);
    m_buffer.resize(wanted * ScanRecord::Size);
    m_bufferOffset = 0;
    // Stays at -1 when the seek fails, so a failed seek and a failed read take the same path.
    qint64 got = -1;
    if (m_device->seek(m_position * ScanRecord::Size))
        got = m_device->read(m_buffer.data(), m_buffer.size());
    if (got < 0) {
        m_readFailed = true;
        m_errorString = m_device->errorString();
        m_buffer.clear();
        return false;
    }
    // A record cut off by the end of the file is dropped. The whole ones before it are still
    // handed out, and m_shrank then keeps next() from filling again.
    m_buffer.truncate(got - got % ScanRecord::Size);
    if (got < wanted * ScanRecord::Size)
        m_shrank = true;
    return !m_buffer.isEmpty();
}

bool RecordingReader::next(ScanRecord &record)
{
    if (!m_device || m_position >= m_end || m_readFailed)
        return false;
    if (m_bufferOffset >= m_buffer.size()) {
        if (m_shrank || !fillBuffer())
            return false;
    }
    // Dereferenced without a check because the buffer holds whole records only, so the slice is
    // exactly one record long.
    record = *decodeScanRecord(QByteArrayView(m_buffer).sliced(m_bufferOffset, ScanRecord::Size));
    m_bufferOffset += ScanRecord::Size;
    ++m_position;
    return true;
}
