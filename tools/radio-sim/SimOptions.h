#pragma once

#include "LevelModel.h"
#include "RadioProtocol.h"

#include <QString>
#include <QStringList>

namespace radiosim {

struct SimOptions {
    RadioBehaviour behaviour;
    LevelSettings levels;
    int latencyMs = 0;
    int chunkBytes = 0;  // 0: each reply in one piece
    int chunkDelayMs = 0;
    QString logPath;
    QString tracePath;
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
