#pragma once

#include "alarms/AlarmEventFields.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The fields of an alarm event's journal entry besides its message and priority (the log's line
// at warning priority), as "FIELD=value": the program as SYSLOG_IDENTIFIER and the event's fields
// (alarmEventFields()) but its time, which the journal keeps itself, so that
// `journalctl SPECTRUMSCOPE_EVENT=alarm-begin` finds it.
QList<QByteArray> alarmJournalFields(const AlarmEvent &event, const QString &recording,
                                     const QByteArray &identifier);

// Hands an entry to the journal; false when the journal did not take it, or is not there.
bool sendJournalEntry(const QList<QByteArray> &fields);
