#pragma once

#include "alarms/AlarmEventFields.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The journal entry of an alarm event, as "FIELD=value": its line as MESSAGE at warning
// priority, the program as SYSLOG_IDENTIFIER, and the event's fields (alarmEventFields())
// but its time, which the journal keeps itself, so that
// `journalctl SPECTRUMSCOPE_EVENT=alarm-begin` finds it.
QList<QByteArray> alarmJournalFields(const AlarmEvent &event, const QString &recording,
                                     const QByteArray &identifier);

// Hands an entry to the journal; false when the journal did not take it.
bool sendJournalEntry(const QList<QByteArray> &fields);
