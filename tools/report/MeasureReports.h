#pragma once

#include "analyzer/Measurements.h"
#include "analyzer/MinHold.h"
#include "analyzer/PeakTable.h"
#include "recordings/RecordingRun.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <optional>

// The analyzer's measurements of one pass of a recording, for the report tool's peaks and power,
// made by the analyzer's own code so a script gets the window's figures.

// The pass to measure: the one asked for, else the last. Nullopt, with the reason, when the
// recording holds no such pass; `noPass` tells whether it holds none at all.
std::optional<qint64> passToMeasure(std::optional<qint64> asked, qint64 records, QString *error,
                                    bool *noPass);

// A report of one pass: keeps the pass's record as the recording is read, then writes its text.
class PassReport : public RecordSink {
public:
    bool add(const ScanRecord &record, const PassContext &pass) override;
    bool finish() override;
    QString errorString() const override { return m_errorString; }

protected:
    PassReport(QIODevice *device, qint64 pass, LevelField field);
    // Each pass up to the measured one, in file order.
    virtual void passBefore(const ScanRecord &) {}
    virtual QByteArray text() const = 0;

    qint64 pass() const { return m_pass; }
    LevelField field() const { return m_field; }
    const ScanRecord &record() const { return *m_record; }
    const PassContext &context() const { return m_context; }
    const StepLevels &levels() const { return fieldLevels(*m_record, m_field); }

private:
    QIODevice *m_device;
    qint64 m_pass;
    LevelField m_field;
    std::optional<ScanRecord> m_record;
    PassContext m_context;
    QString m_errorString;
};

// "mhz,dbm,group,time": the peak table of the pass's trace, as the analyzer's "Copy" gives it.
// The time of a peak of the last trace is the pass's; of the peak trace, the latest pass up to
// this one whose last level reached it, as the analyzer finds it; of the average, none.
class PeakReport : public PassReport {
public:
    PeakReport(QIODevice *device, RecordingReader &reader, qint64 pass, LevelField field,
               PeakCriteria criteria);

private:
    void passBefore(const ScanRecord &record) override;
    QByteArray text() const override;

    RecordingReader &m_reader;
    PeakCriteria m_criteria;
    RecordingHoldIndex m_holdIndex;
};

// "channel,low_mhz,high_mhz,pass,time,trace,steps,power_dbm,floor_dbm": the channel power of a
// group or a span of the pass's trace, the steps summed and their noise floor.
class PowerReport : public PassReport {
public:
    static constexpr const char *CsvHeader =
        "channel,low_mhz,high_mhz,pass,time,trace,steps,power_dbm,floor_dbm\r\n";

    // An empty `group` names the steps a span.
    PowerReport(QIODevice *device, qint64 pass, LevelField field, StepRange steps, const QString &group);

private:
    QByteArray text() const override;

    StepRange m_steps;
    QString m_group;
};
