#pragma once

#include "pseudo_terminal.h"
#include "radio_protocol.h"
#include "sim_options.h"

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

    SimOptions options_;
    std::unique_ptr<PseudoTerminal> terminal_;
    RadioProtocol protocol_;
    QSocketNotifier readNotifier_;
    QSocketNotifier writeNotifier_;
    QTimer pieceTimer_;
    QFile log_;
    QFile trace_;
    std::deque<QByteArray> replies_;
    QByteArray currentReply_;
    bool replyInProgress_ = false;
    bool vanishQueued_ = false;
    QByteArray unwritten_;
};

} // namespace radiosim
