#pragma once

#include <QObject>

struct AppState;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTimer;

struct ScanControls {
    QPushButton *cmdConnect;
    QPushButton *cmdScan;
    QPushButton *cmdPauseTest;
    QPushButton *cmdStopTest;
    QPushButton *Command5;
    QScrollBar *scrlSpeed;
    QLineEdit *txtRestoredScan;
    QTimer *tmrFlash;
};

// Starts, stops and ends scans, and keeps the scan buttons in step.
class ScanController : public QObject {
    Q_OBJECT
public:
    ScanController(AppState &state, const ScanControls &controls, QObject *parent = nullptr);

    // "Stop": the scan ends when the running pass is complete.
    void cmdStopTest_Click();
    // "Exit Mode": back to the buttons of an idle link.
    void Command5_Click();

private:
    AppState &m_state;
    ScanControls m_controls;
};
