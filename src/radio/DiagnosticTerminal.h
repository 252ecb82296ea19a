#pragma once

#include <QObject>

class QLineEdit;
class QPushButton;
class SerialComm;

struct TerminalControls {
    QLineEdit *txtTerm;
    QLineEdit *txtTerm2;
    QPushButton *cmdSetup;
    QPushButton *Command8;
};

// Lets a technician talk to the radio by hand over the open port: every key
// typed goes out as it is typed, "Setup" puts the radio into setup mode and
// "cls" clears the login's progress box.
class DiagnosticTerminal : public QObject {
    Q_OBJECT
public:
    DiagnosticTerminal(SerialComm &comm, const TerminalControls &controls, QObject *parent = nullptr);

    void cmdSetup_Click();
    void Command8_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SerialComm &m_comm;
    TerminalControls m_controls;
};
