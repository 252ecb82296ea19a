#pragma once

#include "LevelModel.h"
#include "RadioProtocol.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace radiosim {

struct SimOptions {
    RadioBehaviour behaviour;
    LevelSettings levels;
    int latencyMs = 0;
    // Added to a reading's reply alone; the login's replies come without it.
    int readingLatencyMs = 0;
    int chunkBytes = 0;  // 0: each reply in one piece
    int chunkDelayMs = 0;
    // Speed in bit/s of the line whose pace the replies keep; 0: the device's own.
    std::optional<int> lineRate;
    std::optional<int> reappearAfterMs;
    bool printLevels = false;
    QString logPath;
    QString tracePath;
    QString eventsPath;
    QString timingPath;
    QString linkPath;
};

struct ParsedArguments {
    SimOptions options;
    QString error;  // empty when the arguments were understood
    bool helpRequested = false;
    QString helpText;
};

// arguments[0] is the program name, as in QCoreApplication::arguments().
ParsedArguments parseArguments(const QStringList &arguments);

}  // namespace radiosim
