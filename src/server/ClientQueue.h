#pragma once

#include <QByteArray>
#include <deque>

// What one live stream has yet to send: whole messages, the first perhaps partly sent. A client
// that reads too slowly is dropped rather than kept up with: once more than MostPasses passes
// (or MostMessages messages) wait, everything not yet begun is thrown away, the farewell takes
// its place, and the stream ends when that has been sent.
class ClientQueue {
public:
    static constexpr int MostPasses = 4;
    static constexpr int MostMessages = 32;
    enum class Kind { Pass, Other };

    explicit ClientQueue(QByteArray farewell) : m_farewell(std::move(farewell)) {}

    // False once the client has been dropped: nothing more is taken.
    bool push(const QByteArray &message, Kind kind);
    // Copies up to size bytes of what waits; the bytes copied.
    size_t take(char *buffer, size_t size);

    bool empty() const { return m_messages.empty(); }
    bool dropped() const { return m_dropped; }
    // Dropped, and the farewell sent: the stream is over.
    bool finished() const { return m_dropped && m_messages.empty(); }

private:
    struct Message {
        QByteArray bytes;
        Kind kind;
    };
    void drop();

    QByteArray m_farewell;
    std::deque<Message> m_messages;
    qsizetype m_sentOfFirst = 0;
    int m_passes = 0;
    bool m_dropped = false;
};
