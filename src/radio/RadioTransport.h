#pragma once

#include "PortProblem.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// The line to the radio as the link and the reading cycle see it: a port
// number, a line format such as "115200,n,8,1", a receive threshold, and
// bytes in and out, passed unchanged. Writes never block; what arrives is
// handed on as it comes, to the one reader whose turn it is. The serial
// port is one; tests put a line in memory in its place.
class RadioTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int commPort() const { return m_commPort; }
    void setCommPort(int port) { m_commPort = port; }
    // The device a port number names; empty when it names none.
    virtual QString devicePathOf(int port) const = 0;
    QString devicePath() const { return devicePathOf(m_commPort); }
    // Where the device was named, for what is said when it is not there.
    DeviceNamedIn deviceNamedIn() const { return m_deviceNamedIn; }
    void setDeviceNamedIn(DeviceNamedIn namedIn) { m_deviceNamedIn = namedIn; }

    virtual bool portOpen() const = 0;
    // False when the device refused; the reason, in the system's words
    // and with what to do about it, then goes to reason.
    virtual bool open(QString *reason = nullptr) = 0;
    // Hands the driver whatever is still waiting to be written first.
    virtual void close() = 0;

    QString settings() const { return m_settings; }
    // False when the text is not a valid line format or the open port
    // refused it; the previous format then stays.
    virtual bool setSettings(const QString &settings) = 0;

    int rThreshold() const { return m_threshold; }
    void setRThreshold(int threshold) { m_threshold = threshold; }

    // False when the port is closed or refused the bytes.
    virtual bool output(const QByteArray &bytes) = 0;

signals:
    // Characters have arrived, at least the receive threshold of them: all
    // that came since the last time, which the port keeps no more.
    void dataReceived(const QByteArray &bytes);
    // The device went away while open (an unplugged adapter, a write that
    // never drained); the port is closed by then.
    void deviceLost(const QString &reason);

protected:
    QString m_settings = QStringLiteral("9600,n,8,1");

private:
    int m_commPort = 1;
    DeviceNamedIn m_deviceNamedIn = DeviceNamedIn::Profile;
    int m_threshold = 0;
};
