#pragma once

#include "MonotonicTimer.h"
#include "PseudoTerminal.h"
#include "RadioProtocol.h"
#include "SimOptions.h"

#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

namespace radiosim {

// Runs the radio on the pseudo-terminal: records what arrives, feeds it to the
// protocol, sends the replies with the configured pace and chunking, and lets
// the device vanish and come back.
class RadioSim : public QObject {
    Q_OBJECT

public:
    RadioSim(const SimOptions &options, std::unique_ptr<PseudoTerminal> terminal);

    // Opens the log, trace, events and timing files asked for; false with a message otherwise.
    bool openRecordFiles(QString *error);

    // The device goes away now; it comes back after --reappear-after when given.
    void vanish();
    // A new device at the link, when the old one has vanished.
    void reappear();

signals:
    // A new device is there, after a vanish.
    void deviceReady(const QString &devicePath);
    // Gone for good: a vanish the options ask for, with no reappearance.
    void vanished();
    void failed(const QString &message);

private:
    // What the timing log says of a reading's reply; readingRequest 0: not a reading's.
    struct ReplyTiming {
        int readingRequest = 0;
        Clock::time_point arrival;
        qsizetype requestBytes = 0;
        qsizetype replyBytes = 0;
    };
    struct Outgoing {
        QByteArray bytes;
        Clock::time_point due;
        qsizetype pieceBytes = 0;  // 0: whole
        ReplyTiming timing;
    };

    void attach(std::unique_ptr<PseudoTerminal> terminal);
    void detach();
    void readAvailable();
    void record(QByteArrayView bytes);
    void logEvent(QByteArrayView kind);
    void logTimings(Clock::time_point written);
    void queue(RadioOutput output, Clock::time_point arrival);
    void sendDue();
    bool waitUntilDue(Clock::time_point due);
    void armSendTimer(Clock::time_point due);
    void write(QByteArrayView bytes);
    void flushWrites();
    void fail(const QString &message);

    SimOptions m_options;
    std::unique_ptr<PseudoTerminal> m_terminal;
    RadioProtocol m_protocol;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    MonotonicTimer m_sendTimer;
    QTimer m_reappearTimer;
    QFile m_log;
    QFile m_trace;
    QFile m_events;
    QFile m_timing;
    QTimer m_timingFlush;
    // Reading replies whose last byte is with the device or waiting for room there.
    std::vector<ReplyTiming> m_sentReplies;
    std::deque<Outgoing> m_outgoing;
    // When the reply queued last will have left the radio.
    Clock::time_point m_lineFreeAt;
    bool m_vanishQueued = false;
    bool m_failed = false;
    QByteArray m_unwritten;
};

}  // namespace radiosim
