/*
 * Checks a running scan engine from outside, comparing what its signals announce with what is on
 * disk. Each completed pass is read back from the working file at once, and each ended scan is
 * checked again as a saved recording. Between those moments a timer samples the stack depth and
 * the size of the working file. Whatever does not match is added to violations, which the test
 * polls.
 */
#include "SoakObserver.h"

#include "engine/ScanEngine.h"
#include "recordings/RecordingReader.h"
#include "scans/RecordingFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Tests the shape alone, digits and separators from end to end with an optional number after an
// underscore; it does not check that the digits form a real date.
const QRegularExpression DatedName(QStringLiteral(R"(^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_\d+)?\.dat$)"));

}  // namespace

// The engine and the levels are held by reference and stackBase points into the caller's frame, so
// all three must outlive the observer. The working path is read once, here.
SoakObserver::SoakObserver(const ScanEngine &engine, const Soak::StepMagnitudes &levels,
                           const char *stackBase)
    : m_engine(engine), m_levels(levels), m_stackBase(stackBase),
      m_workingPath(engine.recording().workingPath())
{
    connect(&engine.scan(), &ScanStatus::activeChanged, this, &SoakObserver::onScanActive);
    connect(&engine, &ScanEngine::passCompleted, this, &SoakObserver::onPassWrapped);
    connect(&engine, &ScanEngine::readingTaken, this, [this] {
        ++m_readings;
        m_sinceReading.restart();
    });
    // Started before any reading has come, so a radio that never answers also shows up as a
    // growing msSinceReading().
    m_sinceReading.start();
    connect(&m_sampler, &QTimer::timeout, this, &SoakObserver::sample);
    m_sampler.start(SamplerMs);
}

void SoakObserver::sample()
{
    const volatile char here = 0;
    // The stack grows downwards, so the distance from the caller's variable to this one is the
    // depth in use: 0x7000 less 0x6c00 is 1024 bytes. This holds only on the thread that owns
    // stackBase.
    deepestStack = std::max<qint64>(deepestStack, m_stackBase - const_cast<const char *>(&here));
    const QFileInfo working(m_workingPath);
    // An empty working file passes, as zero is a multiple of the record size.
    if (working.exists() && working.size() % ScanRecord::Size != 0)
        violate(QStringLiteral("the working file holds %1 bytes, no whole number of records")
                    .arg(working.size()));
}

void SoakObserver::violate(const QString &what)
{
    if (violations.size() < 20)
        violations.append(QStringLiteral("scan %1: %2").arg(scansStarted).arg(what));
}

// The pass count is copied into the deferred check because the next scan may start first and reset
// passesInScan.
void SoakObserver::onScanActive(bool active)
{
    if (active) {
        ++scansStarted;
        passesInScan = 0;
        return;
    }
    // The scan is saved once the handler that ended it is done.
    QTimer::singleShot(0, this, [this, passes = passesInScan] { checkEndedScan(passes); });
}

// Runs once the scan controller has written the pass.
void SoakObserver::onPassWrapped()
{
    sample();
    // Counted before the comparison, so after the third pass the recording must hold exactly 3
    // records and the newest is number 3.
    ++passesInScan;
    ++passesCompleted;
    const ScanRecording &recording = m_engine.recording();
    if (!recording.isWorking() || recording.recordCount() != passesInScan) {
        violate(QStringLiteral("pass %1 is not on disk: the recording holds %2")
                    .arg(passesInScan)
                    .arg(recording.recordCount()));
        return;
    }
    // A fresh reader for each pass sees what reached the file, not what the engine believes it
    // wrote.
    RecordingReader reader;
    if (reader.open(m_workingPath) != RecordingReader::OpenError::None || reader.tailBytes() != 0) {
        violate(QStringLiteral("the working file after pass %1 is not whole").arg(passesInScan));
        return;
    }
    const std::optional<ScanRecord> record = reader.readRecord(passesInScan);
    if (!record) {
        violate(QStringLiteral("pass %1 cannot be read back").arg(passesInScan));
        return;
    }
    for (const QString &problem : Soak::checkRecord(*record, passesInScan, m_levels))
        violate(problem);
}

void SoakObserver::checkEndedScan(int passes)
{
    const ScanRecording &recording = m_engine.recording();
    // A scan that ended before its first pass has no recording to verify; it must only have left
    // no records behind.
    if (passes == 0) {
        if (recording.isWorking() && recording.recordCount() != 0)
            violate(QStringLiteral("a scan without a pass left records"));
        return;
    }
    if (recording.isWorking()) {
        violate(QStringLiteral("%1 passes were not saved when the scan ended").arg(passes));
        return;
    }
    const QFileInfo saved(recording.openPath());
    if (saved.absolutePath() != QFileInfo(m_engine.recording().dataDirectory()).absoluteFilePath()
        || !DatedName.match(saved.fileName()).hasMatch())
        violate(QStringLiteral("the scan was saved as \"%1\"").arg(saved.filePath()));
    // Looked up before the insert below, or each name would collide with itself.
    if (m_savedNames.contains(saved.fileName()))
        violate(QStringLiteral("the scan was saved over the earlier %1").arg(saved.fileName()));
    m_savedNames.insert(saved.fileName());
    if (QFileInfo::exists(m_workingPath))
        violate(QStringLiteral("the working file is still there after the save"));
    const Soak::RecordingCheck check = Soak::checkRecording(saved.filePath(), m_levels);
    for (const QString &problem : check.problems)
        violate(problem);
    // A file can be sound and still too short: with 5 passes completed and records 1 to 4 saved,
    // only this comparison notices.
    if (check.records != passes)
        violate(QStringLiteral("%1 passes completed, %2 saved in %3")
                    .arg(passes)
                    .arg(check.records)
                    .arg(saved.fileName()));
    passesVerified += check.records;
}
