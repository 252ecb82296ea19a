/*
 * Buffers one stream's outgoing messages between push, which adds whole ones, and take, which
 * hands out bytes in order across message borders; overfilling makes push switch the queue to its
 * farewell for good.
 */
#include "ClientQueue.h"

#include <algorithm>
#include <cstring>

bool ClientQueue::push(const QByteArray &message, Kind kind)
{
    if (m_dropped)
        return false;
    m_messages.push_back({message, kind});
    if (kind == Kind::Pass)
        ++m_passes;
    // The new message is already counted here, so the fifth waiting pass, a partly sent one
    // included, triggers the drop.
    if (m_passes > MostPasses || m_messages.size() > size_t(MostMessages)) {
        drop();
        return false;
    }
    return true;
}

void ClientQueue::drop()
{
    m_dropped = true;
    // A message already begun is finished, or the stream would end mid-message.
    const bool begun = m_sentOfFirst > 0;
    while (m_messages.size() > (begun ? 1U : 0U))
        m_messages.pop_back();
    // Recounted because take still lowers the count when it finishes a kept pass.
    m_passes = begun && m_messages.front().kind == Kind::Pass ? 1 : 0;
    m_messages.push_back({m_farewell, Kind::Other});
}

size_t ClientQueue::take(char *buffer, size_t size)
{
    size_t copied = 0;
    while (copied < size && !m_messages.empty()) {
        const Message &first = m_messages.front();
        const size_t left = size_t(first.bytes.size() - m_sentOfFirst);
        const size_t now = std::min(left, size - copied);
        std::memcpy(buffer + copied, first.bytes.constData() + m_sentOfFirst, now);
        copied += now;
        m_sentOfFirst += qsizetype(now);
        if (m_sentOfFirst == first.bytes.size()) {
            if (first.kind == Kind::Pass)
                --m_passes;
            m_messages.pop_front();
            m_sentOfFirst = 0;
        }
    }
    return copied;
}
