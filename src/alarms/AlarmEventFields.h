#pragma once

#include "recordings/RecordingEvents.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// The event as named fields, for a hook's environment and the journal: SPECTRUMSCOPE_EVENT,
// _GROUP, _MHZ, _DBM, _MASK_DBM, _TIME (empty when unknown) and _RECORDING.
using EventFields = QList<std::pair<QByteArray, QByteArray>>;
EventFields alarmEventFields(const AlarmEvent &event, const QString &recording);

// The log's line of the event, for a reader:
// "alarm in Grp 3 begins: 915.0 MHz at -70 dBm, 20 dB above the mask's -90 dBm (passes 4-5)".
QString alarmEventText(const AlarmEvent &event);
