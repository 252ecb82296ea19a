/*
 * Puts recorded passes back on the plot and keeps the replay bar, the captions and the ">>" button
 * in step with what is on show. Moves of the bar, jumps and opened recordings meet in
 * onReplayPositionChanged(), which either returns to the live readings or hands the bar's value to
 * replayScanAt(). That reads the record and sends it out step by step through signals.
 * m_replayRecord and m_shownPass keep the outcome, and are empty and 0 while the readings are
 * live. An active scan keeps replay from writing the readings store and the attenuation.
 */
#include "Playback.h"

#include "ElapsedTime.h"
#include "ReplayBar.h"
#include "ScanRecording.h"
#include "model/Bands.h"
#include "model/Options.h"
#include "model/PassAccumulator.h"
#include "model/PlotGeometry.h"
#include "model/ScanStatus.h"
#include "model/StatusCaptions.h"
#include "platform/Formats.h"

#include <QPushButton>
#include <algorithm>
#include <climits>
#include <vector>

namespace {

// The steps (1-based positions) a replay draws for the span on show: from
// the lower limit's first step to 927.6 MHz, then "Hi 1" and "Hi 2" when
// the upper limit reaches them.
std::vector<int> replayedPositions(int lowBandSteps, int highTenths)
{
    // The indexes given to add() count from 0 and include both ends; what is stored is one higher,
    // so index 4 becomes position 5. replayScanAt() takes the one off again.
    std::vector<int> positions;
    const auto add = [&](int firstStep, int lastStep) {
        for (int step = firstStep; step <= lastStep; ++step)
            positions.push_back(step + 1);
    };
    // The groups are listed only when zero, one or two whole groups of steps lie before
    // Band::GroupsStartIndex. With 0 the span starts at that index, with 2 * Band::StepsPerGroup
    // two groups earlier.
    if (lowBandSteps == 0 || lowBandSteps == Band::StepsPerGroup || lowBandSteps == 2 * Band::StepsPerGroup)
        add(Band::GroupsStartIndex - lowBandSteps, channelIndexOf(Band::HighestGroupTenths));
    if (highTenths > Band::HighestGroupTenths)
        add(channelIndexOf(Band::HighestGroupTenths) + 1, channelIndexOf(Band::HighestHi1Tenths));
    if (highTenths > Band::HighestHi1Tenths)
        add(channelIndexOf(Band::HighestHi1Tenths) + 1, Band::StepCount - 1);
    return positions;
}

}  // namespace

Playback::Playback(const ScanRecording &recording, ReplayBar &replayBar, const ScanStatus &scan,
                   Options &options, PassAccumulator &readings, const PlotGeometry &geometry,
                   StatusCaptions &captions, QPushButton *goToEndButton, QObject *parent)
    : QObject(parent), m_recording(recording), m_replayBar(replayBar), m_scan(scan), m_options(options),
      m_readings(readings), m_geometry(geometry), m_captions(captions), m_goToEnd(goToEndButton)
{
    connect(&m_replayBar, &ReplayBar::movedByUser, this, &Playback::onReplayPositionChanged);
    connect(m_goToEnd, &QPushButton::clicked, this, &Playback::goToEnd);
}

// The pass number and the cleared plot are announced before the record is tested. A pass that
// cannot be read therefore leaves an empty plot, with m_shownPass set and m_replayRecord empty.
void Playback::replayScanAt(int32_t number)
{
    const bool scanning = m_scan.active();
    // Without a scan the store is emptied here and refilled by showRecordedStep() below, so steps
    // this pass does not draw keep nothing of the one before. During a scan it holds the live
    // readings and must stay untouched.
    if (!scanning)
        m_readings.clear();
    m_replayRecord = m_recording.readRecord(number);
    m_shownPass = number;
    emit shownPassChanged(number);
    m_captions.setText(StatusCaptions::PassCount,
                       QStringLiteral("Count: %1 (%2)").arg(number).arg(m_replayBar.maximum()));
    emit plotCleared();
    // A record that cannot be read draws nothing.
    if (!m_replayRecord)
        return;
    const ScanRecord &record = *m_replayRecord;
    // During a scan the attenuation is the live readings'; looking back
    // must not change it.
    if (!scanning)
        m_options.setAttenuation(record.Attenuation);
    m_captions.setText(StatusCaptions::ShownPassTime, QString::fromLatin1(record.PassTime).trimmed());
    showElapsedUpTo(record);

    for (const int p : replayedPositions(m_geometry.LowBandSteps, m_options.freqHighTenths())) {
        const auto index = static_cast<size_t>(p - 1);
        const uint8_t last = record.LastLevels[index];
        const uint8_t peak = record.PeakLevels[index];
        const uint8_t average = record.AverageLevels[index];
        emit replayedStep(p - 1, last, peak, average);
        if (!scanning)
            m_readings.showRecordedStep(p - 1, last, peak, average);
    }
}

// From the first pass's start to the shown pass's, as the wall clock read
// them; left as it is when either is no time.
void Playback::showElapsedUpTo(const ScanRecord &record)
{
    // A running scan knows its own start; m_firstPassStart is set only when a recording is opened
    // and may belong to an earlier one.
    const std::optional<QDateTime> start =
        m_scan.active() ? std::optional(m_scan.startedAt()) : m_firstPassStart;
    const std::optional<QDateTime> shown = parsePassTime(record.PassTime);
    if (!start || !start->isValid() || !shown)
        return;
    m_captions.setText(StatusCaptions::Elapsed,
                       QStringLiteral("Elapsed: ")
                           + formatElapsed(static_cast<double>(wallClockSeconds(*start, *shown))));
}

void Playback::onReplayPositionChanged()
{
    // During a scan the newest position stands for the live readings, so no record is read for it.
    // Without a scan the newest pass is replayed like the others.
    if (m_scan.active() && m_replayBar.atNewest()) {
        showLive();
        m_goToEnd->setEnabled(false);
        m_captions.setTone(StatusCaptions::ShownPassTime, StatusCaptions::Tone::Live);
        return;
    }
    if (!m_replayBar.atNewest())
        m_goToEnd->setEnabled(true);
    m_captions.setTone(StatusCaptions::ShownPassTime, StatusCaptions::Tone::Recorded);
    if (m_replayBar.value() >= 1)
        replayScanAt(m_replayBar.value());
}

void Playback::showPass(int32_t number)
{
    m_replayBar.setValue(number);
    onReplayPositionChanged();
}

void Playback::goToEnd()
{
    if (m_replayBar.maximum() < 2)
        return;
    m_replayBar.setValue(m_replayBar.maximum());
    m_goToEnd->setEnabled(false);
    m_captions.setTone(StatusCaptions::ShownPassTime, StatusCaptions::Tone::Live);
    onReplayPositionChanged();
}

void Playback::showOpenedRecording(bool goToEnd)
{
    const qint64 records = m_recording.recordCount();
    if (records < 1)
        return;
    // The pass on show belonged to the recording open before.
    m_replayRecord.reset();
    m_readings.clear();
    const std::optional<ScanRecord> first = m_recording.readRecord(1);
    m_firstPassStart = first ? parsePassTime(first->PassTime) : std::nullopt;
    m_captions.setText(StatusCaptions::Status,
                       QStringLiteral("Started: ")
                           + (first ? QString::fromLatin1(first->PassTime) : QString()));
    m_captions.setText(StatusCaptions::PassCount, QStringLiteral("Count: 1"));
    m_captions.setText(StatusCaptions::Elapsed, QStringLiteral("Elapsed: 0s"));
    for (StatusCaptions::Line line : {StatusCaptions::Status, StatusCaptions::PassCount,
                                      StatusCaptions::Elapsed, StatusCaptions::ShownPassTime})
        m_captions.setTone(line, StatusCaptions::Tone::Recorded);
    m_replayBar.setMaximum(static_cast<int32_t>(std::min<qint64>(records, INT32_MAX)));
    if (goToEnd) {
        m_replayBar.setValue(m_replayBar.maximum());
    } else {
        // The axis is rebuilt before pass 1 is drawn, as its steps must land on the new one.
        // m_replayRecord is empty by now, so a redrawShownPass() set off by the rebuild draws
        // nothing of the previous recording.
        emit axisRebuildRequested();
        m_replayBar.setValue(1);
    }
    onReplayPositionChanged();
}

void Playback::onUpperLimitApplied()
{
    if (!m_scan.active() && m_replayBar.maximum() >= 2)
        onReplayPositionChanged();
}

void Playback::onScanStarted()
{
    leaveReplay();
    m_replayBar.setMaximum(1);
    m_replayBar.setValue(1);
}

void Playback::leaveReplay()
{
    showLive();
    m_goToEnd->setEnabled(false);
}

void Playback::showLive()
{
    // Record and number are both gone before the signal, so a slot that asks shownPass() or
    // shownRecord() finds the live state. With m_shownPass at 0 already, no signal is sent.
    m_replayRecord.reset();
    if (m_shownPass == 0)
        return;
    m_shownPass = 0;
    emit shownPassChanged(0);
}

void Playback::redrawShownPass()
{
    if (m_replayRecord)
        replayScanAt(m_replayBar.value());
}

std::optional<SpectrumEntry> Playback::shownEntry(int step) const
{
    if (!isStepIndex(step))
        return std::nullopt;
    // Outside a scan replayScanAt() has put the pass into the store, so only a scan needs the
    // record here.
    if (m_scan.active() && m_replayRecord && !m_replayBar.atNewest()) {
        const auto index = static_cast<size_t>(step);
        return recordedEntry(m_replayRecord->LastLevels[index], m_replayRecord->PeakLevels[index],
                             m_replayRecord->AverageLevels[index]);
    }
    return *m_readings.store().entry(step);
}

void Playback::onPassCompleted(int32_t pass, int32_t records)
{
    // Read before setMaximum(): once the bar is longer, its old end is no longer the newest. With
    // 5 passes and the bar at 5, a sixth takes it to 6; with the bar at 3 it stays there and the
    // caption reads "Count: 3 (6)".
    const bool followingLive = m_replayBar.atNewest();
    // The bar counts only the passes on disk, from the second on.
    if (pass > 1) {
        m_replayBar.setMaximum(std::max(records, 1));
        if (followingLive) {
            m_replayBar.setValue(m_replayBar.maximum());
            m_captions.setText(StatusCaptions::PassCount, QStringLiteral("Count: %1").arg(pass));
        } else {
            m_captions.setText(
                StatusCaptions::PassCount,
                QStringLiteral("Count: %1 (%2)").arg(m_replayBar.value()).arg(m_replayBar.maximum()));
        }
    }
    // An older pass on show keeps its own time.
    if (followingLive && m_scan.active())
        m_captions.setText(StatusCaptions::ShownPassTime, formatCaptionTime(m_scan.passStartedAt()));
}

void Playback::onRecordingGrew(int32_t records)
{
    // While this program scans, onPassCompleted() looks after the bar. A count no higher than the
    // bar's brings nothing new.
    if (m_scan.active() || records <= m_replayBar.maximum())
        return;
    const bool followingNewest = m_replayBar.atNewest();
    m_replayBar.setMaximum(records);
    if (followingNewest) {
        m_replayBar.setValue(records);
        onReplayPositionChanged();
        return;
    }
    m_goToEnd->setEnabled(true);
    m_captions.setText(StatusCaptions::PassCount,
                       QStringLiteral("Count: %1 (%2)").arg(m_replayBar.value()).arg(m_replayBar.maximum()));
}
