#pragma once

#include "RadioTransport.h"

#include <QSerialPort>
#include <QString>
#include <functional>

class QTimer;

// The radio's line on a serial port. Writes never block: bytes the driver
// has not taken yet go out from the event loop, and a write that does not
// drain in time means the device is gone.
class SerialComm : public RadioTransport {
    Q_OBJECT
public:
    static constexpr int WriteTimeoutMs = 2000;

    // Maps a port number to the device to open.
    using DeviceLookup = std::function<QString(int port)>;

    explicit SerialComm(DeviceLookup lookup, QObject *parent = nullptr);

    QString devicePathOf(int port) const override;
    bool portOpen() const override { return m_port.isOpen(); }
    bool open(QString *reason = nullptr) override;
    void close() override;
    bool setSettings(const QString &settings) override;
    bool output(const QByteArray &bytes) override;

private:
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    void onBytesWritten();
    void loseDevice();
    bool applySettings();

    DeviceLookup m_lookup;
    QSerialPort m_port;
    QTimer *m_writeTimeout;
};

// Parsed form of a line format text such as "38400,n,8,1".
struct LineFormat {
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    static bool parse(const QString &text, LineFormat &format);
};
