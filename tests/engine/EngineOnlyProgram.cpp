#include "engine/ScanEngine.h"
#include "model/Options.h"
#include "platform/ProgramTime.h"
#include "radio/SerialDevices.h"
#include "settings/Profile.h"

#include <QCoreApplication>
#include <QTemporaryDir>

// The scan engine as a program without a screen has it: the link, the
// reading cycle, the readings, the recording and the scans behind its
// commands. It must link and run with no widget or GUI library at all.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    Profile profile(dir.filePath(QStringLiteral("ArdenoRevoRe.ini")));
    Options options;
    ProgramTime time;
    ScanEngine engine(profile, options, dir.filePath(QStringLiteral("Data")), time,
                      [&profile](int port) { return serialDevicePath(profile, port); });
    engine.choosePort(1);
    engine.shutdown();
    return engine.link().isIdle() && !engine.scan().active() ? 0 : 1;
}
