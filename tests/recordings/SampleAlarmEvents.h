#pragma once

#include "recordings/RecordingEvents.h"

#include <QTimeZone>

// An alarm in Grp 3 at 910.0 MHz: its begin, and its end in another zone.
namespace SampleAlarmEvents {

constexpr int CarrierStep = 71;  // 910.0 MHz

inline AlarmEvent beginEvent()
{
    AlarmEvent event;
    event.kind = AlarmEvent::Kind::Begin;
    event.group = 4;
    event.strongest = {CarrierStep, -70, -90};
    event.firstPass = 12;
    event.lastPass = 13;
    event.time = QDateTime(QDate(2024, 5, 1), QTime(12, 0, 5), QTimeZone(7200));
    return event;
}

// West of UTC by three and a half hours.
inline AlarmEvent endEvent()
{
    AlarmEvent event = beginEvent();
    event.kind = AlarmEvent::Kind::End;
    event.strongest = {CarrierStep + 2, -61, -87.5};
    event.lastPass = 130;
    event.time = QDateTime(QDate(2024, 1, 15), QTime(6, 30, 0), QTimeZone(-3 * 3600 - 1800));
    event.durationSeconds = 62;
    return event;
}

}  // namespace SampleAlarmEvents
