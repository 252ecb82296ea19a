#pragma once

#include "ProgressGate.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

// Runs one job at a time on a thread of its own and hands its result and its
// progress back on the thread that owns the helper. A job started while
// another runs replaces it: the other is told to stop and waited for, and
// nothing of it arrives any more.
class BackgroundJob : public QObject {
public:
    using Progress = std::function<void(qint64 done, qint64 total)>;
    // What a job is told: whether to stop, and where to say how far it has
    // come (empty when nobody listens).
    struct Run {
        const std::atomic<bool> *cancel = nullptr;
        Progress progress;
    };

    explicit BackgroundJob(QObject *parent = nullptr, ProgressPace pace = {});
    // Stops the job under way.
    ~BackgroundJob() override;

    // job(run) on the thread; done(result) here once it has returned;
    // progress here as the pace has it.
    template <typename Result>
    void start(std::function<Result(const Run &)> job, std::function<void(const Result &)> done,
               const Progress &progress = {})
    {
        launch(
            [job = std::move(job), done = std::move(done)](const Run &run) -> std::function<void()> {
                return [done, result = job(run)] { done(result); };
            },
            progress);
    }
    // The job under way is told to stop; what it returns still arrives.
    void cancel() { m_cancel.store(true); }
    // The job under way is told to stop and waited for; nothing of it arrives.
    void stop();
    bool isRunning() const { return m_thread != nullptr; }

private:
    using Work = std::function<std::function<void()>(const Run &)>;
    void launch(Work work, const Progress &progress);
    void finish(quint64 generation, const std::function<void()> &deliver);

    const ProgressPace m_pace;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_cancel{false};
    // Tells a job's late messages from the running one's.
    quint64 m_generation = 0;
};
