#pragma once

#include "ReplyBuffer.h"
#include "model/LinkWaits.h"

#include <QObject>
#include <cstdint>
#include <optional>

class Options;
class ProgramTime;
class QTimer;
class RadioTransport;

// The request/reply loop of a running scan: one step's level is asked for,
// its reply parsed, and the next measured step asked for at once. One
// request is outstanding at a time and only its reply counts; every step
// passed over, measured or not, is announced at its own place. It reads
// what the radio sends whenever the login does not: while no scan runs it
// only keeps the bytes and watches for "CLOSED".
class ReadingCycle : public QObject {
    Q_OBJECT
public:
    static constexpr int ReplyTimeoutMs = LinkWaits::ReplyTimeoutMs;

    ReadingCycle(RadioTransport &transport, const Options &options, const ProgramTime &time,
                 QObject *parent = nullptr);

    // A scan starts: the cycle begins again at 895.8 MHz with nothing left
    // over from before.
    void start();
    // No request goes out any more and the reply watchdog is off.
    void stop();
    bool running() const { return m_running; }

    void requestNextReading();
    // Bytes from the radio, while the login is not reading them.
    void receive(const QByteArray &bytes);

signals:
    // The first request of a scan is about to go out.
    void firstRequest();
    // The step after 934.0 MHz is due: the pass that just ended is complete.
    void passWrapped();
    void stepSkipped(int step, uint8_t code, bool insideLimits);
    void readingArrived(int step, int levelDbm);
    // The outstanding request was answered without a level that could be used.
    void readingUnusable(int step);
    void replyMissing();
    // The radio left its setup mode during the scan, which has stopped.
    void radioClosed();
    // The radio left its setup mode while no scan ran.
    void closedWhileIdle();
    // A whole pass of steps went by without one that could be measured.
    void nothingMeasurable();
    // A reply came while the link runs: the connection watchdog may rest.
    void linkAnswered();
    // A reply has been taken and the next request is out: time for what
    // the radio need not wait for.
    void replyHandled();

private:
    void handleReply(const QByteArray &reply);
    void onReplyWatchdogTimeout();
    uint8_t skipCode(int tenths) const;

    RadioTransport &m_transport;
    const Options &m_options;
    QTimer *m_replyWatchdog;
    ReplyBuffer m_buffer;
    int m_scanFreqTenths = 0;
    std::optional<int> m_outstandingStep;
    int m_unmeasuredSteps = 0;
    bool m_running = false;
};
