#pragma once

#include <QString>

#include <memory>

namespace radiosim {

// The master side of a pseudo-terminal whose slave is the radio's serial
// device. The slave stays open here as well, so the master keeps working while
// the program under test closes and reopens the device.
class PseudoTerminal {
public:
    // linkPath may be empty; otherwise a symbolic link there points at the
    // device until close().
    static std::unique_ptr<PseudoTerminal> open(const QString &linkPath, QString *error);

    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    int masterFd() const { return m_masterFd; }
    QString devicePath() const { return m_devicePath; }

    // Input speed of the device's current line format in bit/s, 0 when unknown.
    int lineSpeed() const;

    void close();

private:
    PseudoTerminal() = default;

    int m_masterFd = -1;
    int m_slaveFd = -1;
    QString m_devicePath;
    QString m_linkPath;
};

}  // namespace radiosim
