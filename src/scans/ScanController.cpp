#include "ScanController.h"

#include "app/AppState.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

ScanController::ScanController(AppState &state, const ScanControls &controls, QObject *parent)
    : QObject(parent), m_state(state), m_controls(controls)
{
    connect(m_controls.cmdStopTest, &QPushButton::clicked, this, &ScanController::cmdStopTest_Click);
    connect(m_controls.Command5, &QPushButton::clicked, this, &ScanController::Command5_Click);
}

void ScanController::cmdStopTest_Click()
{
    m_state.StopAfterPass = true;
    m_controls.scrlSpeed->setEnabled(false);
    m_controls.cmdStopTest->setEnabled(false);
    m_controls.cmdPauseTest->setEnabled(false);
    m_controls.txtRestoredScan->setText(QStringLiteral("Quitting After Loop"));
    m_controls.tmrFlash->start();
}

void ScanController::Command5_Click()
{
    m_controls.cmdConnect->setEnabled(true);
    m_controls.cmdScan->setEnabled(false);
    m_controls.cmdPauseTest->setEnabled(false);
    m_controls.cmdStopTest->setEnabled(false);
}
