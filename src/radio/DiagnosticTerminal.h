#pragma once

#include <QObject>

class PortAccess;
class QLineEdit;
class QPushButton;

// The terminal's own controls: the login's progress box, the keyboard box,
// "Setup" and "cls".
struct TerminalControls {
    QLineEdit *progressBox = nullptr;
    QLineEdit *keyboardBox = nullptr;
    QPushButton *setupButton = nullptr;
    QPushButton *clearButton = nullptr;
};

// Lets a technician talk to the radio by hand over the open port: every key
// typed goes out as it is typed, "Setup" puts the radio into setup mode and
// "cls" clears the login's progress box.
class DiagnosticTerminal : public QObject {
    Q_OBJECT
public:
    DiagnosticTerminal(PortAccess &port, const TerminalControls &controls, QObject *parent = nullptr);

    void sendSetup();
    void clearProgress();
    // The login's progress: "Connecting", then a growing row of dots.
    void showConnecting();
    void appendDots(int count);
    void enableSetup();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PortAccess &m_port;
    TerminalControls m_controls;
};
