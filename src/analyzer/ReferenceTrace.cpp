#include "analyzer/ReferenceTrace.h"

#include "recordings/LevelStatistics.h"
#include "recordings/RecordingReader.h"

#include <QThread>

ReferenceLoad loadReference(const QString &path, const RunControl &control)
{
    ReferenceLoad load;
    load.path = path;
    RecordingReader reader;
    if (reader.open(path) != RecordingReader::OpenError::None) {
        load.error = reader.errorString();
        return load;
    }
    // The statistics take 330 kB: off the stack of a loading thread.
    const auto statistics = std::make_unique<LevelStatistics>();
    const RunResult run = runRecording(reader, {statistics.get()}, control);
    if (run.status != RunResult::Status::Done) {
        load.error = run.status == RunResult::Status::Cancelled ? QStringLiteral("cancelled") : run.error;
        return load;
    }
    if (statistics->passes() == 0) {
        load.error = QStringLiteral("it holds no whole pass");
        return load;
    }
    ReferenceTrace reference;
    reference.path = path;
    reference.passes = statistics->passes();
    reference.percentile = statistics->percentileLevels(ReferenceTrace::Percentile);
    reference.strongest = statistics->strongestLevels();
    reference.warnings = run.warnings;
    load.reference = reference;
    return load;
}

ReferenceLoader::ReferenceLoader(QObject *parent) : QObject(parent) {}

ReferenceLoader::~ReferenceLoader()
{
    stop();
}

void ReferenceLoader::stop()
{
    ++m_generation;
    if (!m_thread)
        return;
    m_cancel.store(true);
    m_thread->wait();
    m_thread.reset();
}

void ReferenceLoader::load(const QString &path)
{
    stop();
    m_cancel.store(false);
    const quint64 generation = m_generation;
    m_thread.reset(QThread::create([this, path, generation] {
        RunControl control;
        control.cancel = &m_cancel;
        const ReferenceLoad load = loadReference(path, control);
        QMetaObject::invokeMethod(
            this,
            [this, load, generation] {
                if (generation != m_generation)
                    return;
                m_thread->wait();
                m_thread.reset();
                emit loaded(load);
            },
            Qt::QueuedConnection);
    }));
    m_thread->start();
}
