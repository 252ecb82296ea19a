/*
 * Passes what a technician does in the terminal's controls to the port as bytes, and writes the
 * login's progress into a text box. Keys are caught by an event filter on the keyboard box, before
 * the box itself handles them.
 */
#include "DiagnosticTerminal.h"

#include "PortAccess.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

DiagnosticTerminal::DiagnosticTerminal(PortAccess &port, const TerminalControls &controls, QObject *parent)
    : QObject(parent), m_port(port), m_controls(controls)
{
    connect(m_controls.setupButton, &QPushButton::clicked, this, &DiagnosticTerminal::sendSetup);
    connect(m_controls.clearButton, &QPushButton::clicked, this, &DiagnosticTerminal::clearProgress);
    m_controls.keyboardBox->installEventFilter(this);
}

void DiagnosticTerminal::sendSetup()
{
    m_port.sendByHand("SETUP\r\n");
}

void DiagnosticTerminal::clearProgress()
{
    m_controls.progressBox->clear();
}

void DiagnosticTerminal::showConnecting()
{
    m_controls.progressBox->setText(QStringLiteral("Connecting"));
}

// Adds to whatever the box holds: "Connecting" with a count of 3 becomes "Connecting...", and
// after a clear the dots stand alone.
void DiagnosticTerminal::appendDots(int count)
{
    m_controls.progressBox->setText(m_controls.progressBox->text() + QString(count, QLatin1Char('.')));
}

void DiagnosticTerminal::enableSetup()
{
    m_controls.setupButton->setEnabled(true);
}

bool DiagnosticTerminal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_controls.keyboardBox && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        // A key without text, such as Shift on its own, sends nothing.
        if (!typed.isEmpty())
            m_port.sendByHand(typed.toLatin1());
    }
    // The base class returns false, so the key still reaches the box and shows there as well.
    return QObject::eventFilter(watched, event);
}
