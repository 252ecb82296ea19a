#pragma once

#include "radio/RadioTransport.h"

#include <QByteArray>
#include <QMetaObject>
#include <functional>

// A line to the radio held in memory: what the program writes is kept, and
// what the test lets the radio send arrives from the event loop, as bytes
// from a serial port do.
class MemoryTransport : public RadioTransport {
    Q_OBJECT
public:
    using RadioTransport::RadioTransport;

    // Called with every write the port takes; a test's radio answers here.
    std::function<void(const QByteArray &)> onWrite;
    // Why open() fails; empty while the device opens.
    QString refusal;

    QString devicePathOf(int port) const override { return QStringLiteral("memory%1").arg(port); }
    bool portOpen() const override { return m_open; }
    bool open(QString *reason = nullptr) override
    {
        if (!refusal.isEmpty()) {
            if (reason)
                *reason = refusal;
            return false;
        }
        m_open = true;
        return true;
    }
    void close() override
    {
        m_open = false;
        m_pending.clear();
    }
    bool setSettings(const QString &settings) override
    {
        m_settings = settings;
        return true;
    }
    bool output(const QByteArray &bytes) override
    {
        if (!m_open)
            return false;
        m_written += bytes;
        if (onWrite)
            onWrite(bytes);
        return true;
    }
    // What the radio sent that has not reached the program yet.
    qsizetype pendingBytes() const { return m_pending.size(); }

    // Everything written since the last call.
    QByteArray takeWritten() { return std::exchange(m_written, {}); }
    QByteArray written() const { return m_written; }

    void radioSends(const QByteArray &bytes)
    {
        if (!m_open)
            return;
        m_pending += bytes;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_open && rThreshold() > 0 && m_pending.size() >= rThreshold())
                    emit dataReceived(std::exchange(m_pending, {}));
            },
            Qt::QueuedConnection);
    }

    void unplug(const QString &reason)
    {
        if (!m_open)
            return;
        m_open = false;
        emit deviceLost(reason);
    }

private:
    bool m_open = false;
    QByteArray m_written;
    QByteArray m_pending;
};
