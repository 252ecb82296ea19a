#include "DiagnosticTerminal.h"

#include "SerialComm.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

DiagnosticTerminal::DiagnosticTerminal(SerialComm &comm, const TerminalControls &controls, QObject *parent)
    : QObject(parent), m_comm(comm), m_controls(controls)
{
    connect(m_controls.cmdSetup, &QPushButton::clicked, this, &DiagnosticTerminal::cmdSetup_Click);
    connect(m_controls.Command8, &QPushButton::clicked, this, &DiagnosticTerminal::Command8_Click);
    m_controls.txtTerm2->installEventFilter(this);
}

void DiagnosticTerminal::cmdSetup_Click()
{
    if (m_comm.PortOpen())
        m_comm.Output("SETUP\r\n");
}

void DiagnosticTerminal::Command8_Click()
{
    m_controls.txtTerm->clear();
}

bool DiagnosticTerminal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_controls.txtTerm2 && event->type() == QEvent::KeyPress && m_comm.PortOpen()) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        if (!typed.isEmpty())
            m_comm.Output(typed.toLatin1());
    }
    return QObject::eventFilter(watched, event);
}
