#pragma once

#include "analyzer/MinHold.h"
#include "platform/BackgroundJob.h"
#include "recordings/EventsFile.h"
#include "recordings/HourlyOccupancy.h"
#include "recordings/Occupancy.h"
#include "recordings/RecordingReader.h"
#include "recordings/RecordingRun.h"
#include "recordings/Waterfall.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// What the analyzer keeps of a recording's passes, in memory that does not grow with its
// length: the waterfall rows (merged as the report tool merges them), the occupancy tallies
// behind the channel-group figures and their hours of the day, and the checkpoints of the min
// hold. Fed in file order,
// all at once or pass by pass as a scan adds them.
class RecordingAnalysis : public RecordSink {
public:
    RecordingAnalysis();
    bool add(const ScanRecord &record, const PassContext &pass) override;
    bool finish() override { return true; }
    QString errorString() const override { return {}; }

    qint64 passes() const { return m_passes; }
    const Waterfall &waterfall() const { return m_waterfall; }
    const OccupancyExport &occupancy() const { return m_occupancy; }
    const RecordingHoldIndex &holdIndex() const { return m_holdIndex; }
    const HourlyOccupancy &hourly() const { return m_hourly; }

private:
    Waterfall m_waterfall;
    OccupancyExport m_occupancy;
    RecordingHoldIndex m_holdIndex;
    HourlyOccupancy m_hourly;
    qint64 m_passes = 0;
};

// The result of reading a whole recording.
struct RecordingLoad {
    std::shared_ptr<RecordingAnalysis> analysis;
    RunResult run;
    QString error;  // why the file could not be read at all
    // The notes of its events file, and what was wrong with that file.
    NoteBook notes;
    QStringList eventsProblems;
};

// Reads a recording into a RecordingAnalysis on the calling thread.
RecordingLoad loadRecordingAnalysis(const QString &path, const RunControl &control = {});

// Keeps the analysis of the open recording: reads it whole on a thread of its own, so the
// window stays responsive for a million passes, then follows it as a scan appends passes.
// A recording that shrinks or is replaced is read again.
class RecordingFollower : public QObject {
    Q_OBJECT

public:
    explicit RecordingFollower(QObject *parent = nullptr);

    // Starts reading the recording; an empty path lets go of the current one.
    void open(const QString &path);
    // Adds the passes written since; reads the file again when it no longer holds them.
    void catchUp();

    const QString &path() const { return m_path; }
    bool isLoading() const { return m_load.isRunning(); }
    const RecordingAnalysis *analysis() const { return m_analysis.get(); }
    // The same, for holding on to while the follower may replace it.
    std::shared_ptr<const RecordingAnalysis> sharedAnalysis() const { return m_analysis; }
    // For reading passes of the recording, as the min hold's queries do; nullptr when none.
    RecordingReader *reader() { return m_reader.isOpen() ? &m_reader : nullptr; }
    // What the last reading of the whole file found wrong or skipped, for the user.
    const QStringList &warnings() const { return m_warnings; }
    const QString &error() const { return m_error; }
    // The recording's notes as its events file holds them, with those written here since.
    const NoteBook &notes() const { return m_notes; }
    // Adds the note's line to the recording's events file; what failed, or nothing once it is
    // there. Refused while the recording is read, which would miss it.
    QString writeNote(const NoteEvent &note);

signals:
    // The analysis was replaced or gained passes.
    void analysisChanged();
    // A note was written, or the notes were read again.
    void notesChanged();

private:
    void startLoad();
    void onLoaded(const RecordingLoad &load);

    QString m_path;
    std::shared_ptr<RecordingAnalysis> m_analysis;
    RecordingReader m_reader;
    QStringList m_warnings;
    QString m_error;
    NoteBook m_notes;
    // The whole recording read; stopped whenever another takes its place.
    BackgroundJob m_load;
};
