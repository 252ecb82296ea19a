/*
 * Remembers the time and count of the last admitted report; a refused one changes neither, so
 * pacing runs from what was sent.
 */
#include "ProgressGate.h"

bool ProgressGate::admits(qint64 elapsedMs, qint64 done, qint64 total)
{
    if (elapsedMs < m_pace.quietMs || done == m_lastDone)
        return false;
    const bool end = total > 0 && done >= total;
    if (m_lastSentMs && !end && elapsedMs - *m_lastSentMs < m_pace.everyMs)
        return false;
    m_lastSentMs = elapsedMs;
    m_lastDone = done;
    return true;
}
