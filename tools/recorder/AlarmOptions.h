#pragma once

#include "RecorderArguments.h"
#include "alarms/LimitMask.h"

#include <QString>
#include <QStringList>
#include <optional>

// The recorder's alarms as its settings ask for them: --mask (with --mask-k ... over the file's
// keys) and --on-alarm, else the keys Mask, MaskK, MaskM, MaskC, MaskH and OnAlarm of the
// profile's section [Recorder]; an option given wins over its key.
struct AlarmOptions {
    QString maskPath;
    LimitMask mask;
    // The program and its arguments; empty: none.
    QStringList hook;
};

// Nothing when no mask is asked for, or when the settings are unusable: then error says why, a
// bad mask with its file, line and what is wrong.
std::optional<AlarmOptions> alarmOptions(const RecorderArguments &arguments, QString *error);
