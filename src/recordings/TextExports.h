#pragma once

#include "recordings/RecordingRun.h"
#include "recordings/ReportText.h"

#include <array>

// One CSV row per pass and step: pass, time, MHz, state, the three levels in dBm (empty unless
// measured) and the attenuation.
class CsvExport : public RecordSink {
public:
    static constexpr const char *Header = "pass,time,mhz,state,last_dbm,peak_dbm,average_dbm,attenuation\r\n";

    explicit CsvExport(QIODevice *device);
    bool add(const ScanRecord &record, const PassContext &pass) override;
    bool finish() override;
    QString errorString() const override { return m_output.errorString(); }

private:
    TextOutput m_output;
    std::array<QByteArray, ScanRecord::StepCount> m_mhzCells;
};

// The layout heat-map scripts read: per pass and per run of contiguous measured steps,
// "date, time, low Hz, high Hz, step Hz, samples, dBm...". Passes whose time is no date are
// left out.
class RtlPowerExport : public RecordSink {
public:
    explicit RtlPowerExport(QIODevice *device);
    bool add(const ScanRecord &record, const PassContext &pass) override;
    bool finish() override;
    QString errorString() const override { return m_output.errorString(); }
    QStringList warnings() const override;

private:
    TextOutput m_output;
    qint64 m_skipped = 0;
};

// The state's word in the CSV: "measured", "group-off", "outside-limits", "invalid".
QByteArray stepStateWord(StepState state);
