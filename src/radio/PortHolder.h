#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

// A process that holds a serial device, and its program's name where known.
struct PortHolder {
    qint64 processId = 0;
    QString program;

    // "spectrumscope-record, process 4711", or "process 4711".
    QString text() const;
};

// The device a serial port name stands for, every link resolved, so one
// device has one lock whichever link names it. A name without a directory
// is below /dev; a path that leads nowhere stays as it is, and its open
// then says why.
QString resolvedSerialDevice(const QString &portName);

// The lock file Qt's serial port keeps while it holds a device opened by
// this name: "LCK.." and the path below /dev/ with "/" turned into "_"
// ("LCK..pts_4" for /dev/pts/4), from the name as given, links unresolved.
QString serialLockFileName(const QString &portName);

// A lock file's holder: its first line the process id, its second the
// program's name (as Qt writes them; other programs may leave out the name).
std::optional<PortHolder> parseSerialLock(QByteArrayView contents);

// The running process whose lock file holds the device, by the name as
// given and by the device its links lead to.
std::optional<PortHolder> lockFileHolder(const QString &portName);

// A process other than this one that has the device open, among those this
// user may look at.
std::optional<PortHolder> openingProcess(const QString &portName);
