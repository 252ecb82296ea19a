#pragma once

#include <QObject>

// The scan as the rest of the program sees it. Only the scan controller
// writes it.
class ScanStatus : public QObject {
    Q_OBJECT
public:
    explicit ScanStatus(QObject *parent = nullptr) : QObject(parent) {}

    // From the scan's start until its last pass has ended or it was aborted.
    bool active() const { return m_active; }
    void setActive(bool on)
    {
        if (on == m_active)
            return;
        m_active = on;
        emit activeChanged(on);
    }

signals:
    void activeChanged(bool on);

private:
    bool m_active = false;
};
