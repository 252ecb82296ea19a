#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into Qt signals delivered on the
// user-interface thread, so an orderly shutdown can run outside the handler.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // What SIGHUP means: the end, as for the window, or a signal of its own.
    enum class HangUp { Terminates, Separate };

    explicit TerminationSignals(QObject *parent = nullptr) : TerminationSignals(HangUp::Terminates, parent) {}
    explicit TerminationSignals(HangUp hangUp, QObject *parent = nullptr);
    ~TerminationSignals() override;

    // "SIGTERM" for SIGTERM.
    static QString nameOf(int signalNumber);

signals:
    void terminationRequested(int signalNumber);
    // SIGHUP, when it was asked for separately.
    void hangUpReceived();

private:
    HangUp m_hangUp;
    QSocketNotifier *m_notifier = nullptr;
};
