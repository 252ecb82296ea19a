#include "SerialComm.h"

#include "PortHolder.h"
#include "PortProblem.h"
#include "platform/LoopLevelProbe.h"

#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

// The result is built in a local and copied out only at the end, so a rejected text leaves format
// untouched. Spaces around a field are accepted and parity may be in either case: "9600, N,8,1"
// passes, while "9600,n,8" fails for having three fields.
bool LineFormat::parse(const QString &text, LineFormat &format)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const int baud = parts[0].trimmed().toInt(&ok);
    if (!ok || baud <= 0)
        return false;

    LineFormat parsed;
    parsed.baudRate = baud;
    const QString parity = parts[1].trimmed().toLower();
    if (parity == QLatin1String("n"))
        parsed.parity = QSerialPort::NoParity;
    else if (parity == QLatin1String("e"))
        parsed.parity = QSerialPort::EvenParity;
    else if (parity == QLatin1String("o"))
        parsed.parity = QSerialPort::OddParity;
    else if (parity == QLatin1String("m"))
        parsed.parity = QSerialPort::MarkParity;
    else if (parity == QLatin1String("s"))
        parsed.parity = QSerialPort::SpaceParity;
    else
        return false;

    const QString data = parts[2].trimmed();
    if (data == QLatin1String("5"))
        parsed.dataBits = QSerialPort::Data5;
    else if (data == QLatin1String("6"))
        parsed.dataBits = QSerialPort::Data6;
    else if (data == QLatin1String("7"))
        parsed.dataBits = QSerialPort::Data7;
    else if (data == QLatin1String("8"))
        parsed.dataBits = QSerialPort::Data8;
    else
        return false;

    const QString stop = parts[3].trimmed();
    if (stop == QLatin1String("1"))
        parsed.stopBits = QSerialPort::OneStop;
    else if (stop == QLatin1String("1.5"))
        parsed.stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == QLatin1String("2"))
        parsed.stopBits = QSerialPort::TwoStop;
    else
        return false;

    format = parsed;
    return true;
}

SerialComm::SerialComm(DeviceLookup lookup, QObject *parent)
    : RadioTransport(parent), m_lookup(std::move(lookup)), m_writeTimeout(new QTimer(this))
{
    m_writeTimeout->setObjectName(QStringLiteral("writeTimeout"));
    m_writeTimeout->setSingleShot(true);
    // A device that is still taking the bytes is not given up a moment early.
    m_writeTimeout->setTimerType(Qt::PreciseTimer);
    m_writeTimeout->setInterval(WriteTimeoutMs);
    connect(m_writeTimeout, &QTimer::timeout, this, &SerialComm::loseDevice);
    connect(&m_port, &QSerialPort::readyRead, this, &SerialComm::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialComm::onError);
    connect(&m_port, &QSerialPort::bytesWritten, this, &SerialComm::onBytesWritten);
}

QString SerialComm::devicePathOf(int port) const
{
    return m_lookup ? m_lookup(port) : QString();
}

void SerialComm::close()
{
    m_writeTimeout->stop();
    if (m_port.isOpen()) {
        // flush gives the driver what it will take now; what still stays in the port's buffer is
        // dropped by close.
        m_port.flush();
        m_port.close();
    }
    m_port.clearError();
}

bool SerialComm::open(QString *reason)
{
    if (m_port.isOpen())
        return true;
    const QString device = devicePath();
    const bool opened = !device.isEmpty() && [&] {
        // By the device itself, not the link naming it: the lock that keeps
        // a second program off the radio is named after the path opened.
        m_port.setPortName(resolvedSerialDevice(device));
        return m_port.open(QIODevice::ReadWrite);
    }();
    if (opened && applySettings())
        return true;
    m_port.close();
    m_port.clearError();
    if (reason)
        *reason = portOpenProblem(device, deviceNamedIn());
    return false;
}

bool SerialComm::setSettings(const QString &settings)
{
    LineFormat format;
    if (!LineFormat::parse(settings, format))
        return false;
    const QString previous = m_settings;
    m_settings = settings;
    // applySettings reads m_settings, so the new text must be stored first. A refusal may come
    // after some of the setters have taken effect, which is why the old format is applied again in
    // full.
    if (m_port.isOpen() && !applySettings()) {
        m_settings = previous;
        applySettings();
        return false;
    }
    return true;
}

bool SerialComm::applySettings()
{
    LineFormat format;
    if (!LineFormat::parse(m_settings, format))
        return false;
    return m_port.setBaudRate(format.baudRate) && m_port.setParity(format.parity)
           && m_port.setDataBits(format.dataBits) && m_port.setStopBits(format.stopBits)
           && m_port.setFlowControl(QSerialPort::NoFlowControl);
}

bool SerialComm::output(const QByteArray &bytes)
{
    LoopLevelProbe::record();
    if (!m_port.isOpen())
        return false;
    // The driver takes a request whole at once nearly always; handing it
    // over here spares the port's write buffer, whose notifier wakes the
    // event loop twice for every reading. The port's descriptor does not
    // block, so what the driver leaves goes through the port as before.
    qsizetype taken = 0;
    // Writing directly is allowed only with an empty port buffer; otherwise these bytes would
    // overtake older ones still queued there.
    if (m_port.bytesToWrite() == 0) {
        const ssize_t written =
            ::write(m_port.handle(), bytes.constData(), static_cast<size_t>(bytes.size()));
        // EAGAIN and EINTR mean nothing was taken yet, so taken stays 0 and all the bytes go
        // through the port.
        if (written < 0 && errno != EAGAIN && errno != EINTR) {
            loseDevice();
            return false;
        }
        taken = std::max<ssize_t>(written, 0);
    }
    if (taken == bytes.size())
        return true;
    const QByteArray rest = bytes.sliced(taken);
    if (m_port.write(rest) != rest.size())
        return false;
    // Hand the bytes to the driver now, without waiting for the line: a
    // reply may be on its way before the event loop runs again.
    m_port.flush();
    // An error during the flush can reach loseDevice through onError and close the port before
    // this line.
    if (!m_port.isOpen())
        return false;
    // A timer already running is left alone, so later writes cannot push back the deadline of
    // bytes already waiting.
    if (m_port.bytesToWrite() > 0 && !m_writeTimeout->isActive())
        m_writeTimeout->start();
    return true;
}

void SerialComm::onBytesWritten()
{
    if (m_port.bytesToWrite() == 0)
        m_writeTimeout->stop();
}

void SerialComm::onReadyRead()
{
    const qint64 waiting = m_port.bytesAvailable();
    if (rThreshold() <= 0 || waiting < rThreshold())
        return;
    // Copied out of the port's buffer, which keeps its block of 32 kB. Taken
    // whole, by readAll() or a read of all there is, the block goes with the
    // few bytes of a reply and a new one is made for the next: dozens of
    // blocks a second, which in the long run scatter the heap.
    QByteArray bytes(waiting, Qt::Uninitialized);
    bytes.truncate(std::max<qint64>(m_port.read(bytes.data(), bytes.size()), 0));
    if (!bytes.isEmpty())
        emit dataReceived(bytes);
}

void SerialComm::onError(QSerialPort::SerialPortError error)
{
    // A vanished device shows up as a resource, read or write error
    // depending on the driver; a pseudo-terminal gives a read error.
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError
        && error != QSerialPort::WriteError)
        return;
    loseDevice();
}

void SerialComm::loseDevice()
{
    m_writeTimeout->stop();
    const bool wasOpen = m_port.isOpen();
    m_port.close();
    m_port.clearError();
    // Listeners find the port already closed. wasOpen keeps a further error after the same loss
    // from being reported again.
    if (wasOpen)
        emit deviceLost(portLostProblem(devicePath()));
}
