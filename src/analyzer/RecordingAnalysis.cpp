/*
 * Reads a recording into running tallies and keeps them current as passes are appended. A full
 * read runs as a background job and hands its result to onLoaded, which swaps in the analysis and
 * opens a reader of the follower's own. From then on catchUp feeds new passes from that reader
 * into the same analysis, or starts another full read. The pass count held by the analysis is the
 * link between the two: it says where reading resumes.
 */
#include "analyzer/RecordingAnalysis.h"

#include "recordings/EventLineAppender.h"
#include "recordings/SidecarFiles.h"

namespace {

// More new passes than this are read on the thread, as a whole recording is.
constexpr qint64 CatchUpInline = 4096;

}  // namespace

RecordingAnalysis::RecordingAnalysis()
    : m_waterfall(nullptr, WaterfallOptions{}),
      m_occupancy(nullptr, DefaultOccupancyThresholdDbm, OccupancyExport::Format::Csv)
{}

// Each tally must see every record once and in order, since m_passes is later taken as the number
// of records already counted.
bool RecordingAnalysis::add(const ScanRecord &record, const PassContext &pass)
{
    m_waterfall.add(record, pass);
    m_occupancy.add(record, pass);
    m_holdIndex.add(record);
    m_hourly.add(record, pass);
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
    // A failed read leaves its partial analysis in the result, but the error text makes onLoaded
    // pass it over.
    if (load.run.status == RunResult::Status::ReadFailed)
        load.error = load.run.error;
    const QString eventsPath = sidecarPaths(path).events;
    EventsReading events = readRecordingEvents(eventsPath);
    // An older recording has no events file, and needs none.
    if (events.file.kind != PlainFileStatus::Kind::Missing)
        load.eventsProblems = events.problems(eventsPath);
    // Moved out last, after problems() has been asked of the same object.
    load.notes = std::move(events.noteBook);
    return load;
}

RecordingFollower::RecordingFollower(QObject *parent) : QObject(parent) {}

void RecordingFollower::open(const QString &path)
{
    // The running job is stopped before the state it would report into is cleared. The signals
    // follow the reset, so listeners asking for analysis() find null instead of the former
    // recording's.
    m_load.stop();
    m_path = path;
    m_analysis.reset();
    m_reader.close();
    m_warnings.clear();
    m_error.clear();
    m_notes = {};
    if (!m_path.isEmpty())
        startLoad();
    emit analysisChanged();
    emit notesChanged();
}

void RecordingFollower::startLoad()
{
    // The path is captured by value because open() may change m_path while the job runs.
    m_load.start<RecordingLoad>(
        [path = m_path](const BackgroundJob::Run &run) {
            return loadRecordingAnalysis(path, RunControl{{}, run.cancel});
        },
        [this](const RecordingLoad &load) { onLoaded(load); });
}

void RecordingFollower::onLoaded(const RecordingLoad &load)
{
    m_error = load.error;
    m_warnings = load.run.warnings + load.eventsProblems;
    m_notes = load.notes;
    if (m_error.isEmpty()) {
        m_analysis = load.analysis;
        if (m_reader.open(m_path) != RecordingReader::OpenError::None)
            m_error = m_reader.errorString();
    }
    emit analysisChanged();
    emit notesChanged();
    // Picks up passes appended while the job was reading; without an open reader or an analysis it
    // returns at once.
    catchUp();
}

QString RecordingFollower::writeNote(const NoteEvent &note)
{
    if (m_path.isEmpty() || m_load.isRunning())
        return tr("The note was not written: the recording is being read.");
    // The file comes first: m_notes gains the note only after its line is written, so a failed
    // write leaves the notes in memory unchanged.
    const EventLineAppender::Outcome outcome =
        EventLineAppender(sidecarPaths(m_path).events).append(noteEventLine(note));
    if (!outcome.written)
        return tr("The note was not written: %1").arg(outcome.problemToReport);
    m_notes.add(note);
    emit notesChanged();
    return {};
}

void RecordingFollower::catchUp()
{
    // A read under way catches up itself once it is done.
    if (m_load.isRunning())
        return;
    if (!m_analysis || !m_reader.isOpen())
        return;
    const qint64 have = m_analysis->passes(), now = m_reader.recordCount();
    if (now == have)
        return;
    // Fewer records than counted means the tallies no longer match the file. A gap of exactly 4096
    // is still read here; 4097 starts a full read.
    if (now < have || now - have > CatchUpInline) {
        startLoad();
        return;
    }
    // With 100 passes counted and 103 in the file, reading resumes at pass 101 and adds three.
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
