#pragma once

#include <QtGlobal>
#include <optional>

// How a background job's progress is paced: nothing while it has run less
// than quietMs (a short job just ends), then at most one report every
// everyMs, and its end.
struct ProgressPace {
    int quietMs = 500;
    int everyMs = 100;
};

// Which of a job's progress reports are worth sending.
class ProgressGate {
public:
    explicit ProgressGate(ProgressPace pace) : m_pace(pace) {}

    // A report of done out of total, elapsedMs into the job.
    bool admits(qint64 elapsedMs, qint64 done, qint64 total);

private:
    ProgressPace m_pace;
    std::optional<qint64> m_lastSentMs;
    std::optional<qint64> m_lastDone;
};
