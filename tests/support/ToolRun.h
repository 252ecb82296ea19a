#pragma once

#include "RadioSimProcess.h"

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

// Running the built tools as a user runs them.

// Long enough for a built tool to report on a short recording, on a loaded machine.
inline constexpr int ToolRunMs = 60000;

// What a built tool prints on standard output when it ends well; else "failed: " and what it
// printed on standard error.
inline QByteArray toolOutput(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(ToolRunMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return "failed: " + tool.readAllStandardError();
    return tool.readAllStandardOutput();
}

// A survey of `passes` passes of the default span by the recorder at `recorder` against radio-sim
// with `radioOptions`, and the recorder's own options besides, into the data directory `data`: the
// saved recording's path, or empty.
inline QString recordedSurvey(const QString &recorder, const QString &data, const QStringList &radioOptions,
                              int passes, const QStringList &recorderOptions = {})
{
    RadioSimProcess radio;
    if (!radio.start(radioOptions))
        return {};
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(recorder,
              QStringList{QStringLiteral("--device"), radio.devicePath(), QStringLiteral("--data"), data,
                          QStringLiteral("--passes"), QString::number(passes), QStringLiteral("--quiet")}
                  + recorderOptions);
    if (!run.waitForFinished(ToolRunMs) || run.exitCode() != 0)
        return {};
    const QStringList saved = QDir(data).entryList({QStringLiteral("2*.dat")}, QDir::Files);
    return saved.size() == 1 ? QDir(data).filePath(saved.front()) : QString();
}
