/*
 * Watches the first request after each login through three flags: a login arms the check, a new
 * request forgets bytes heard before it, and the next reply, handled or missing, disarms it.
 */
#include "LoginCheck.h"

#include "model/StatusCaptions.h"

#include <utility>

LoginCheck::LoginCheck(StatusCaptions &captions, QObject *parent) : QObject(parent), m_captions(captions) {}

void LoginCheck::onLoggedIn()
{
    m_awaitingFirstReply = true;
}

void LoginCheck::onFirstRequest()
{
    m_heardSinceRequest = false;
}

void LoginCheck::onLinkAnswered()
{
    m_heardSinceRequest = true;
}

void LoginCheck::onReplyHandled()
{
    m_awaitingFirstReply = false;
    if (std::exchange(m_inOutage, false))
        m_captions.setNote(StatusCaptions::PassCount, {});
}

bool LoginCheck::onReplyMissing()
{
    // The exchange comes first, so a miss uses up the check even when bytes were heard.
    if (!std::exchange(m_awaitingFirstReply, false) || m_heardSinceRequest)
        return false;
    m_captions.setNote(StatusCaptions::PassCount, FirstReadingUnanswered);
    emit firstReadingUnanswered(!std::exchange(m_inOutage, true));
    return true;
}
