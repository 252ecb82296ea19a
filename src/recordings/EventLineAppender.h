#pragma once

#include <QByteArray>
#include <QString>

// Appends lines to an events file beside a recording, whatever their kind (alarmEventLine(),
// outageEventLine(), noteEventLine()): each line whole in one write and synced before append()
// returns, so a crash or a power cut keeps every event that was said. A line that cannot be
// written whole is taken back, so the file never holds half a line of ours, and a line that
// someone else left unfinished is ended first. The file is never written through a symbolic
// link, and a FIFO at its name is refused rather than waited on.
class EventLineAppender {
public:
    explicit EventLineAppender(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }

    struct Outcome {
        bool written = false;
        // Why the line was not written, set only at the first failure since the last line that
        // was: a file that cannot be written is said once, not at every event.
        QString problemToReport;
    };
    // One line, without its line end.
    Outcome append(const QByteArray &line);

private:
    QString m_path;
    bool m_failing = false;
};
