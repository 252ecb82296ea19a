#pragma once

#include "RadioSimProcess.h"
#include "TestWindow.h"

#include "recordings/RecordingReader.h"
#include "scans/RecordingFiles.h"

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

// A login is about a second of the program's time at most when the radio answers.
constexpr int LoginTimeoutMs = 30000;

inline const QStringList Carriers{QStringLiteral("--signal"), QStringLiteral("906.4:-72"),
                                  QStringLiteral("--signal"), QStringLiteral("915.0:-58")};

// The real window scanning the simulated radio on port 1; every other
// port names a device that does not exist. program adds keys to the
// "Program" section, such as the line speed.
struct ScanningWindow {
    QTemporaryDir linkDir;
    RadioSimProcess radio;
    QList<int> levels;
    std::unique_ptr<TestWindow> t;

    explicit ScanningWindow(const QStringList &faults, const QByteArray &settings = {},
                            double timeScale = 0.05, const QByteArray &program = {})
    {
        levels = RadioSimProcess::stepLevels(Carriers);
        // A link of the window's own: a pseudo-terminal number may soon be
        // another test's radio.
        const QString link = linkDir.filePath(QStringLiteral("radio"));
        if (!radio.start(Carriers + faults + QStringList{QStringLiteral("--link"), link}))
            return;
        QByteArray profile =
            "[Program]\nPort=1\n" + program + "[SerialDevices]\nCom1=" + link.toUtf8() + '\n';
        for (int port = 2; port <= 10; ++port)
            profile += "Com" + QByteArray::number(port) + '=' + QDir::tempPath().toUtf8() + "/absent\n";
        profile += "[DefaultSettings]\n" + settings;
        t = std::make_unique<TestWindow>(profile, TwipsLayout(15, 15), timeScale);
        t->window->load();
    }

    MainWindow &window() { return *t->window; }
    QPushButton *button(const char *name) { return t->find<QPushButton>(QLatin1String(name)); }

    // "Start", then the login runs from the event loop until the scan is on.
    bool startScanning()
    {
        button("cmdConnect")->click();
        QSignalSpy started(&window().scanStatus(), &ScanStatus::activeChanged);
        return window().scanStatus().active() || started.wait(LoginTimeoutMs);
    }

    QDir data() { return QDir(window().dataDirectory()); }
    QStringList saved()
    {
        QStringList names = data().entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name);
        names.removeAll(RecordingFiles::WorkingFileName);
        return names;
    }
};

inline QList<ScanRecord> recordsOf(const QString &path)
{
    QList<ScanRecord> records;
    RecordingReader reader;
    if (reader.open(path) != RecordingReader::OpenError::None)
        return records;
    for (qint64 n = 1; n <= reader.recordCount(); ++n)
        records << reader.readRecord(n).value_or(ScanRecord{});
    return records;
}
