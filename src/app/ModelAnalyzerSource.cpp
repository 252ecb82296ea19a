/*
 * Answers the analyzer's questions by reading the model's objects at the moment of the call; only
 * the live levels are kept here, in m_live. onScanStarted() empties that copy and onStepTaken()
 * fills it step by step, so levels from the pass before stay until their step is read again.
 * traces() hands it out while playback shows pass 0 and otherwise builds its answer from the shown
 * record. The slots update m_live before they emit, so a receiver that asks back from its handler
 * gets the new values.
 */
#include "ModelAnalyzerSource.h"

#include "alarms/AlarmMonitor.h"
#include "display/ReadoutText.h"
#include "model/Options.h"
#include "model/PassAccumulator.h"
#include "scans/DataDirectoryLock.h"
#include "scans/Playback.h"
#include "scans/ScanRecording.h"

// The objects are held by reference and must outlive this source.
ModelAnalyzerSource::ModelAnalyzerSource(const Options &options, const PassAccumulator &readings,
                                         const Playback &playback, const ScanRecording &recording,
                                         const PlotColors &colors, AlarmMonitor &alarms, QObject *parent)
    : AnalyzerSource(parent), m_options(options), m_readings(readings), m_playback(playback),
      m_recording(recording), m_colors(colors), m_alarms(alarms)
{}

AnalyzerSource::Levels ModelAnalyzerSource::traces() const
{
    if (m_playback.shownPass() == 0)
        return m_live;
    // A pass whose record cannot be read shows no reading.
    Levels levels;
    if (const std::optional<ScanRecord> &record = m_playback.shownRecord()) {
        levels.last = record->LastLevels;
        levels.peak = record->PeakLevels;
        // Turned into tenths, the unit m_live.average holds, so a caller can treat both sources
        // alike.
        levels.average = tenthsOfLevels(record->AverageLevels);
    }
    return levels;
}

uint8_t ModelAnalyzerSource::lastLevel(int step) const
{
    // The live level even while playback shows another pass; a step out of range reads as 0
    // instead of indexing past the array.
    return isStepIndex(step) ? m_live.last[size_t(step)] : 0;
}

AnalyzerSource::Limits ModelAnalyzerSource::frequencyLimits() const
{
    return {m_options.freqLowTenths(), m_options.freqHighTenths()};
}

GroupFlags ModelAnalyzerSource::groupsSelected() const
{
    GroupFlags selected{};
    for (int band = 0; band < Options::LowBandCount; ++band)
        selected[size_t(band)] = m_options.lowBandSelected(band);
    // The groups follow the low bands in the same array: group 0 lands at index LowBandCount.
    for (int group = 0; group < Options::GroupCount; ++group)
        selected[size_t(Options::LowBandCount + group)] = m_options.groupSelected(group);
    return selected;
}

AnalyzerSource::LevelRange ModelAnalyzerSource::levelRange() const
{
    // Filled by position with the upper limit first, whereas frequencyLimits() puts the low end
    // first.
    return {m_options.upperLevelLimit(), m_options.lowerLevelLimit()};
}

AnalyzerColours ModelAnalyzerSource::colours() const
{
    return analyzerColours(m_colors);
}

QString ModelAnalyzerSource::recordingPath() const
{
    return m_recording.openPath();
}

bool ModelAnalyzerSource::recordingHeldElsewhere() const
{
    if (m_recording.isWorking() && m_recording.isOpenAs(m_recording.workingPath()))
        return false;
    // Whatever records into a file locks it as long as it does, in any directory; the data
    // directory's lock says it too where files cannot be locked.
    return DataDirectoryLock::lockHolderOf(m_recording.openPath()).has_value()
           || (m_recording.isOpenAs(m_recording.workingPath()) && m_recording.workingFileHeldElsewhere());
}

qint64 ModelAnalyzerSource::passCount() const
{
    return m_recording.recordCount();
}

qint64 ModelAnalyzerSource::shownPass() const
{
    return m_playback.shownPass();
}

std::optional<LimitMask> ModelAnalyzerSource::alarmMask() const
{
    return m_alarms.mask();
}

void ModelAnalyzerSource::setAlarmMask(const std::optional<LimitMask> &mask)
{
    // Set before the signal goes out, so a receiver calling alarmMask() finds the new mask.
    m_alarms.setMask(mask);
    emit alarmMaskSet(mask);
}

void ModelAnalyzerSource::onScanStarted()
{
    m_live = Levels{};
    emit recordingOpened(m_recording.openPath());
}

void ModelAnalyzerSource::onStepTaken(int step)
{
    if (!isStepIndex(step))
        return;
    const PassLevels &pass = m_readings.pass();
    const auto i = size_t(step);
    m_live.last[i] = pass.last[i];
    m_live.peak[i] = pass.peak[i];
    // To 0.1 dB as the main window's readout shows it, not the whole dB the record will keep.
    m_live.average[i] = isMeasured(pass.average[i])
                            ? int16_t(readoutAverageTenths(*m_readings.store().entry(step), true))
                            : int16_t{0};
    emit readingArrived(step);
}

void ModelAnalyzerSource::onPassCompleted(int32_t pass)
{
    emit passCompleted(pass);
}

void ModelAnalyzerSource::onRecordingChanged()
{
    // Unlike a scan's start, this leaves the live levels as they are.
    emit recordingOpened(m_recording.openPath());
}

void ModelAnalyzerSource::onShownPassChanged(int32_t pass)
{
    emit shownPassChanged(pass);
}

void ModelAnalyzerSource::onDisplayChanged()
{
    emit displayChanged();
}
