#pragma once

#include "alarms/AlarmWatcher.h"
#include "recordings/EventsFile.h"
#include "recordings/RecordingRun.h"
#include "recordings/ReportText.h"

#include <QString>
#include <QStringList>

// A recording's events as CSV, one row an event. Alarm events fill every column they have;
// events of other kinds give their kind, their time and the rest of their keys as JSON in
// `details`.
constexpr const char *EventsCsvHeader =
    "kind,time,utc_offset,group,mhz,dbm,mask_dbm,first_pass,last_pass,duration_s,details\r\n";
QByteArray alarmEventCsvRow(const AlarmEvent &event);

// The alarm events a mask raises over a recording afterwards, each pass of it through the same
// rule as the scan's, as CSV. Pass times are read as local times of this machine.
class AlarmEventsExport : public RecordSink {
public:
    AlarmEventsExport(QIODevice *device, LimitMask mask);
    bool add(const ScanRecord &record, const PassContext &pass) override;
    bool finish() override;
    QString errorString() const override { return m_output.errorString(); }

private:
    TextOutput m_output;
    AlarmWatcher m_watcher;
};

// The events file of a recording as CSV, read by readEventsFile(). A missing file gives the
// header alone and a warning; a damaged line is said and skipped; an events file that is a link
// or no regular file, or cannot be read, is an error.
struct EventsFileResult {
    bool read = false;     // false: see error
    bool written = false;  // false: see error
    QString error;
    QStringList warnings;
};
EventsFileResult copyEventsFile(const QString &eventsPath, QIODevice *device);
