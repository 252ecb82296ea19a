#include "ScanController.h"

#include "model/Options.h"
#include "model/ScanStatus.h"
#include "model/StatusBanner.h"
#include "platform/Formats.h"
#include "platform/ProgramTime.h"

#include <QDateTime>
#include <QPushButton>
#include <QTimer>

namespace {
const QString PauseCaption = QStringLiteral("Pause");
const QString ResumeCaption = QStringLiteral("Resume");
constexpr int ClockMs = 500;
constexpr int ReminderTicks = 10;
}  // namespace

ScanController::ScanController(ScanStatus &scan, Options &options, StatusBanner &banner,
                               const ProgramTime &time, const ScanButtons &buttons, QObject *parent)
    : QObject(parent), m_scan(scan), m_options(options), m_banner(banner), m_buttons(buttons),
      m_clockTimer(time.createTimer(this, QStringLiteral("timeTimer"), ClockMs))
{
    connect(m_clockTimer, &QTimer::timeout, this, &ScanController::onClockTick);
    connect(m_buttons.stop, &QPushButton::clicked, this, &ScanController::stopAfterPass);
    connect(m_buttons.pause, &QPushButton::clicked, this, &ScanController::togglePause);
    connect(m_buttons.exitMode, &QPushButton::clicked, this, &ScanController::resetScanButtons);
}

void ScanController::stopAfterPass()
{
    m_stopAfterPass = true;
    m_options.setSpeedChoiceEditable(false);
    m_buttons.stop->setEnabled(false);
    m_buttons.pause->setEnabled(false);
    m_banner.setText(QStringLiteral("Quitting After Loop"));
    m_banner.setFlashing(true);
}

void ScanController::togglePause()
{
    const bool pausing = m_buttons.pause->text() == PauseCaption;
    m_buttons.pause->setText(pausing ? ResumeCaption : PauseCaption);
    m_options.setPaused(pausing);
}

void ScanController::resetScanButtons()
{
    emit connectionAllowed();
    m_buttons.scan->setEnabled(false);
    m_buttons.pause->setEnabled(false);
    m_buttons.stop->setEnabled(false);
}

void ScanController::onConnectionStarted()
{
    m_buttons.stop->setEnabled(false);
    m_buttons.pause->setEnabled(false);
}

void ScanController::startClock()
{
    m_clockTimer->start();
}

void ScanController::stopClock()
{
    m_clockTimer->stop();
}

void ScanController::onClockTick()
{
    emit clockTicked(formatCaptionTime(QDateTime::currentDateTime()));
    if (!m_scan.active() && m_options.attenuation() > 0) {
        ++m_attenBlinkCount;
        m_attenuationBoxEnabled = m_attenBlinkCount < ReminderTicks ? !m_attenuationBoxEnabled : true;
    } else {
        m_attenBlinkCount = 0;
        m_attenuationBoxEnabled = true;
    }
    emit attenuationReminder(m_attenuationBoxEnabled);
}
