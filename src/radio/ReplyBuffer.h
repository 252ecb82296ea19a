#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// What the radio has sent and the reading cycle has not taken yet. Replies
// come in pieces and sometimes several at once; each is taken whole, up to
// and including its terminator. Bytes that never form a reply (noise, a
// radio gone mad) cannot pile up: past the cap the oldest go first.
class ReplyBuffer {
public:
    static constexpr qsizetype Cap = 4096;

    void append(QByteArrayView bytes);
    void clear() { m_bytes.clear(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    qsizetype size() const { return m_bytes.size(); }

    // The oldest complete reply, removed from the buffer.
    std::optional<QByteArray> takeReply();
    // "CLOSED": the radio has left its setup mode.
    bool containsClosed() const;

private:
    QByteArray m_bytes;
};
