#pragma once

#include <QString>

class QObject;
class QTimer;

// Every timer interval of the program goes through here, so a test can run
// minutes of retries in moments by shrinking the scale. No timer made here
// fires before its time is up.
class ProgramTime {
public:
    explicit ProgramTime(double scale = 1.0);

    double scale() const { return m_scale; }
    int scaled(int milliseconds) const;

    QTimer *createTimer(QObject *parent, const QString &name, int intervalMs) const;

private:
    double m_scale;
};
