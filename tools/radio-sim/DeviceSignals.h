#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace radiosim {

// SIGUSR1 and SIGUSR2 as Qt signals on the event loop's thread, so a test can
// make the device vanish and come back at a moment of its choosing.
class DeviceSignals : public QObject {
    Q_OBJECT

public:
    DeviceSignals();
    ~DeviceSignals() override;

    bool isValid() const { return m_notifier != nullptr; }

signals:
    void vanishRequested();
    void reappearRequested();

private:
    void readSignal();

    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace radiosim
