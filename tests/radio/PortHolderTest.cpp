/*
 * Runs two functions over tables of inputs and expected texts: serialLockFileName turns a device
 * path into a lock file's name, and parseSerialLock turns a lock file's bytes into an optional
 * holder. A test function runs once for each row its _data function adds and fetches the row's
 * values by column name. The inputs are plain strings and bytes, so no device has to exist.
 */
#include "radio/PortHolder.h"

#include <QTest>

// The names and contents of the lock files Qt 6's serial port keeps while
// it holds a device.
class PortHolderTest : public QObject {
    Q_OBJECT
private slots:
    void lockFileIsNamedAfterThePathBelowDev_data()
    {
        QTest::addColumn<QString>("portName");
        QTest::addColumn<QString>("lockName");
        // The leading "/dev/" goes and the slash left in "pts/4" becomes an underscore, giving
        // "pts_4" after the prefix.
        QTest::newRow("pseudo-terminal") << "/dev/pts/4"
                                         << "LCK..pts_4";
        QTest::newRow("USB adapter") << "/dev/ttyUSB0"
                                     << "LCK..ttyUSB0";
        QTest::newRow("bare name, below /dev") << "ttyUSB0"
                                               << "LCK..ttyUSB0";
        QTest::newRow("by-id link, unresolved")
            << "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"
            << "LCK..serial_by-id_usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
        QTest::newRow("outside /dev, its leading / kept") << "/tmp/radio"
                                                          << "LCK.._tmp_radio";
    }
    void lockFileIsNamedAfterThePathBelowDev()
    {
        QFETCH(QString, portName);
        QFETCH(QString, lockName);
        QCOMPARE(serialLockFileName(portName), lockName);
    }

    void holderIsTheFirstLineAndItsProgramTheSecond_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("holder");
        QTest::newRow("Qt's lock file")
            << QByteArray("4711\nspectrumscope-record\nradio-host\n3d1219c7c4c5404a\ndae92916\n")
            << "spectrumscope-record, process 4711";
        // Blanks before the number are skipped, and without a second line the text has the process
        // alone.
        QTest::newRow("a program that writes only its process, padded")
            << QByteArray("      4711\n") << "process 4711";
        QTest::newRow("no line ending") << QByteArray("4711") << "process 4711";
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("no number") << QByteArray("spectrumscope-record\n4711\n") << QString();
        QTest::newRow("no process") << QByteArray("0\nsomething\n") << QString();
        QTest::newRow("negative") << QByteArray("-1\nsomething\n") << QString();
        // This is 2^32 + 1: cut down to 32 bits it would pass for process 1.
        QTest::newRow("beyond any process id") << QByteArray("4294967297\nsomething\n") << QString();
    }
    void holderIsTheFirstLineAndItsProgramTheSecond()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, holder);
        const std::optional<PortHolder> parsed = parseSerialLock(contents);
        // Contents that yield no holder are compared as an empty text, which is what the rejected
        // rows expect.
        QCOMPARE(parsed ? parsed->text() : QString(), holder);
    }
};

QTEST_GUILESS_MAIN(PortHolderTest)
#include "PortHolderTest.moc"
