#pragma once

#include <QObject>

class MessageService;
class PortSelection;
class QPushButton;
class QWidget;

// The connection's own controls: "Start", which connects now, and
// "Connect", which leaves it to the watchdog.
struct ConnectionButtons {
    QPushButton *start = nullptr;
    QPushButton *connect = nullptr;
};

// What the user sees of the connection: its two buttons, the boxes about a
// port that failed and a password that cannot be sent, and the question
// whether to try again. It shows what the link says and hands the user's
// clicks and answers on.
class ConnectionView : public QObject {
    Q_OBJECT
public:
    ConnectionView(PortSelection &ports, MessageService &messages, QWidget *messageParent,
                   const ConnectionButtons &buttons, bool startAllowed, QObject *parent = nullptr);

    void onStartAllowedChanged(bool allowed);
    void onPortFailed(const QString &reason, bool reported);
    void onPasswordRefused(const QString &reason, bool reported);
    void onRetryQuestionAsked(int port);
    // The user gave up trying: the port menu may be used again.
    void onReturnedToIdle();

signals:
    // "Start": connect now. "Connect": leave it to the watchdog.
    void startClicked();
    void connectClicked();
    void retryAnswered(bool tryAgain);

private:
    PortSelection &m_ports;
    MessageService &m_messages;
    QWidget *m_messageParent;
    ConnectionButtons m_buttons;
};
