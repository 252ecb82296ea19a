#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <functional>

class QTimer;

// The serial port as the radio link sees it: a port number, a line format
// such as "115200,n,8,1", a receive threshold, and bytes in and out, passed
// unchanged. Writes never block: bytes the driver has not taken yet go out
// from the event loop, and a write that does not drain in time means the
// device is gone.
class SerialComm : public QObject {
    Q_OBJECT
public:
    static constexpr int WriteTimeoutMs = 2000;

    // Maps a port number to the device to open.
    using DeviceLookup = std::function<QString(int port)>;

    explicit SerialComm(DeviceLookup lookup, QObject *parent = nullptr);

    int commPort() const { return m_commPort; }
    void setCommPort(int port) { m_commPort = port; }
    QString devicePath() const;

    bool portOpen() const { return m_port.isOpen(); }
    // Opens or closes the port; false when the device refused. Closing
    // first hands the driver whatever is still waiting to be written.
    bool setPortOpen(bool open);

    QString settings() const { return m_settings; }
    // False when the text is not a valid line format or the open port
    // refused it; the previous format then stays.
    bool setSettings(const QString &settings);

    int rThreshold() const { return m_threshold; }
    void setRThreshold(int threshold) { m_threshold = threshold; }

    // False when the port is closed or refused the bytes.
    bool output(const QByteArray &bytes);
    QByteArray input();
    int inBufferCount() const;

signals:
    // Characters have arrived, at least the receive threshold of them.
    void dataReceived();
    // The device went away while open (an unplugged adapter, a write that
    // never drained); the port is closed by then.
    void deviceLost();

private:
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    void onBytesWritten();
    void loseDevice();
    bool applySettings();

    DeviceLookup m_lookup;
    QSerialPort m_port;
    QTimer *m_writeTimeout;
    int m_commPort = 1;
    QString m_settings = QStringLiteral("9600,n,8,1");
    int m_threshold = 0;
};

// Parsed form of a line format text such as "38400,n,8,1".
struct LineFormat {
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    static bool parse(const QString &text, LineFormat &format);
};
