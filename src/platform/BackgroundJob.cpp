/*
 * Runs work on a thread and posts its progress and result back as queued calls. Each call carries
 * the generation it was launched under, and stop() raises that number, so calls still queued from
 * a replaced job are dropped on arrival.
 */
#include "BackgroundJob.h"

#include <QElapsedTimer>

BackgroundJob::BackgroundJob(QObject *parent, ProgressPace pace) : QObject(parent), m_pace(pace) {}

BackgroundJob::~BackgroundJob()
{
    stop();
}

void BackgroundJob::stop()
{
    ++m_generation;
    if (!m_thread)
        return;
    m_cancel.store(true);
    m_thread->wait();
    m_thread.reset();
}

void BackgroundJob::launch(Work work, const Progress &progress)
{
    stop();
    // Cleared only after stop() has joined the old thread, which could otherwise miss its cancel
    // request.
    m_cancel.store(false);
    const quint64 generation = m_generation;
    m_thread.reset(QThread::create([this, work = std::move(work), progress, generation] {
        Run run{&m_cancel, {}};
        QElapsedTimer clock;
        ProgressGate gate(m_pace);
        if (progress) {
            clock.start();
            run.progress = [&](qint64 done, qint64 total) {
                if (!gate.admits(clock.elapsed(), done, total))
                    return;
                QMetaObject::invokeMethod(
                    this,
                    [this, progress, generation, done, total] {
                        if (generation == m_generation)
                            progress(done, total);
                    },
                    Qt::QueuedConnection);
            };
        }
        std::function<void()> deliver = work(run);
        QMetaObject::invokeMethod(
            this, [this, generation, deliver = std::move(deliver)] { finish(generation, deliver); },
            Qt::QueuedConnection);
    }));
    m_thread->start();
}

void BackgroundJob::finish(quint64 generation, const std::function<void()> &deliver)
{
    if (generation != m_generation)
        return;
    // The result is posted from inside the thread's function, so the thread may still be ending.
    // It is joined and released before deliver(), which may therefore start another job.
    m_thread->wait();
    m_thread.reset();
    deliver();
}
