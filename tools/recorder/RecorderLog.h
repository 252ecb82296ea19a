#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

// The recorder's log: one line per event, written by a thread of its own,
// so a standard error that blocks (a pipe nobody reads, a journal that is
// slow) never holds up the scans or the end after a signal. Lines that do
// not fit while it blocks are counted and said to be lost.
class RecorderLog {
public:
    enum class Style {
        // A file or a pipe: each line begins with the local date and time.
        Plain,
        // The systemd journal, which keeps its own times: each line begins
        // with its priority instead, so errors show as errors there.
        Journal,
        // A terminal: as Plain, and a progress line that event lines clear.
        Terminal,
    };
    static constexpr int QueueLimit = 1000;
    // Hands an entry of "FIELD=value" to the journal; false when the journal did not take it.
    using JournalSender = std::function<bool(const QList<QByteArray> &fields)>;

    // Which style standard error (or the given descriptor) asks for.
    static Style styleOf(int descriptor);

    // `journal` sends what is said in the journal's style with fields of its own.
    RecorderLog(int descriptor, Style style, bool quiet, JournalSender journal = {});
    ~RecorderLog();
    RecorderLog(const RecorderLog &) = delete;
    RecorderLog &operator=(const RecorderLog &) = delete;

    void info(const QString &text);
    // What the user should look at, as an alarm; said also with --quiet.
    void warning(const QString &text);
    // The same, with fields of its own for the journal besides its message and priority: in the
    // journal's style the line is sent as an entry with them, and written only when the journal
    // does not take it, so it is said once either way.
    void warning(const QString &text, const QList<QByteArray> &journalFields);
    void error(const QString &text);
    // The progress line, shown only on a terminal and not with --quiet.
    bool showsProgress() const { return m_style == Style::Terminal && !m_quiet; }
    void progress(const QString &text);

    // Waits until every line is written or the time is up; false then.
    bool flush(int timeoutMs);

private:
    struct Queue;
    void put(QByteArray bytes, QList<QByteArray> journalEntry = {});
    void putLine(const QByteArray &line);

    Style m_style;
    bool m_quiet;
    // The progress line on show, empty when none is.
    QByteArray m_progress;
    std::shared_ptr<Queue> m_queue;
};
