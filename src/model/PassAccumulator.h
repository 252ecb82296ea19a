#pragma once

#include "PassLevels.h"
#include "SpectrumStore.h"

#include <QObject>
#include <cstdint>
#include <optional>

// The readings as the program keeps them: per step the last, peak, sum and
// count of the spectrum store, and the levels of the running pass, one byte
// per step, which the recording writes when the pass ends. Nothing else
// writes either; the plot, the readout and the recording read them.
class PassAccumulator : public QObject {
    Q_OBJECT
public:
    static constexpr int HighestUsableMagnitude = 199;
    // The strongest level a record can hold: a reading the attenuation
    // takes to 0 dB or beyond is kept as this, not lost.
    static constexpr int StrongestMagnitude = 1;

    explicit PassAccumulator(QObject *parent = nullptr) : QObject(parent) {}

    const SpectrumStore &store() const { return m_store; }
    const PassLevels &pass() const { return m_pass; }
    // Passes since the averages were reset; 0 until the first scan.
    int32_t averagePassCount() const { return m_averagePassCount; }
    bool peakResetPending() const { return m_peakResetPending; }
    bool averageResetPending() const { return m_averageResetPending; }

    // A live reading in dBm as the radio gave it, less the attenuation: the
    // magnitude kept, or nothing for a level that is no level (0, or weaker
    // than 199 dB below 0 dBm), whose step is marked as not measured.
    std::optional<int> takeReading(int step, int levelDbm, int attenuation);
    // A step the pass leaves without a reading: its marker in all three
    // levels of the pass.
    void markNotMeasured(int step, uint8_t marker);
    // The levels of the pass that just ended; the next pass starts empty.
    PassLevels takePass();

    // Resets asked for during a pass are carried out between two passes.
    void requestPeakReset();
    void requestAverageReset();
    void completePass(int lowerLevelLimitDbm);
    // A scan starts: peaks from the lower limit, no averages yet.
    void resetForScan(int lowerLevelLimitDbm);

    // Every step back to nothing, as a new frequency axis or an opened
    // recording has it.
    void clear();
    // A recorded pass shown while no scan runs is what the store holds: its
    // average counts as the sum, with no readings counted.
    void showRecordedStep(int step, uint8_t last, uint8_t peak, uint8_t average);

signals:
    void peakResetPendingChanged(bool pending);
    void averageResetPendingChanged(bool pending);

private:
    void resetPeaks(int lowerLevelLimitDbm);
    void resetAverages();

    SpectrumStore m_store;
    PassLevels m_pass;
    int32_t m_averagePassCount = 0;
    bool m_peakResetPending = false;
    bool m_averageResetPending = false;
};
