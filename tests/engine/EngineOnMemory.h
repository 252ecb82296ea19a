#pragma once

#include "MemoryRadio.h"

#include "engine/ScanEngine.h"
#include "model/Options.h"
#include "platform/ProgramTime.h"
#include "settings/Profile.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

// A whole login against a silent radio is about 14 s of the program's time.
inline constexpr int LoginTimeoutMs = 10000;

// The engine on a line in memory with a radio that answers, every wait at a
// hundredth of its time, recording into a data directory of its own.
struct EngineOnMemory {
    QTemporaryDir dir;
    Profile profile{dir.filePath(QStringLiteral("ArdenoRevoRe.ini"))};
    Options options;
    ProgramTime time{0.01};
    MemoryTransport *line = new MemoryTransport;
    MemoryRadio radio{*line};
    ScanEngine engine{profile, options, dir.filePath(QStringLiteral("Data")), time,
                      std::unique_ptr<RadioTransport>(line)};
    QSignalSpy banner{&engine.banner(), &StatusBanner::textChanged};
    QSignalSpy attempts{&engine, &ScanEngine::attemptStarted};
    QSignalSpy started{&engine, &ScanEngine::scanStarted};
    QSignalSpy passes{&engine, &ScanEngine::passCompleted};
    QSignalSpy ended{&engine, &ScanEngine::scanEnded};

    EngineOnMemory()
    {
        QDir().mkdir(dataDirectory());
        engine.choosePort(1);
    }

    QString dataDirectory() const { return dir.filePath(QStringLiteral("Data")); }
    CompletedPass pass(qsizetype index) const { return passes.at(index).first().value<CompletedPass>(); }
    ScanEnding ending(qsizetype index) const { return ended.at(index).first().value<ScanEnding>(); }

    QStringList bannerTexts() const
    {
        QStringList texts;
        for (const QList<QVariant> &change : banner)
            texts << change.first().toString();
        return texts;
    }
    bool scanning() const { return engine.scan().active() && engine.link().state() == LinkState::Running; }
};
