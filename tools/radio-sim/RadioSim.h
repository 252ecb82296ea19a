#pragma once

#include "PseudoTerminal.h"
#include "RadioProtocol.h"
#include "SimOptions.h"

#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <deque>
#include <memory>

namespace radiosim {

// Runs the radio on the pseudo-terminal: records what arrives, feeds it to the
// protocol and sends the replies with the configured latency and chunking.
class RadioSim : public QObject {
    Q_OBJECT

public:
    RadioSim(const SimOptions &options, std::unique_ptr<PseudoTerminal> terminal);

    // Opens the log and trace files asked for; false with a message otherwise.
    bool openRecordFiles(QString *error);

signals:
    void vanished();
    void failed(const QString &message);

private:
    void readAvailable();
    void record(QByteArrayView bytes);
    void queue(RadioOutput output);
    void startNextReply();
    void sendNextPiece();
    void write(QByteArrayView bytes);
    void flushWrites();
    void fail(const QString &message);

    SimOptions m_options;
    std::unique_ptr<PseudoTerminal> m_terminal;
    RadioProtocol m_protocol;
    QSocketNotifier m_readNotifier;
    QSocketNotifier m_writeNotifier;
    QTimer m_pieceTimer;
    QFile m_log;
    QFile m_trace;
    std::deque<QByteArray> m_replies;
    QByteArray m_currentReply;
    bool m_replyInProgress = false;
    bool m_vanishQueued = false;
    QByteArray m_unwritten;
};

}  // namespace radiosim
