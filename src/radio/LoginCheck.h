#pragma once

#include <QObject>
#include <QString>

class StatusCaptions;

// The login never learns whether the radio took the password: a radio that
// did not answers the login but no reading. The first request after a
// login that meets silence, not a byte back, is that case (an echoing line
// or garbled replies send bytes, and are not): it is said once an outage,
// and the count's note says it until a reading comes.
class LoginCheck : public QObject {
    Q_OBJECT
public:
    static inline const QString FirstReadingUnanswered =
        QStringLiteral("the radio answered the login but not the first reading: check RadioPassword");

    explicit LoginCheck(StatusCaptions &captions, QObject *parent = nullptr);

    void onLoggedIn();
    // A scan's first request is going out.
    void onFirstRequest();
    // Bytes came while the link runs.
    void onLinkAnswered();
    // A reply was taken, usable or not: the radio took the password.
    void onReplyHandled();
    // True when it was the first request after a login that met silence.
    bool onReplyMissing();

signals:
    // The first request after a login went unanswered; newOutage the first
    // time since a reading last came.
    void firstReadingUnanswered(bool newOutage);

private:
    StatusCaptions &m_captions;
    bool m_awaitingFirstReply = false;
    bool m_heardSinceRequest = false;
    bool m_inOutage = false;
};
