#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// The built window copied with its libraries into a directory, where it
// keeps its profile and its recordings, as a user runs a moved tree. The
// copy's path, or empty when a copy failed. A test that includes this names
// the built program as SPECTRUMSCOPE_PATH.
inline QString copyBuiltWindow(const QString &directory)
{
    const QFileInfo built(QStringLiteral(SPECTRUMSCOPE_PATH));
    const QString program = QDir(directory).filePath(built.fileName());
    if (!QDir().mkpath(directory) || !QFile::copy(built.filePath(), program))
        return {};
    for (const QFileInfo &library : QDir(built.path()).entryInfoList({QStringLiteral("lib*.so*")}))
        if (!QFile::copy(library.filePath(), QDir(directory).filePath(library.fileName())))
            return {};
    return program;
}
