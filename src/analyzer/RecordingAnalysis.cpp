/*
 * Runs the passes of a recording through the analyses and keeps the result up to date as the
 * recording grows. A whole recording is read on a thread of its own, which hands its result back
 * through a queued call; a few new passes are read directly in catchUp. The generation number ties
 * a result to the load that is current, so a late one is dropped.
 */
#include "analyzer/RecordingAnalysis.h"

#include <QThread>

namespace {

// More new passes than this are read on the thread, as a whole recording is.
constexpr qint64 CatchUpInline = 4096;

}  // namespace

RecordingAnalysis::RecordingAnalysis()
    : m_waterfall(nullptr, WaterfallOptions{}),
      m_occupancy(nullptr, DefaultOccupancyThresholdDbm, OccupancyExport::Format::Csv)
{}

bool RecordingAnalysis::add(const ScanRecord &record, const PassContext &pass)
{
    m_waterfall.add(record, pass);
    m_occupancy.add(record, pass);
    m_holdIndex.add(record);
    ++m_passes;
    return true;
}

RecordingLoad loadRecordingAnalysis(const QString &path, const RunControl &control)
{
    RecordingLoad load;
    RecordingReader reader;
    if (reader.open(path) != RecordingReader::OpenError::None) {
        load.error = reader.errorString();
        return load;
    }
    load.analysis = std::make_shared<RecordingAnalysis>();
    load.run = runRecording(reader, {load.analysis.get()}, control);
    // The passes read before the failure stay in the analysis, but onLoaded does not take it over
    // while there is an error.
    if (load.run.status == RunResult::Status::ReadFailed)
        load.error = load.run.error;
    return load;
}

RecordingFollower::RecordingFollower(QObject *parent) : QObject(parent) {}

RecordingFollower::~RecordingFollower()
{
    // The thread uses this object's cancel flag, so it has to end first.
    stopLoad();
}

void RecordingFollower::open(const QString &path)
{
    stopLoad();
    m_path = path;
    m_analysis.reset();
    m_reader.close();
    m_warnings.clear();
    m_error.clear();
    if (!m_path.isEmpty())
        startLoad();
    emit analysisChanged();
}

void RecordingFollower::stopLoad()
{
    // Discards a result that is already queued, which waiting for the thread cannot take back.
    ++m_generation;
    m_catchUpPending = false;
    if (!m_thread)
        return;
    m_cancel.store(true);
    m_thread->wait();
    m_thread.reset();
}

void RecordingFollower::startLoad()
{
    stopLoad();
    m_cancel.store(false);
    const quint64 generation = m_generation;
    const QString path = m_path;
    m_thread.reset(QThread::create([this, path, generation] {
        qint64 lastPermille = -1;
        RunControl control;
        control.cancel = &m_cancel;
        control.progress = [this, &lastPermille](qint64 done, qint64 total) {
            // Progress is sent on when the permille changes, so a long recording does not flood
            // the event queue.
            const qint64 permille = total > 0 ? done * 1000 / total : 1000;
            if (permille == lastPermille)
                return;
            lastPermille = permille;
            QMetaObject::invokeMethod(
                this, [this, done, total] { emit progressChanged(done, total); }, Qt::QueuedConnection);
        };
        const RecordingLoad load = loadRecordingAnalysis(path, control);
        QMetaObject::invokeMethod(
            this, [this, load, generation] { onLoaded(load, generation); }, Qt::QueuedConnection);
    }));
    m_thread->start();
}

void RecordingFollower::onLoaded(const RecordingLoad &load, quint64 generation)
{
    if (generation != m_generation)
        return;
    // The generation matches, so the thread is still this load's; posting the result was its last
    // act and the wait is short.
    m_thread->wait();
    m_thread.reset();
    if (load.run.status == RunResult::Status::Cancelled)
        return;
    m_error = load.error;
    m_warnings = load.run.warnings;
    if (m_error.isEmpty()) {
        m_analysis = load.analysis;
        if (m_reader.open(m_path) != RecordingReader::OpenError::None)
            m_error = m_reader.errorString();
    }
    emit analysisChanged();
    m_catchUpPending = false;
    // Takes in passes recorded while the load was running.
    catchUp();
}

void RecordingFollower::catchUp()
{
    if (m_thread) {
        m_catchUpPending = true;
        return;
    }
    if (!m_analysis || !m_reader.isOpen())
        return;
    const qint64 have = m_analysis->passes(), now = m_reader.recordCount();
    if (now == have)
        return;
    // Fewer records than already analysed cannot be added to, so the recording is read anew.
    if (now < have || now - have > CatchUpInline) {
        startLoad();
        return;
    }
    // Passes count from 1: with 100 analysed, reading goes on at 101.
    m_reader.rewindTo(have + 1);
    ScanRecord record;
    while (m_reader.next(record)) {
        PassContext pass;
        pass.position = m_reader.position();
        pass.clock = parseWallClock(record.PassTime);
        m_analysis->add(record, pass);
    }
    emit analysisChanged();
}
