#pragma once

#include "SoakChecks.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class ScanEngine;

// Watches a program scan: every pass on disk as it completes, every ended
// scan saved whole under a name of its own, the working file whole at every
// moment, and how deep the calls go.
class SoakObserver : public QObject {
public:
    static constexpr int SamplerMs = 20;

    // The engine of the window or of the recorder.
    SoakObserver(const ScanEngine &engine, const Soak::StepMagnitudes &levels, const char *stackBase);

    QStringList violations;
    int scansStarted = 0;
    int passesInScan = 0;
    qint64 passesCompleted = 0;
    qint64 passesVerified = 0;
    qint64 deepestStack = 0;
    qint64 readings() const { return m_readings; }
    qint64 msSinceReading() const { return m_sinceReading.elapsed(); }
    const QSet<QString> &savedNames() const { return m_savedNames; }

    void sample();

private:
    void violate(const QString &what);
    void onScanActive(bool active);
    void onPassWrapped();
    void checkEndedScan(int passes);

    const ScanEngine &m_engine;
    const Soak::StepMagnitudes &m_levels;
    const char *m_stackBase;
    QString m_workingPath;
    QTimer m_sampler;
    QSet<QString> m_savedNames;
    qint64 m_readings = 0;
    QElapsedTimer m_sinceReading;
};
