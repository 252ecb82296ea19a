/*
 * Ties the connection's buttons and message boxes to the signals and slots of the link. Clicks
 * leave as the view's own signals, and the answer to the retry question leaves the same way once
 * it is given. Calls coming in enable "Start", show a box or change the port selection; the view
 * keeps no connection state of its own.
 */
#include "ConnectionView.h"

#include "PortSelection.h"
#include "platform/MessageService.h"

#include <QPushButton>

namespace {

const QString PortErrorText = QStringLiteral("A serial port that was detected at program starup failed\r\n"
                                             "to initialze properly. The port will be removed from the\r\n"
                                             "selection box.\r\n"
                                             "\r\n"
                                             "Please select another port.");

const QString PasswordRefusedText = QStringLiteral("The radio password of the profile cannot be sent.");

QString failedToConnectText(int port)
{
    return QStringLiteral("Connect Failed.\r\n"
                          "\r\n"
                          "Be sure there is a Carrylink radio attached to Com %1.\r\n"
                          "\r\n"
                          "If there is, make sure it is powered up.\r\n"
                          "\r\n"
                          "Try Again ?\r\n")
        .arg(port);
}

}  // namespace

ConnectionView::ConnectionView(PortSelection &ports, MessageService &messages, QWidget *messageParent,
                               const ConnectionButtons &buttons, bool startAllowed, QObject *parent)
    : QObject(parent), m_ports(ports), m_messages(messages), m_messageParent(messageParent),
      m_buttons(buttons)
{
    connect(m_buttons.start, &QPushButton::clicked, this, &ConnectionView::startClicked);
    connect(m_buttons.connect, &QPushButton::clicked, this, &ConnectionView::connectClicked);
    // Later changes arrive through onStartAllowedChanged(); until the first one, the button shows
    // the state the caller passed in.
    m_buttons.start->setEnabled(startAllowed);
}

void ConnectionView::onStartAllowedChanged(bool allowed)
{
    m_buttons.start->setEnabled(allowed);
}

void ConnectionView::onPortFailed(const QString &reason, bool reported)
{
    // Only the box depends on reported: the port checks are cleared on every failure, also on one
    // the user is not told about.
    if (reported)
        m_messages.show(m_messageParent, {applicationTitle(), PortErrorText, reason});
    m_ports.clearPortChecks();
}

// Unlike a failed port, a refused password leaves the port checks as they are, since the choice of
// port is not at fault.
void ConnectionView::onPasswordRefused(const QString &reason, bool reported)
{
    if (reported)
        m_messages.show(m_messageParent, {applicationTitle(), PasswordRefusedText, reason});
}

void ConnectionView::onRetryQuestionAsked(int port)
{
    const Message question{
        QStringLiteral("Failed to connect"), failedToConnectText(port), {}, MessageButtons::YesNo};
    // Any answer other than Yes goes on as false. With this view as the context, the connection
    // ends when the view is destroyed, so a late answer does not reach a dead object.
    connect(m_messages.show(m_messageParent, question), &PendingAnswer::answered, this,
            [this](MessageAnswer answer) { emit retryAnswered(answer == MessageAnswer::Yes); });
}

void ConnectionView::onReturnedToIdle()
{
    m_ports.setMenuEnabled(true);
}
