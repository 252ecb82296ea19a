/*
 * Queues log lines under a mutex and lets one detached thread write them, so a caller waits for
 * the lock but not for the write. The logging calls shape the bytes for the style in use and hand
 * them to put; Queue::run takes them off in order, tries the journal sender for an entry with
 * fields, and writes the bytes otherwise. The queue is shared by the log object and the thread, so
 * it lasts as long as either needs it. m_progress is kept outside the lock, so logging calls must
 * not overlap on several threads.
 */
#include "RecorderLog.h"

#include "platform/JournalStream.h"

#include <QDateTime>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// The priorities the journal reads at the start of a line.
constexpr QByteArrayView JournalInfo = "<6>";
constexpr QByteArrayView JournalWarning = "<4>";
constexpr QByteArrayView JournalError = "<3>";
constexpr QByteArrayView JournalWarningField = "PRIORITY=4";
// Back to the first column, then erase to the end of the line, so a shorter text leaves no tail of
// a longer one.
constexpr QByteArrayView ClearLine = "\r\033[K";
constexpr int LastWordsMs = 2000;

// Repeats the write until every byte is taken: with 60 of 100 bytes accepted, done is 60 and the
// next call offers the other 40. An interrupted call is tried again, and after another failure the
// rest of the bytes is dropped.
void writeAll(int descriptor, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        // A standard error that is gone (a closed pipe) takes nothing more.
        if (written <= 0)
            return;
        done += written;
    }
}

QByteArray localTimeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")).toUtf8();
}

// One line, whatever the text holds.
QByteArray oneLine(const QString &text)
{
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.trimmed().toUtf8();
}

QByteArray warningLine(const QString &text)
{
    return "warning: " + oneLine(text);
}

}  // namespace

// What the log object and its writer share. The descriptor, the journal flag and the sender are
// set before the thread starts and stay as they are, so they are read without the lock; the lines,
// the loss count and the two flags need it.
struct RecorderLog::Queue {
    // What is written, unless the journal takes the entry.
    struct Line {
        QByteArray bytes;
        QList<QByteArray> journalEntry;
    };
    int descriptor = STDERR_FILENO;
    bool journal = false;
    JournalSender sendToJournal;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable drained;
    std::deque<Line> lines;
    qint64 lost = 0;
    // True while a line is off the queue but not yet written; without it a flush could succeed
    // during the last write.
    bool writing = false;
    bool closing = false;

    bool empty() const { return lines.empty() && lost == 0 && !writing; }

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return !lines.empty() || lost > 0 || closing; });
            // Reached only when closing, and only with nothing left, so lines still queued at
            // closing are written first.
            if (lines.empty() && lost == 0)
                return;
            Line line;
            // The notice is built here and takes no place in the queue, so it gets out even when
            // the queue is full, ahead of the lines still waiting.
            if (lost > 0) {
                line.bytes = (journal ? JournalWarning.toByteArray() : localTimeStamp())
                             + QByteArray::number(lost)
                             + " log lines were lost while standard error took nothing\n";
                lost = 0;
            } else {
                line = std::move(lines.front());
                lines.pop_front();
            }
            writing = true;
            // The lock is released for the write, so put can go on adding lines while the
            // descriptor blocks.
            lock.unlock();
            if (line.journalEntry.isEmpty() || !sendToJournal(line.journalEntry))
                writeAll(descriptor, line.bytes);
            lock.lock();
            writing = false;
            if (empty())
                drained.notify_all();
        }
    }
};

RecorderLog::Style RecorderLog::styleOf(int descriptor)
{
    if (::isatty(descriptor))
        return Style::Terminal;
    return isJournalStream(descriptor) ? Style::Journal : Style::Plain;
}

RecorderLog::RecorderLog(int descriptor, Style style, bool quiet, JournalSender journal)
    : m_style(style), m_quiet(quiet), m_queue(std::make_shared<Queue>())
{
    m_queue->descriptor = descriptor;
    m_queue->journal = style == Style::Journal;
    m_queue->sendToJournal = std::move(journal);
    // The thread holds the queue through its own shared pointer and captures nothing of the log
    // object, which may be destroyed while a write still blocks. Joining it would wait for that
    // write.
    std::thread([queue = m_queue] { queue->run(); }).detach();
}

RecorderLog::~RecorderLog()
{
    if (!m_progress.isEmpty())
        put(ClearLine.toByteArray());
    // The last lines get a moment; a standard error that still takes
    // nothing then does not keep the program from ending. The writer holds
    // its queue and ends with the process.
    flush(LastWordsMs);
    const std::lock_guard lock(m_queue->mutex);
    m_queue->closing = true;
    m_queue->wake.notify_all();
}

void RecorderLog::put(QByteArray bytes, QList<QByteArray> journalEntry)
{
    const std::lock_guard lock(m_queue->mutex);
    // With QueueLimit lines waiting, the new one is dropped and counted while the older ones stay.
    // Progress updates take places here too.
    if (m_queue->lines.size() >= QueueLimit) {
        ++m_queue->lost;
        return;
    }
    m_queue->lines.push_back({std::move(bytes), std::move(journalEntry)});
    m_queue->wake.notify_all();
}

void RecorderLog::info(const QString &text)
{
    if (m_quiet)
        return;
    const QByteArray prefix = m_style == Style::Journal ? JournalInfo.toByteArray() : localTimeStamp();
    putLine(prefix + oneLine(text));
}

void RecorderLog::warning(const QString &text)
{
    const QByteArray prefix = m_style == Style::Journal ? JournalWarning.toByteArray() : localTimeStamp();
    putLine(prefix + warningLine(text));
}

void RecorderLog::warning(const QString &text, const QList<QByteArray> &journalFields)
{
    if (m_style != Style::Journal || !m_queue->sendToJournal) {
        warning(text);
        return;
    }
    const QByteArray line = warningLine(text);
    // The bytes repeat the message with its priority prefix, ready for the writer if the sender
    // returns false. There is no progress line to clear in the journal's style, so putLine is not
    // needed.
    put(JournalWarning.toByteArray() + line + '\n',
        QList<QByteArray>{"MESSAGE=" + line, JournalWarningField.toByteArray()} + journalFields);
}

void RecorderLog::error(const QString &text)
{
    const QByteArray prefix = m_style == Style::Journal ? JournalError.toByteArray() : localTimeStamp();
    putLine(prefix + "error: " + oneLine(text));
}

// On a terminal the progress line gives way to the event and comes back
// below it.
void RecorderLog::putLine(const QByteArray &line)
{
    if (m_progress.isEmpty())
        put(line + '\n');
    else
        put(ClearLine.toByteArray() + line + '\n' + m_progress);
}

void RecorderLog::progress(const QString &text)
{
    if (!showsProgress())
        return;
    m_progress = oneLine(text);
    put(ClearLine.toByteArray() + m_progress);
}

bool RecorderLog::flush(int timeoutMs)
{
    std::unique_lock lock(m_queue->mutex);
    // The condition is tested before waiting, so an idle log returns true at once, and it covers a
    // line being written and a loss not yet reported.
    return m_queue->drained.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [this] { return m_queue->empty(); });
}
