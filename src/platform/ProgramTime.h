#pragma once

#include <QString>

class QObject;
class QTimer;

// Every wait and timer interval of the program goes through here, so a test
// can run minutes of retries in moments by shrinking the scale.
class ProgramTime {
public:
    explicit ProgramTime(double scale = 1.0);

    double scale() const { return m_scale; }
    int scaled(int milliseconds) const;

    // Processes events until at least the given time has passed, sleeping in
    // the event loop in between.
    void waitMs(int milliseconds);

    // After this, waits return at once so handlers caught in one unwind fast.
    void abandonWaits() { m_abandoned = true; }

    int deepestWait() const { return m_deepest; }

    QTimer *createTimer(QObject *parent, const QString &name, int intervalMs) const;

private:
    double m_scale;
    bool m_abandoned = false;
    int m_depth = 0;
    int m_deepest = 0;
};
