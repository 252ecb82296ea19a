#include "model/LinkStatus.h"
#include "model/Options.h"
#include "model/PassAccumulator.h"
#include "model/ScanStatus.h"
#include "model/StatusBanner.h"
#include "model/StatusCaptions.h"
#include "platform/ProgramTime.h"
#include "radio/RadioConnection.h"
#include "radio/ReadingCycle.h"
#include "radio/SerialComm.h"
#include "radio/SerialDevices.h"
#include "scans/ScanController.h"
#include "scans/ScanRecording.h"
#include "settings/Profile.h"
#include "settings/SettingsCatalogue.h"

#include <QCoreApplication>
#include <QTemporaryDir>

// The scan engine put together as a program without a screen does it: the
// link, the reading cycle, the readings, the recording and the scans. It
// must link and run with no widget or GUI library at all.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    Profile profile(dir.filePath(QStringLiteral("ArdenoRevoRe.ini")));
    Options options;
    LinkStatus link;
    ScanStatus scan;
    StatusBanner banner;
    StatusCaptions captions;
    PassAccumulator readings;
    ProgramTime time;
    SettingsCatalogue settings(profile, options, link);
    settings.loadSettings(QString());
    SerialComm comm([&profile](int port) { return serialDevicePath(profile, port); });
    RadioConnection connection(comm, profile, link, options, banner, time);
    ReadingCycle cycle(comm, link, options, time);
    ScanRecording recording(dir.filePath(QStringLiteral("Data")));
    ScanController scans(scan, options, banner, captions, readings, recording, time);
    QObject::connect(&connection, &RadioConnection::loggedIn, &scans, &ScanController::startScan);
    QObject::connect(&cycle, &ReadingCycle::readingArrived, &scans, &ScanController::onReadingArrived);
    QObject::connect(&cycle, &ReadingCycle::passWrapped, &scans, &ScanController::completePass);
    scans.shutdown();
    connection.shutdown();
    return 0;
}
