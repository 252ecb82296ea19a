#pragma once

#include <QObject>

class Options;
class ProgramTime;
class QPushButton;
class QTimer;
class ScanStatus;
class StatusBanner;

// The scan controller's own buttons.
struct ScanButtons {
    QPushButton *scan = nullptr;
    QPushButton *pause = nullptr;
    QPushButton *stop = nullptr;
    QPushButton *exitMode = nullptr;
};

// Starts, pauses, stops and ends scans, and keeps the scan buttons in step.
class ScanController : public QObject {
    Q_OBJECT
public:
    ScanController(ScanStatus &scan, Options &options, StatusBanner &banner, const ProgramTime &time,
                   const ScanButtons &buttons, QObject *parent = nullptr);

    // The clock ticks from start-up on.
    void startClock();
    void stopClock();

    // "Stop": the scan ends when the running pass is complete.
    void stopAfterPass();
    // "Exit Mode": back to the buttons of an idle link.
    void resetScanButtons();
    // A connection attempt has begun; no scan runs until it has logged in.
    void onConnectionStarted();

    bool stopRequested() const { return m_stopAfterPass; }

signals:
    // "Start" is usable again.
    void connectionAllowed();
    // The clock's caption, every half second.
    void clockTicked(const QString &caption);
    // After a scan run with an attenuator the attenuation box blinks for a
    // few seconds, so the user does not forget it.
    void attenuationReminder(bool boxEnabled);

private:
    void togglePause();
    void onClockTick();

    ScanStatus &m_scan;
    Options &m_options;
    StatusBanner &m_banner;
    ScanButtons m_buttons;
    QTimer *m_clockTimer;
    bool m_stopAfterPass = false;
    int m_attenBlinkCount = 0;
    bool m_attenuationBoxEnabled = true;
};
