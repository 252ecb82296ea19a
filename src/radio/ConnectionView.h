#pragma once

#include <QObject>

class MessageService;
class PortSelection;
class QPushButton;
class QWidget;
class RadioConnection;

// The connection's own controls: "Start", which connects now, and
// "Connect", which leaves it to the watchdog.
struct ConnectionButtons {
    QPushButton *start = nullptr;
    QPushButton *connect = nullptr;
};

// What the user sees of the connection: its two buttons, the boxes about a
// port that failed and a password that cannot be sent, and the question
// whether to try again.
class ConnectionView : public QObject {
    Q_OBJECT
public:
    ConnectionView(RadioConnection &connection, PortSelection &ports, MessageService &messages,
                   QWidget *messageParent, const ConnectionButtons &buttons, QObject *parent = nullptr);

private:
    void onPortFailed(const QString &reason, bool reported);
    void onRetryQuestionAsked(int port);

    RadioConnection &m_connection;
    PortSelection &m_ports;
    MessageService &m_messages;
    QWidget *m_messageParent;
    ConnectionButtons m_buttons;
};
