/*
 * Checks which device path a port number leads to, first by reading it from a profile written for
 * the test and then by opening it against a simulated radio. The profile file lives in a
 * QTemporaryDir of the test, which therefore has to outlast the use of the file. Long names run
 * through these tests because a path must never be cut short.
 */
#include "RadioSimProcess.h"

#include "radio/SerialComm.h"
#include "radio/SerialDevices.h"
#include "settings/Profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Port 1 of a profile that names the device.
Profile profileNaming(const QTemporaryDir &dir, const QString &device)
{
    const QString path = dir.filePath(QStringLiteral("ArdenoRevoRe.ini"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("[SerialDevices]\nCom1=" + QFile::encodeName(device) + "\n");
    return Profile(path);
}

}  // namespace

class SerialDevicesTest : public QObject {
    Q_OBJECT

private slots:
    void configuredDeviceIsTakenWhole_data()
    {
        QTest::addColumn<QString>("device");
        QTest::newRow("short") << "/dev/ttyUSB3";
        QTest::newRow("116-character by-id name")
            << "/dev/serial/by-id/usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_Controller_"
               "0123456789abcdef0123456789abcdef-if00-port0";
        // 5 characters of /dev/ and 295 of filling make the 300.
        QTest::newRow("300 characters") << QStringLiteral("/dev/") + QString(295, QLatin1Char('d'));
    }

    void configuredDeviceIsTakenWhole()
    {
        QFETCH(QString, device);
        QTemporaryDir dir;
        QCOMPARE(serialDevicePath(profileNaming(dir, device), 1), device);
    }

    void unconfiguredPortIsTheUsbAdapter()
    {
        QTemporaryDir dir;
        const Profile profile = profileNaming(dir, QStringLiteral("/dev/ttyACM0"));
        // Only Com1 is in the profile, so port 2 falls back to the USB adapter numbered one lower.
        QCOMPARE(serialDevicePath(profile, 2), QStringLiteral("/dev/ttyUSB1"));
    }

    void deviceBehindALongPathOpens()
    {
        QTemporaryDir dir;
        const QString prefix = dir.path() + QStringLiteral("/usb-Silicon_Labs_CP2102N_");
        const QString suffix = QStringLiteral("-if00-port0");
        // The filling evens out the length of the temporary directory's path: with 20 characters
        // there, the prefix has 46 and the suffix 11, which leaves 59.
        const qsizetype fill = 116 - prefix.size() - suffix.size();
        QVERIFY2(fill > 0, "temporary directory path too long");
        const QString link = prefix + QString(fill, QLatin1Char('f')) + suffix;
        QCOMPARE(link.size(), 116);

        RadioSimProcess radio;
        QVERIFY(radio.start({QStringLiteral("--link"), link}));
        const Profile profile = profileNaming(dir, link);
        // The lambda holds profile by reference, so profile is declared before comm and destroyed
        // after it.
        SerialComm comm([&profile](int port) { return serialDevicePath(profile, port); });
        comm.setCommPort(1);
        QVERIFY(comm.open());
        QCOMPARE(comm.devicePath(), link);
        comm.close();
    }
};

QTEST_GUILESS_MAIN(SerialDevicesTest)
#include "SerialDevicesTest.moc"
