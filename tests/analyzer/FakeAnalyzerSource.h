#pragma once

#include "analyzer/AnalyzerSource.h"

// The analyzer's data source as a test sets it: what the program's model will give once it is
// wired, with the signals emitted by hand.
class FakeAnalyzerSource : public AnalyzerSource {
    Q_OBJECT

public:
    Levels levels;
    Limits limits;
    GroupFlags selected{true, true, true, true, true, true, true, true, true, true, true, true};
    LevelRange range;
    AnalyzerColours palette{Qt::white, Qt::black, Qt::red, Qt::blue, Qt::black};
    QString path;
    qint64 passes = 0, shown = 0;
    bool heldElsewhere = false;

    explicit FakeAnalyzerSource(QObject *parent = nullptr) : AnalyzerSource(parent)
    {
        for (StepLevels *trace : {&levels.last, &levels.peak})
            trace->fill(OutsideLimitsMarker);
    }

    Levels traces() const override { return levels; }
    Limits frequencyLimits() const override { return limits; }
    GroupFlags groupsSelected() const override { return selected; }
    LevelRange levelRange() const override { return range; }
    AnalyzerColours colours() const override { return palette; }
    QString recordingPath() const override { return path; }
    qint64 passCount() const override { return passes; }
    qint64 shownPass() const override { return shown; }
    bool recordingHeldElsewhere() const override { return heldElsewhere; }

    // A reading at a step, as the reading cycle makes it: last, peak and average at once (the
    // average the reading itself).
    void read(int step, uint8_t last)
    {
        levels.last[size_t(step)] = last;
        uint8_t &peak = levels.peak[size_t(step)];
        if (stepState(peak) != StepState::Measured || last < peak)
            peak = last;
        levels.average[size_t(step)] = tenthsOfLevel(last);
        emit readingArrived(step);
    }
    void show(qint64 pass)
    {
        shown = pass;
        emit shownPassChanged(pass);
    }
    void open(const QString &recording, qint64 count)
    {
        path = recording;
        passes = count;
        emit recordingOpened(recording);
    }
};
