/*
 * Holds at most the newest 4096 received bytes and cuts complete replies off the front, leaving an
 * unfinished tail for later.
 */
#include "ReplyBuffer.h"

#include "WireFormat.h"

void ReplyBuffer::append(QByteArrayView bytes)
{
    if (bytes.size() >= Cap) {
        m_bytes = bytes.last(Cap).toByteArray();
        return;
    }
    // With 4000 bytes held and 200 arriving, the oldest 104 go, leaving exactly Cap.
    const qsizetype overflow = m_bytes.size() + bytes.size() - Cap;
    if (overflow > 0)
        m_bytes.remove(0, overflow);
    m_bytes.append(bytes.data(), bytes.size());
}

std::optional<QByteArray> ReplyBuffer::takeReply()
{
    const std::optional<qsizetype> length = WireFormat::firstReplyLength(m_bytes);
    if (!length)
        return std::nullopt;
    QByteArray reply = m_bytes.first(*length);
    m_bytes.remove(0, *length);
    return reply;
}

bool ReplyBuffer::containsClosed() const
{
    return m_bytes.contains(QByteArrayView(WireFormat::Closed));
}
